// The main window: one captionless frame with every control at a fixed place on one panel. It
// builds the controls, owns the parts that act on them and wires the parts together.
#pragma once

#include "core/platform/Clock.h"
#include "core/platform/ProcessProbe.h"
#include "core/platform/Resources.h"

#include <wx/frame.h>
#include <wx/timer.h>
#include <wx/utils.h>

#include <functional>
#include <memory>

class AutoBackup;
class BackupsPanel;
class FolderRow;
class GameButtons;
class TitleBar;
class wxCheckBox;
class wxConfigBase;
class wxSpinCtrl;
class wxWindow;

namespace game {
class GameProcess;
}
namespace platform {
class InstanceLock;
}
namespace saves {
class BackupCatalogue;
class SaveFileView;
class SaveWatcher;
} // namespace saves

// What the window takes from the world; tests give their own.
struct FrameOptions {
    // How a close ends the program.
    std::function<void(int status)> exitProcess;
    // The system's answers about the game's processes, and the time.
    std::shared_ptr<platform::ProcessProbe> processes;
    std::shared_ptr<platform::Clock> clock;
    // The images: the icon and the About box's logo.
    platform::ResourceSource images = platform::LoadResource;
    // Whether the start-up step runs by itself from the event loop once the window is up.
    bool startAutomatically = true;
    // Called between the items of long work on the backups (a test slows it down with it).
    std::function<void()> backupsPace;
    // Opens a folder in the system's file manager (a test sees which); false when it could not.
    std::function<bool(const wxString& folder)> openFolder = [](const wxString& folder) {
        return wxLaunchDefaultApplication(folder);
    };
    // The name of the lock that keeps a second Brimvale of this user from starting; empty for
    // the program's own (a test gives each window a name of its own, so that runs of the tests
    // side by side never meet).
    wxString instanceLockName;
    // Shows a desktop notification; false where no notification service answers.
    std::function<bool(const wxString& title, const wxString& message)> notify;
};

class BrimvaleFrame : public wxFrame {
public:
    using Options = FrameOptions;

    explicit BrimvaleFrame(wxWindow* parent, Options options = Options());
    ~BrimvaleFrame() override;

    // Window ids, allocated once at program start in this order.
    static const long ID_STATICBOX1;
    static const long ID_CHECKBOX1;      // Auto-Backup Save Files
    static const long ID_CHECKBOX2;      // Delete CLEO saves
    static const long ID_BUTTON1;        // LargeAddress
    static const long ID_BUTTON2;        // Run / Kill
    static const long ID_DIRPICKERCTRL1; // user files
    static const long ID_TEXTCTRL1;      // install folder text
    static const long ID_DIRPICKERCTRL2; // install folder
    static const long ID_TEXTCTRL2;      // user files text
    static const long ID_STATICTEXT1;
    static const long ID_STATICTEXT2;
    static const long ID_BITMAPBUTTON1; // quit
    static const long ID_BITMAPBUTTON2; // About
    static const long ID_STATICTEXT3;   // the title
    static const long ID_GRID1;         // the backups
    static const long ID_STATICTEXT7;
    static const long ID_SPINCTRL2; // priority
    static const long ID_SPINCTRL1; // backup delay
    static const long ID_STATICTEXT4;
    static const long ID_BUTTON3;       // Restore
    static const long ID_BUTTON4;       // Delete
    static const long ID_BUTTON5;       // Delete All
    static const long ID_STATICBITMAP1; // install folder mark
    static const long ID_STATICBITMAP2; // user files mark
    static const long ID_BITMAPBUTTON3; // Reload list
    static const long ID_PANEL1;
    static const long ID_STARTCONFIGTIMER;
    static const long ID_AUTOBACKUPTIMER; // each of its ticks lets the save watcher look
    static const long ID_BACKUPSPROGRESS; // long work on the backups, over the list's foot

    // The one-shot start-up step: settings into the controls, the folders into their rows
    // (found on the first run), the backups list, the executable, the saves already there.
    void RunStartup();

    // Whether the start-up step has run.
    bool HasStarted() const { return started_; }
    // Long work on the backups is under way: the list being read or checked, or Delete All
    // (the window answers meanwhile).
    bool IsBackupsListLoading() const;

    // What tests look at beyond the controls.
    long GamePid() const;
    bool IsGameRunning() const;
    bool IsAutoBackupRunning() const;
    int AutoBackupInterval() const;
    bool StaysOnTop() const;

private:
    void LoadSettings();
    void SaveSettings();
    // Every control in its place, fitted to the window's DPI and the system's font.
    void LayOut();
    void OnStartupTimer(wxTimerEvent& event);
    void OnClose(wxCloseEvent& event);
    void FinishClose();

    Options options_;
    std::unique_ptr<platform::InstanceLock> instanceLock_;
    std::unique_ptr<wxConfigBase> settings_;
    bool firstRun_ = true;
    bool closing_ = false;
    bool started_ = false;

    wxCheckBox* autoBackupBox_ = nullptr;
    wxCheckBox* deleteCleoSavesBox_ = nullptr;
    wxSpinCtrl* priorityInput_ = nullptr;
    wxSpinCtrl* backupDelayInput_ = nullptr;

    // The backups, before everything that shows or changes them.
    std::unique_ptr<saves::BackupCatalogue> backups_;
    std::unique_ptr<TitleBar> titleBar_;
    std::unique_ptr<FolderRow> installFolderRow_;
    std::unique_ptr<FolderRow> userFolderRow_;
    std::unique_ptr<BackupsPanel> backupsPanel_;
    std::unique_ptr<game::GameProcess> game_;
    std::unique_ptr<GameButtons> gameButtons_;
    std::unique_ptr<saves::SaveFileView> saveFiles_;
    std::unique_ptr<saves::SaveWatcher> saveWatcher_;
    std::unique_ptr<AutoBackup> autoBackup_;

    wxTimer startupTimer_;

    wxDECLARE_EVENT_TABLE();
};
