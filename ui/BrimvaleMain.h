// The main window: one captionless frame with every control at a fixed place on one panel.
// Its methods live in the folder of the subsystem they belong to: ui/ builds the window,
// settings/ holds the passes, start-up, folder rows and close, backup/ the backups, game/ the
// process and the executable.
#pragma once

#include <wx/datetime.h>
#include <wx/dir.h>
#include <wx/file.h>
#include <wx/frame.h>
#include <wx/process.h>
#include <wx/timer.h>
#include <wx/utils.h>

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/FolderChanges.h"

class wxBitmapButton;
class wxButton;
class wxCheckBox;
class wxConfigBase;
class wxDirPickerCtrl;
class wxFileDirPickerEvent;
class wxGrid;
class wxMouseCaptureLostEvent;
class wxPanel;
class wxProcessEvent;
class wxSingleInstanceChecker;
class wxSpinCtrl;
class wxStaticBitmap;
class wxStaticBox;
class wxStaticText;
class wxTextCtrl;

class BrimvaleFrame : public wxFrame {
public:
    BrimvaleFrame(wxWindow* parent, wxWindowID id = -1);
    ~BrimvaleFrame() override;

    // Window ids, allocated once at program start in this order.
    static const long ID_STATICBOX1;
    static const long ID_CHECKBOX1;
    static const long ID_CHECKBOX2;
    static const long ID_BUTTON1;
    static const long ID_BUTTON2;
    static const long ID_DIRPICKERCTRL1;
    static const long ID_TEXTCTRL1;
    static const long ID_DIRPICKERCTRL2;
    static const long ID_TEXTCTRL2;
    static const long ID_STATICTEXT1;
    static const long ID_STATICTEXT2;
    static const long ID_BITMAPBUTTON1;
    static const long ID_BITMAPBUTTON2;
    static const long ID_STATICTEXT3;
    static const long ID_GRID1;
    static const long ID_STATICTEXT7;
    static const long ID_SPINCTRL2;
    static const long ID_SPINCTRL1;
    static const long ID_STATICTEXT4;
    static const long ID_BUTTON3;
    static const long ID_BUTTON4;
    static const long ID_BUTTON5;
    static const long ID_STATICBITMAP1;
    static const long ID_STATICBITMAP2;
    static const long ID_BITMAPBUTTON3;
    static const long ID_PANEL1;
    static const long ID_STARTCONFIGTIMER;
    static const long ID_AUTOBACKUPTIMER;

    // The window's two styles: neither has a caption or a resizable border.
    static const long NormalStyle;
    static const long OnTopStyle;

    // How the close ends the process. The program exits; tests put a recorder here.
    static std::function<void(int)> ExitProcess;
    // Whether a process still counts as running. Tests put a stand-in here for a game that
    // cannot be killed.
    static std::function<bool(long)> ProcessExists;

    // Window moving and title buttons (ui/TitleBar.cpp)
    void OnTitleLeftDown(wxMouseEvent& event);
    void OnTitleMotion(wxMouseEvent& event);
    void OnTitleLeftUp(wxMouseEvent& event);
    void OnTitleRightUp(wxMouseEvent& event);
    void OnTitleCaptureLost(wxMouseCaptureLostEvent& event);
    void OnQuitClick(wxCommandEvent& event);
    void OnAboutClick(wxCommandEvent& event);

    // Settings passes (settings/SettingsPasses.cpp)
    void EnsureSettings();
    void LoadSettings();
    void SaveSettings();
    // Start-up configuration (settings/StartConfig.cpp)
    void OnStartConfigTrigger(wxTimerEvent& event);
    // Folder rows (settings/FolderRows.cpp)
    void OnUserFolderChanged(wxFileDirPickerEvent& event);
    void OnInstallFolderChanged(wxFileDirPickerEvent& event);
    // Closing (settings/Closing.cpp)
    void OnClose(wxCloseEvent& event);

    // Save backups (backup/)
    void OnAutoBackupTrigger(wxTimerEvent& event);
    void ReloadBackupList();
    void OnReloadListClick(wxCommandEvent& event);
    void OnRestoreBackupClick(wxCommandEvent& event);
    void OnDeleteBackupClick(wxCommandEvent& event);
    void OnDeleteAllBackupsClick(wxCommandEvent& event);

