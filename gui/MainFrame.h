// The main window: one captionless frame with every control at a fixed place on one panel. It
// builds the controls, owns the parts that act on them and wires the parts together.
#pragma once

#include "core/platform/Clock.h"
#include "core/platform/FileManager.h"
#include "core/platform/ProcessProbe.h"
#include "core/platform/Resources.h"
#include "core/platform/Result.h"
#include "gui/MainControls.h"

#include <wx/frame.h>
#include <wx/timer.h>
#include <wx/utils.h>

#include <cstdint>
#include <functional>
#include <memory>

class AutoBackup;
class BackupsPanel;
class CleoSaves;
class FolderRow;
class GameButtons;
class SettingsWindow;
class LargeAddressPatch;
class StatusLine;
class LibraryWindow;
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
class SecondCopy;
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
    // Opens a folder in the system's file manager (a test sees which); a failure says why not.
    std::function<platform::Result(const wxString& folder)> openFolder = platform::ShowFolder;
    // The name of the lock that keeps a second Brimvale of this user from starting; empty for
    // the program's own (a test gives each window a name of its own, so that runs of the tests
    // side by side never meet).
    wxString instanceLockName;
    // Shows a desktop notification; false where no notification service answers.
    std::function<bool(const wxString& title, const wxString& message)> notify;
    // Asks the player for the second copy's folder (empty: none chosen); the system's folder
    // dialog when not given. A test answers in its stead.
    std::function<wxString(wxWindow* parent, const wxString& now)> askSecondCopyFolder;
    // How often the second copy looks again at a place that was away or copies what waits.
    int secondCopyTickMs = 5000;
};

class BrimvaleFrame : public wxFrame {
public:
    using Options = FrameOptions;

    explicit BrimvaleFrame(wxWindow* parent, Options options = Options());
    ~BrimvaleFrame() override;

    // The window's ids, one per row of its table (gui/MainControls.h), allocated once at
    // program start in the order of the rows' numbers.
#define BRIMVALE_DECLARE_ID(number, id, ...) static const long id;
    BRIMVALE_MAIN_WINDOW_IDS(BRIMVALE_DECLARE_ID)
#undef BRIMVALE_DECLARE_ID

    // The one-shot start-up step: settings into the controls, the folders into their rows
    // (found on the first run), the backups list, the executable, the saves already there.
    void RunStartup();

    // Narrow views of what no control shows as such; the tests wait on them, the benchmarks
    // too. Long work on the backups is under way: the list being read or checked, or Delete
    // All (the window answers meanwhile; the progress over the list says so in words).
    bool IsBackupsListLoading() const;
    // The game held now (its pid: the tests end its processes by it) and whether it runs (Run's
    // label says so only in words).
    long GamePid() const;
    bool IsGameRunning() const;
    // Whether the auto-backup timer ticks.
    bool IsAutoBackupRunning() const;
    // Work on the second copy's place is under way (a look, a copy pass).
    bool IsSecondCopyBusy() const;

private:
    // The controls the parts are given, as CreateControls makes them.
    struct Controls;

    // The steps of the constructor, in their order.
    void SetUpFrame(wxWindow* parent);
    void TakeInstanceLock();
    Controls CreateControls();
    // Names for screen readers, the order of Tab and the layout, from the table of ids.
    void ArrangeControls();
    void MakeParts(const Controls& controls);
    void ConnectParts();
    void PrepareStartAndClose();
    // The backups library, brought up (made at its first opening) with `id` chosen; and closed.
    void ShowLibrary(uint32_t id);
    void CloseLibrary();

    void LoadSettings();
    void SaveSettings();
    // The controls that act on a folder are enabled while it is set and there: the priority and
    // "Delete CLEO saves" with the install folder, the list and "Auto-Backup Save Files" with
    // the user-files folder.
    void EnableWhatTheFoldersAllow();
    // The user-files folder taken (at start, or picked): what a run cut short left there is
    // settled, its backups folder made where missing (a failure told), and its backups shown.
    void TakeUserFolder(const wxString& folder, bool atStart);
    // Every control in its place, fitted to the window's DPI and the system's font.
    void LayOut();
    void OnStartupTimer(wxTimerEvent& event);
    // The second copy: the settings window opened (one at a time), a place the player chose
    // kept and applied, what it has come to shown in the window, its problems told (as a
    // desktop notification while the game runs).
    void OpenSettings();
    void ChooseSecondCopyPlace(const wxString& setting);
    void ShowSecondCopy();
    void TellSecondCopyProblem(const wxString& problem, bool away);
    void OnClose(wxCloseEvent& event);
    // Whether the close may end what runs: yes when no game started here runs, otherwise the
    // player's answer to the close's question (No the default).
    bool PlayerLetsTheGameEnd();
    void FinishClose();

    Options options_;
    std::unique_ptr<platform::InstanceLock> instanceLock_;
    std::unique_ptr<wxConfigBase> settings_;
    bool firstRun_ = true;
    bool closing_ = false;
    bool askingToClose_ = false; // the close's question is up

    wxCheckBox* autoBackupBox_ = nullptr;
    wxCheckBox* deleteCleoSavesBox_ = nullptr;
    wxSpinCtrl* priorityInput_ = nullptr;
    wxSpinCtrl* backupDelayInput_ = nullptr;

    // The backups, before everything that shows or changes them.
    std::unique_ptr<saves::BackupCatalogue> backups_;
    std::unique_ptr<StatusLine> statusLine_;
    std::unique_ptr<TitleBar> titleBar_;
    std::unique_ptr<FolderRow> installFolderRow_;
    std::unique_ptr<FolderRow> userFolderRow_;
    std::unique_ptr<BackupsPanel> backupsPanel_;
    std::unique_ptr<game::GameProcess> game_;
    std::unique_ptr<GameButtons> gameButtons_;
    std::unique_ptr<LargeAddressPatch> largeAddress_;
    std::unique_ptr<CleoSaves> cleoSaves_;
    std::unique_ptr<saves::SaveFileView> saveFiles_;
    std::unique_ptr<saves::SaveWatcher> saveWatcher_;
    std::unique_ptr<AutoBackup> autoBackup_;
    LibraryWindow* library_ = nullptr; // a window of its own while open (the toolkit's)
    std::unique_ptr<saves::SecondCopy> secondCopy_;
    wxString secondCopyMachine_;               // this computer's folder in the second copy's place
    SettingsWindow* settingsWindow_ = nullptr; // the frame's child, made when first opened
    wxTimer secondCopyTimer_;

    wxTimer startupTimer_;

    wxDECLARE_EVENT_TABLE();
};