    // Game control (game/)
    void OnRunButtonClick(wxCommandEvent& event);
    void RunGTAProcess();
    void OnTerminate(wxProcessEvent& event);
    bool KillGameProcess(const wxString& failureMessage);
    void IdentifyGameExe();
    void OnUseLargeAddressClick(wxCommandEvent& event);

    // Members, in the order the window declares them.
    int32_t BackupListRow = 0;
    int32_t KillWaitCount = 0;
    uint32_t ExeChecksum = 0;
    bool GameRunning = false;
    bool BackupEntryFound = false;
    bool KillFailed = false;
    bool LargeAddressSet = false;
    bool ExeUnrecognised = true;
    bool StayOnTopFlag = false;
    bool FirstRunFlag = true;
    wxString UserProfileDir;
    wxString BackupEntryName;
    wxString BackupFirstEntry;
    wxString LastBackupStamp;
    wxString SaveNameText;
    wxString SaveNameChar;
    wxDir BackupsListing;
    wxDir BackupFolderListing;
    wxFile WorkFile;
    uint32_t ExeFlagByte = 0;
    unsigned char ExeReadBuffer[32768] = {};
    wxProcess* GameProcess;
    wxExecuteEnv LaunchEnv;
    wxDateTime LastBackupTime;
    wxDateTime SaveSlotTimes[8];
    wxPoint GrabOffset{0, 0};
    wxConfigBase* Config = nullptr;

    wxPanel* Panel1 = nullptr;
    wxStaticBox* StaticBox1 = nullptr;
    wxCheckBox* CheckBox1 = nullptr;
    wxCheckBox* CheckBox2 = nullptr;
    wxButton* Button1 = nullptr;
    wxButton* Button2 = nullptr;
    wxDirPickerCtrl* DirPickerCtrl1 = nullptr;
    wxTextCtrl* TextCtrl1 = nullptr;
    wxDirPickerCtrl* DirPickerCtrl2 = nullptr;
    wxTextCtrl* TextCtrl2 = nullptr;
    wxStaticText* StaticText1 = nullptr;
    wxStaticText* StaticText2 = nullptr;
    wxBitmapButton* BitmapButton1 = nullptr;
    wxBitmapButton* BitmapButton2 = nullptr;
    wxStaticText* StaticText3 = nullptr;
    wxGrid* Grid1 = nullptr;
    wxStaticText* StaticText7 = nullptr;
    wxSpinCtrl* SpinCtrl2 = nullptr;
    wxSpinCtrl* SpinCtrl1 = nullptr;
    wxStaticText* StaticText4 = nullptr;
    wxButton* Button3 = nullptr;
    wxButton* Button4 = nullptr;
    wxButton* Button5 = nullptr;
    wxStaticBitmap* StaticBitmap1 = nullptr;
    wxStaticBitmap* StaticBitmap2 = nullptr;
    wxBitmapButton* BitmapButton3 = nullptr;

    wxTimer AutoBackupTimer;
    wxTimer StartConfigTimer;

    // The executable that the last identification looked at, so that the large-address
    // toggle never writes into a file that was not recognised.
    wxString IdentifiedExePath;
    wxString IdentifiedExe; // the file's identity then, to notice a replaced file
    // Whether anything happened in the user-files folder since the last watcher tick, and
    // whether a save is still waiting for the game to finish writing it.
    std::unique_ptr<platform::FolderChanges> SaveFolderChanges;
    bool BackupPending = false;
    // Whether a save slot is a link to a file elsewhere (its changes make no sign in the folder).
    bool SlotLinks = false;
    // The save of each slot whose backup failed and was reported, so it is reported only once.
    wxDateTime FailedSaveTimes[8];
    // The stored folders as the load pass read them, for the start-up step to place.
    wxString LoadedInstallFolder;
    wxString LoadedUserFolder;

private:
    // Helpers of the handlers above; the logic itself lives in functions with plain inputs.
    wxString InstallFolder() const;
    wxString UserFolder() const;
    void SetRunLabel(const wxString& label);
    void StopAutoBackupTimer();
    void SetFolderRowAccepted(wxDirPickerCtrl* picker, wxTextCtrl* text, wxStaticBitmap* mark,
                              const wxString& folder);
    void RefreshFolderRow(wxDirPickerCtrl* picker, wxTextCtrl* text, wxStaticBitmap* mark);
    void ApplyIdentification(bool recognised, const wxString& tooltip, uint32_t flagByte);
    void ReleaseInstanceLock();

    wxSingleInstanceChecker* InstanceChecker = nullptr;

    wxDECLARE_EVENT_TABLE();
};
