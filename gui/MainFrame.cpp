#include "gui/MainFrame.h"

#include "core/game/GameProcess.h"
#include "core/game/LaunchRoute.h"
#include "core/platform/InstanceLock.h"
#include "core/platform/UserPaths.h"
#include "core/saves/BackupCatalogue.h"
#include "core/saves/SaveWatcher.h"
#include "core/settings/FirstRun.h"
#include "gui/Accessibility.h"
#include "gui/AutoBackup.h"
#include "gui/BackupsPanel.h"
#include "gui/FolderPicker.h"
#include "gui/FolderRow.h"
#include "gui/GameButtons.h"
#include "gui/Layout.h"
#include "gui/MessageBoxes.h"
#include "gui/Reasons.h"
#include "gui/TitleBar.h"

#include "core/platform/Paths.h"
#include "core/platform/Resources.h"
#include "core/platform/SettingsPlace.h"
#include "core/saves/BackupOps.h"
#include "core/saves/SaveSlots.h"
#include "core/settings/SettingsStore.h"

#include <wx/artprov.h>
#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/config.h>
#include <wx/dataview.h>
#include <wx/filename.h>
#include <wx/filepicker.h>
#include <wx/icon.h>
#include <wx/intl.h>
#include <wx/itemattr.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/mstream.h>
#include <wx/panel.h>
#include <wx/settings.h>
#include <wx/spinctrl.h>
#include <wx/statbmp.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {
// What a run cut short left half-done in the user-files folder and could not be finished or
// undone: the player is told why (it is tried again at the next start).
void ReportRecovery(const platform::Result& recovered) {
    if (!recovered)
        wxLogError("%s", WithReason(_("A restore that was cut short could not be finished or "
                                      "undone!"),
                                    recovered.Words()));
}
} // namespace

// Ids are taken from the generator when the program starts, in this order.
const long BrimvaleFrame::ID_STATICBOX1 = wxNewId();
const long BrimvaleFrame::ID_CHECKBOX1 = wxNewId();
const long BrimvaleFrame::ID_CHECKBOX2 = wxNewId();
const long BrimvaleFrame::ID_BUTTON1 = wxNewId();
const long BrimvaleFrame::ID_BUTTON2 = wxNewId();
const long BrimvaleFrame::ID_DIRPICKERCTRL1 = wxNewId();
const long BrimvaleFrame::ID_TEXTCTRL1 = wxNewId();
const long BrimvaleFrame::ID_DIRPICKERCTRL2 = wxNewId();
const long BrimvaleFrame::ID_TEXTCTRL2 = wxNewId();
const long BrimvaleFrame::ID_STATICTEXT1 = wxNewId();
const long BrimvaleFrame::ID_STATICTEXT2 = wxNewId();
const long BrimvaleFrame::ID_BITMAPBUTTON1 = wxNewId();
const long BrimvaleFrame::ID_BITMAPBUTTON2 = wxNewId();
const long BrimvaleFrame::ID_STATICTEXT3 = wxNewId();
const long BrimvaleFrame::ID_GRID1 = wxNewId();
const long BrimvaleFrame::ID_STATICTEXT7 = wxNewId();
const long BrimvaleFrame::ID_SPINCTRL2 = wxNewId();
const long BrimvaleFrame::ID_SPINCTRL1 = wxNewId();
const long BrimvaleFrame::ID_STATICTEXT4 = wxNewId();
const long BrimvaleFrame::ID_BUTTON3 = wxNewId();
const long BrimvaleFrame::ID_BUTTON4 = wxNewId();
const long BrimvaleFrame::ID_BUTTON5 = wxNewId();
const long BrimvaleFrame::ID_STATICBITMAP1 = wxNewId();
const long BrimvaleFrame::ID_STATICBITMAP2 = wxNewId();
const long BrimvaleFrame::ID_BITMAPBUTTON3 = wxNewId();
const long BrimvaleFrame::ID_PANEL1 = wxNewId();
const long BrimvaleFrame::ID_STARTCONFIGTIMER = wxNewId();
const long BrimvaleFrame::ID_AUTOBACKUPTIMER = wxNewId();
const long BrimvaleFrame::ID_BACKUPSPROGRESS = wxNewId();

wxBEGIN_EVENT_TABLE(BrimvaleFrame, wxFrame) wxEND_EVENT_TABLE()

namespace {

const wxColour PanelBlue(0, 128, 192);

wxBitmap MarkBitmap(const wxArtID& id) {
    return wxArtProvider::GetBitmap(id, wxART_OTHER, wxSize(16, 16));
}

wxIcon ApplicationIcon(const platform::ResourceSource& images) {
    platform::ResourceBytes bytes;
    wxIcon icon;
    if (images("aaaa", bytes)) {
        wxMemoryInputStream stream(bytes.data, bytes.size);
        wxImage image(stream, wxBITMAP_TYPE_PNG);
        if (image.IsOk())
            icon.CopyFromBitmap(wxBitmap(image));
    }
    return icon;
}

} // namespace

BrimvaleFrame::BrimvaleFrame(wxWindow* parent, Options options) : options_(std::move(options)) {
    if (!options_.exitProcess)
        options_.exitProcess = [](int status) { std::exit(status); };
    if (!options_.processes)
        options_.processes = std::make_shared<platform::ProcessProbe>();
    if (!options_.clock)
        options_.clock = std::make_shared<platform::SystemClock>();

    Create(parent, wxID_ANY, _("Quenlyn's Brimvale"), wxDefaultPosition, wxDefaultSize,
           TitleBar::NormalStyle, "wxID_ANY");
    const MainLayout& layout = MainWindowLayout();
    SetClientSize(layout.client);
    SetForegroundColour(wxColour(255, 255, 255));
    SetBackgroundColour(PanelBlue);

    // One instance per login name.
    instanceLock_ = std::make_unique<platform::InstanceLock>(platform::InstanceLockName());
    if (instanceLock_->IsAnotherRunning())
        wxLogFatalError(_("Another instance is running. Exiting..."));
    // Where no lock can be had at all the program starts, and says why it may not be alone.
    if (!instanceLock_->WhyNotTaken().empty())
        wxLogError("%s", WithReason(_("Can't make sure that only one Brimvale runs."),
                                    instanceLock_->WhyNotTaken()));

    settings_.reset(platform::OpenSettingsStore());
    SetIcon(ApplicationIcon(options_.images));

    auto* panel = new wxPanel(this, ID_PANEL1, wxDefaultPosition, layout.client, wxTAB_TRAVERSAL,
                              "ID_PANEL1");
    panel->SetForegroundColour(wxColour(255, 255, 255));
    panel->SetBackgroundColour(PanelBlue);
    new wxStaticBox(panel, ID_STATICBOX1, _("--------> Options <--------"),
                    layout.optionsBox.GetPosition(), layout.optionsBox.GetSize(), 0,
                    "ID_STATICBOX1");
    autoBackupBox_ = new wxCheckBox(
        panel, ID_CHECKBOX1, _("Auto-Backup Save Files"), layout.autoBackupBox.GetPosition(),
        layout.autoBackupBox.GetSize(), 0, wxDefaultValidator, "ID_CHECKBOX1");
    autoBackupBox_->SetValue(false);
    autoBackupBox_->SetToolTip(
        _("Backup the saves as soon as you save the game\n(it does not save "
          "before the save occurs, it is done\nas soon as the game writes it to "
          "disk)"));
    deleteCleoSavesBox_ = new wxCheckBox(
        panel, ID_CHECKBOX2, _("Delete CLEO saves"), layout.deleteCleoBox.GetPosition(),
        layout.deleteCleoBox.GetSize(), 0, wxDefaultValidator, "ID_CHECKBOX2");
    deleteCleoSavesBox_->SetValue(false);
    deleteCleoSavesBox_->SetToolTip(
        _("Delete CLEO saves before starting.\nFix some crashing / freezing "
          "errors.\n(for example the game freezes or crashing when\nyou change "
          "the skin with the Skin Selector...)"));
    auto* largeAddressButton = new wxButton(
        panel, ID_BUTTON1, _("Incompatible file!"), layout.largeAddressButton.GetPosition(),
        layout.largeAddressButton.GetSize(), 0, wxDefaultValidator, "ID_BUTTON1");
    largeAddressButton->Disable();
    largeAddressButton->SetToolTip(
        _("Useful if you use memory mods and want to use more\nthan 1024MB of "
          "Ram to load HD textures."));
    auto* runButton =
        new wxButton(panel, ID_BUTTON2, _("Run GTA San Andreas"), layout.runButton.GetPosition(),
                     layout.runButton.GetSize(), 0, wxDefaultValidator, "ID_BUTTON2");
    runButton->SetToolTip(_("What will this button do?  >B-)"));
    auto* userFolderPicker =
        new FolderPicker(panel, ID_DIRPICKERCTRL1, _("Select a directory..."),
                         layout.userFolderPicker.GetPosition(), layout.userFolderPicker.GetSize(),
                         wxDIRP_DIR_MUST_EXIST | wxDIRP_SMALL, "ID_DIRPICKERCTRL1");
    auto* installFolderText = new wxTextCtrl(
        panel, ID_TEXTCTRL1, _("Select a directory..."), layout.installFolderText.GetPosition(),
        layout.installFolderText.GetSize(), wxTE_READONLY, wxDefaultValidator, "ID_TEXTCTRL1");
    installFolderText->SetToolTip(_("Where do you have the game installed?"));
    auto* installFolderPicker = new FolderPicker(
        panel, ID_DIRPICKERCTRL2, _("Select a directory..."),
        layout.installFolderPicker.GetPosition(), layout.installFolderPicker.GetSize(),
        wxDIRP_DIR_MUST_EXIST | wxDIRP_SMALL, "ID_DIRPICKERCTRL2");
    auto* userFolderText = new wxTextCtrl(
        panel, ID_TEXTCTRL2, _("Select a directory..."), layout.userFolderText.GetPosition(),
        layout.userFolderText.GetSize(), wxTE_READONLY, wxDefaultValidator, "ID_TEXTCTRL2");
    userFolderText->SetToolTip(_("In which folder does the game save its data?\n(you know, the "
                                 "saves, custom music, etc...)"));
    new wxStaticText(panel, ID_STATICTEXT1, _("GTA San Andreas Install Folder"),
                     layout.installHeading.GetPosition(), layout.installHeading.GetSize(),
                     wxALIGN_CENTRE, "ID_STATICTEXT1");
    new wxStaticText(panel, ID_STATICTEXT2, _("GTA San Andreas User Files"),
                     layout.userHeading.GetPosition(), layout.userHeading.GetSize(), wxALIGN_CENTRE,
                     "ID_STATICTEXT2");
    auto* quitButton =
        new wxBitmapButton(panel, ID_BITMAPBUTTON1, QuitIcon(), layout.quitButton.GetPosition(),
                           layout.quitButton.GetSize(), wxBU_AUTODRAW | wxBORDER_NONE,
                           wxDefaultValidator, "ID_BITMAPBUTTON1");
    auto* aboutButton =
        new wxBitmapButton(panel, ID_BITMAPBUTTON2, AboutIcon(), layout.aboutButton.GetPosition(),
                           layout.aboutButton.GetSize(), wxBU_AUTODRAW | wxBORDER_NONE,
                           wxDefaultValidator, "ID_BITMAPBUTTON2");
    auto* title =
        new wxStaticText(panel, ID_STATICTEXT3, _("Brimvale v1"), layout.title.GetPosition(),
                         layout.title.GetSize(), wxALIGN_CENTRE, "ID_STATICTEXT3");
    title->SetFont(TitleFont());

    // The backups: a native list of rows (a real table to screen readers), the slot first
    // where a grid would show its row labels, then the save's name and the backup's stamp.
    auto* backupsGrid = new wxDataViewCtrl(
        panel, ID_GRID1, layout.backupsList.GetPosition(), layout.backupsList.GetSize(),
        wxDV_SINGLE | wxDV_ROW_LINES | wxDV_HORIZ_RULES | wxDV_VERT_RULES, wxDefaultValidator);
    backupsGrid->SetName("ID_GRID1");
    // Dark text on the list's own light background, not the panel's white.
    backupsGrid->SetForegroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_LISTBOXTEXT));
    backupsGrid->SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_LISTBOX));
    // A click on a column's header orders the list by it (the panel does the ordering); a copy
    // that is no whole save shows a warning sign in a narrow column of its own.
    backupsGrid->AppendTextColumn(wxEmptyString, BackupsPanel::SlotColumn, wxDATAVIEW_CELL_INERT,
                                  backupsGrid->FromDIP(22), wxALIGN_CENTER);
    backupsGrid->AppendBitmapColumn(wxEmptyString, BackupsPanel::MarkColumn, wxDATAVIEW_CELL_INERT,
                                    backupsGrid->FromDIP(18), wxALIGN_CENTER);
    backupsGrid->AppendTextColumn(_("Name"), BackupsPanel::NameColumn, wxDATAVIEW_CELL_INERT,
                                  backupsGrid->FromDIP(126));
    backupsGrid->AppendTextColumn(_("Backup"), BackupsPanel::StampColumn, wxDATAVIEW_CELL_INERT,
                                  backupsGrid->FromDIP(122));
#ifdef wxHAS_GENERIC_DATAVIEWCTRL
    // The toolkit's own list (on Windows) lays out its header and rows only on a size event, and
    // its header would take the panel's white text.
    wxItemAttr headerText;
    headerText.SetTextColour(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNTEXT));
    backupsGrid->SetHeaderAttr(headerText);
    backupsGrid->SendSizeEvent();
#endif

    new wxStaticText(panel, ID_STATICTEXT7, _("Process Priority:"),
                     layout.priorityLabel.GetPosition(), layout.priorityLabel.GetSize(), 0,
                     "ID_STATICTEXT7");

    priorityInput_ = new wxSpinCtrl(panel, ID_SPINCTRL2, "50", layout.priorityInput.GetPosition(),
                                    layout.priorityInput.GetSize(),
                                    wxSP_HORIZONTAL | wxALIGN_CENTRE_HORIZONTAL | wxBORDER_NONE, 0,
                                    100, 50, "ID_SPINCTRL2");
    priorityInput_->SetValue("50");
    priorityInput_->SetForegroundColour(wxColour(0, 0, 0));
    priorityInput_->SetToolTip(
        _("- At higher values the game may can run faster\n   at the expense "
          "of system stability.\n- Lower values will make the system stable\n   "
          "but the game may run slow (or crash...)\nRecommended value:  50 (I "
          "use it in 75...)"));
    backupDelayInput_ = new wxSpinCtrl(panel, ID_SPINCTRL1, "4000", layout.delayInput.GetPosition(),
                                       layout.delayInput.GetSize(), wxSP_HORIZONTAL | wxBORDER_NONE,
                                       1, 600000, 4000, "ID_SPINCTRL1");
    backupDelayInput_->SetValue("4000");
    backupDelayInput_->SetForegroundColour(wxColour(0, 0, 0));
    backupDelayInput_->SetToolTip(
        _("Backup delay in milliseconds. 1000ms = 1sec.\n- Lower values "
          "produce immediate backup\n   at the cost of higher CPU "
          "consumption.\n- Higher values use less CPU but the backup\n   will "
          "be delayed.\n(200ms consumes approx. 0.2% on a quadcore CPU)"));
    new wxStaticText(panel, ID_STATICTEXT4, _("Backup delay:"), layout.delayLabel.GetPosition(),
                     layout.delayLabel.GetSize(), 0, "ID_STATICTEXT4");
    auto* restoreButton =
        new wxButton(panel, ID_BUTTON3, _("Restore"), layout.restoreButton.GetPosition(),
                     layout.restoreButton.GetSize(), 0, wxDefaultValidator, "ID_BUTTON3");
    restoreButton->SetToolTip(
        _("Restore the selected backup save.\nSelect only one! If you select "
          "more than one\nat once, only the first selected is restored!\nThe "
          "existent save is renamed with the .bak\nextension and the old .bak "
          "file is deleted!"));
    auto* deleteButton =
        new wxButton(panel, ID_BUTTON4, _("Delete"), layout.deleteButton.GetPosition(),
                     layout.deleteButton.GetSize(), 0, wxDefaultValidator, "ID_BUTTON4");
    deleteButton->SetToolTip(_("Select only one!\nIf you select more than one,\nonly the first "
                               "selected is deleted!"));
    auto* deleteAllButton =
        new wxButton(panel, ID_BUTTON5, _("Delete All"), layout.deleteAllButton.GetPosition(),
                     layout.deleteAllButton.GetSize(), 0, wxDefaultValidator, "ID_BUTTON5");
    deleteAllButton->SetToolTip(_("Delete all backup saves.\nUse carefully, cannot be\nundone..."));
    auto* installFolderMark =
        new wxStaticBitmap(panel, ID_STATICBITMAP1, MarkBitmap(wxART_CROSS_MARK),
                           layout.installFolderMark.GetPosition(),
                           layout.installFolderMark.GetSize(), 0, "ID_STATICBITMAP1");
    installFolderMark->SetToolTip(
        _("This only verifies that the folder exists,\nbut not if it is the correct one..."));
    auto* userFolderMark = new wxStaticBitmap(
        panel, ID_STATICBITMAP2, MarkBitmap(wxART_CROSS_MARK), layout.userFolderMark.GetPosition(),
        layout.userFolderMark.GetSize(), 0, "ID_STATICBITMAP2");
    userFolderMark->SetToolTip(
        _("This only verifies that the folder exists,\nbut not if it is the correct one..."));
    auto* reloadButton = new wxBitmapButton(
        panel, ID_BITMAPBUTTON3, wxArtProvider::GetBitmap(wxART_LIST_VIEW, wxART_BUTTON),
        layout.reloadButton.GetPosition(), layout.reloadButton.GetSize(),
        wxBU_AUTODRAW | wxBORDER_NONE, wxDefaultValidator, "ID_BITMAPBUTTON3");
    reloadButton->SetToolTip(_("Reload list"));
    // Over the list's foot while long work on the backups runs; placed by LayOut.
    auto* backupsProgress = new wxPanel(panel, ID_BACKUPSPROGRESS);
    backupsProgress->SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_INFOBK));
    auto* backupsProgressText = new wxStaticText(backupsProgress, wxID_ANY, wxEmptyString);
    backupsProgressText->SetForegroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_INFOTEXT));

    // What assistive technology reads for the controls that show no text of their own.
    accessibility::Describe(quitButton, _("Quit"), _("Close Brimvale"));
    accessibility::Describe(aboutButton, _("About"), _("About Brimvale"));
    accessibility::Describe(reloadButton, _("Reload backups list"), _("Reload list"));
    accessibility::Describe(backupsGrid, _("Backups"),
                            _("Save name, backup time and slot; a warning sign marks a copy that "
                              "is no whole save"));
    accessibility::Describe(backupDelayInput_, _("Auto-backup delay (ms)"));
    accessibility::Describe(priorityInput_, _("Priority"));
    accessibility::Describe(installFolderText, _("GTA install folder"));
    accessibility::Describe(userFolderText, _("GTA user files folder"));
    accessibility::Describe(installFolderPicker->GetPickerCtrl(),
                            _("Choose the GTA install folder"));
    accessibility::Describe(userFolderPicker->GetPickerCtrl(),
                            _("Choose the GTA user files folder"));

    // Tab walks the window from the top: the title buttons, the options, the game buttons, the
    // two folder rows, the list and its buttons. (The ids keep the order of creation.)
    const std::vector<wxWindow*> tabOrder = {
        aboutButton,       quitButton,          deleteCleoSavesBox_, autoBackupBox_,
        backupDelayInput_, priorityInput_,      runButton,           largeAddressButton,
        installFolderText, installFolderPicker, userFolderText,      userFolderPicker,
        backupsGrid,       reloadButton,        restoreButton,       deleteButton,
        deleteAllButton};
    for (size_t i = 1; i < tabOrder.size(); ++i)
        tabOrder[i]->MoveAfterInTabOrder(tabOrder[i - 1]);

    LayOut();
    // A window moved to a screen of another DPI is laid out again for it.
    Bind(wxEVT_DPI_CHANGED, [this](wxDPIChangedEvent& event) {
        LayOut();
        event.Skip();
    });

    titleBar_ = std::make_unique<TitleBar>(this, title, quitButton, aboutButton, options_.images);
    installFolderRow_ =
        std::make_unique<FolderRow>(installFolderPicker, installFolderText, installFolderMark);
    userFolderRow_ = std::make_unique<FolderRow>(userFolderPicker, userFolderText, userFolderMark);
    auto userFolder = [this] { return userFolderRow_->Folder(); };
    auto installFolder = [this] { return installFolderRow_->Folder(); };
    saves::BackupCatalogue::Options backupsOptions;
    // The worker's results come back through the window's event loop.
    backupsOptions.post = [this](std::function<void()> step) { CallAfter(std::move(step)); };
    backupsOptions.pace = options_.backupsPace;
    backups_ = std::make_unique<saves::BackupCatalogue>(std::move(backupsOptions));
    backupsPanel_ = std::make_unique<BackupsPanel>(backupsGrid, reloadButton, restoreButton,
                                                   deleteButton, deleteAllButton, backupsProgress,
                                                   backupsProgressText, *backups_, userFolder);
    game_ = std::make_unique<game::GameProcess>(*options_.processes, *options_.clock);
    gameButtons_ = std::make_unique<GameButtons>(runButton, largeAddressButton, deleteCleoSavesBox_,
                                                 priorityInput_, *game_, installFolder);
    saveFiles_ = std::make_unique<saves::SaveFileView>(*options_.processes);
    saveWatcher_ = std::make_unique<saves::SaveWatcher>(*saveFiles_, *options_.clock, *backups_);
    autoBackup_ = std::make_unique<AutoBackup>(*this, ID_AUTOBACKUPTIMER, *saveWatcher_, userFolder,
                                               [this] { return game_->Pid(); });

    // A game started here is watched if the box was ticked then, with the delay of that moment.
    gameButtons_->SetOnGameStarted([this] {
        if (autoBackupBox_->GetValue())
            autoBackup_->Start(backupDelayInput_->GetValue());
    });
    // When the game has ended, a last pass takes what it saved meanwhile.
    gameButtons_->SetOnGameStopped([this] { autoBackup_->Finish(); });
    // Another user-files folder: what a run cut short left there is settled, and the list
    // shows that folder's backups.
    userFolderRow_->SetOnPicked([this] {
        const wxString folder = userFolderRow_->Folder();
        if (!wxDirExists(folder))
            return;
        ReportRecovery(saves::RecoverInterruptedWork(folder));
        backupsPanel_->Reload();
    });

    startupTimer_.SetOwner(this, ID_STARTCONFIGTIMER);
    Bind(wxEVT_TIMER, &BrimvaleFrame::OnStartupTimer, this, ID_STARTCONFIGTIMER);
    Bind(wxEVT_CLOSE_WINDOW, &BrimvaleFrame::OnClose, this);
    if (options_.startAutomatically)
        startupTimer_.Start(1, wxTIMER_ONE_SHOT);
    Centre(wxBOTH);
    // The greetings and the error boxes open over the middle of the window, on every system.
    messageboxes::CentreOnTheirWindow();
}

BrimvaleFrame::~BrimvaleFrame() {
    // A normal run ends inside the close handler and never gets here; tests destroy the window.
    startupTimer_.Stop();
    // No work on the backups outlives the window.
    backups_->Shutdown();
}

long BrimvaleFrame::GamePid() const {
    return game_->Pid();
}

bool BrimvaleFrame::IsGameRunning() const {
    return game_->IsRunning();
}

bool BrimvaleFrame::IsBackupsListLoading() const {
    return backupsPanel_->IsWorking();
}

bool BrimvaleFrame::IsAutoBackupRunning() const {
    return autoBackup_->IsRunning();
}

int BrimvaleFrame::AutoBackupInterval() const {
    return autoBackup_->Interval();
}

bool BrimvaleFrame::StaysOnTop() const {
    return titleBar_->StayOnTop();
}

void BrimvaleFrame::LoadSettings() {
    settings::EnsureEntries(*settings_);
    const settings::Values values = settings::LoadEntries(*settings_);
    firstRun_ = values.firstRun;
    deleteCleoSavesBox_->SetValue(values.deleteCleoSaves);
    autoBackupBox_->SetValue(values.autoBackupSaves);
    if (values.stayOnTop)
        titleBar_->SetStayOnTop(true);
    backupDelayInput_->SetValue(static_cast<int>(values.autoBackupDelay));
    priorityInput_->SetValue(static_cast<int>(values.processPriority));
    BackupsOrder order;
    order.by = values.backupsOrderColumn == "Name"   ? BackupsOrder::By::Name
               : values.backupsOrderColumn == "Slot" ? BackupsOrder::By::Slot
                                                     : BackupsOrder::By::Time;
    order.ascending = values.backupsOrderAscending;
    backupsPanel_->SetOrder(order);
    // The folders go into their rows only if they still exist.
    if (wxDirExists(values.installFolder))
        installFolderRow_->Accept(values.installFolder);
    if (wxDirExists(values.userFolder))
        userFolderRow_->Accept(values.userFolder);
}

void BrimvaleFrame::SaveSettings() {
    settings::Values values;
    values.deleteCleoSaves = deleteCleoSavesBox_->GetValue();
    values.autoBackupSaves = autoBackupBox_->GetValue();
    values.stayOnTop = titleBar_->StayOnTop();
    values.autoBackupDelay = backupDelayInput_->GetValue();
    values.processPriority = priorityInput_->GetValue();
    const BackupsOrder order = backupsPanel_->Order();
    values.backupsOrderColumn = order.by == BackupsOrder::By::Name   ? "Name"
                                : order.by == BackupsOrder::By::Slot ? "Slot"
                                                                     : "Backup";
    values.backupsOrderAscending = order.ascending;
    values.installFolder = installFolderRow_->Folder();
    values.userFolder = userFolderRow_->Folder();
    if (const platform::Result saved = settings::SaveEntries(*settings_, values); !saved)
        wxLogError("%s", WithReason(_("Can't save the settings!"), saved.Words()));
}

void BrimvaleFrame::OnStartupTimer(wxTimerEvent&) {
    RunStartup();
}

void BrimvaleFrame::LayOut() {
    const MainLayout& design = MainWindowLayout();
    const std::pair<long, std::pair<wxRect, Grows>> places[] = {
        {ID_STATICBOX1, {design.optionsBox, Grows::Frame}},
        {ID_CHECKBOX2, {design.deleteCleoBox, Grows::Both}},
        {ID_CHECKBOX1, {design.autoBackupBox, Grows::Both}},
        {ID_STATICTEXT4, {design.delayLabel, Grows::Both}},
        {ID_SPINCTRL1, {design.delayInput, Grows::Both}},
        {ID_STATICTEXT7, {design.priorityLabel, Grows::Both}},
        {ID_SPINCTRL2, {design.priorityInput, Grows::Both}},
        {ID_BUTTON1, {design.largeAddressButton, Grows::Both}},
        {ID_BUTTON2, {design.runButton, Grows::Both}},
        {ID_STATICTEXT1, {design.installHeading, Grows::Both}},
        {ID_STATICBITMAP1, {design.installFolderMark, Grows::Picture}},
        {ID_TEXTCTRL1, {design.installFolderText, Grows::Height}},
        {ID_DIRPICKERCTRL2, {design.installFolderPicker, Grows::Picture}},
        {ID_STATICTEXT2, {design.userHeading, Grows::Both}},
        {ID_STATICBITMAP2, {design.userFolderMark, Grows::Picture}},
        {ID_TEXTCTRL2, {design.userFolderText, Grows::Height}},
        {ID_DIRPICKERCTRL1, {design.userFolderPicker, Grows::Picture}},
        {ID_BITMAPBUTTON2, {design.aboutButton, Grows::Picture}},
        {ID_STATICTEXT3, {design.title, Grows::Both}},
        {ID_BITMAPBUTTON1, {design.quitButton, Grows::Picture}},
        {ID_GRID1, {design.backupsList, Grows::Rows}},
        {ID_BITMAPBUTTON3, {design.reloadButton, Grows::Picture}},
        {ID_BUTTON3, {design.restoreButton, Grows::Both}},
        {ID_BUTTON4, {design.deleteButton, Grows::Both}},
        {ID_BUTTON5, {design.deleteAllButton, Grows::Both}},
    };
    wxWindow* panel = FindWindow(ID_PANEL1);
    std::vector<Placement> placements;
    for (const auto& place : places) {
        if (wxWindow* control = panel->FindWindow(place.first))
            placements.push_back({control, place.second.first, place.second.second});
    }
    const wxSize client = FitLayout(panel, placements, design.client);
    panel->SetSize(client);
    SetClientSize(client);
    // The list's columns: the stamp as wide as a stamp can be, the name the rest.
    if (auto* list = dynamic_cast<wxDataViewCtrl*>(panel->FindWindow(ID_GRID1))) {
        const ListColumns columns = BackupsListColumns(list, list->GetSize().x);
        list->GetColumn(0)->SetWidth(columns.slot);
        list->GetColumn(1)->SetWidth(columns.mark);
        list->GetColumn(2)->SetWidth(columns.name);
        list->GetColumn(3)->SetWidth(columns.stamp);
    }
    // The progress of long work on the backups covers the list's last row, as wide as the list.
    if (wxWindow* progress = panel->FindWindow(ID_BACKUPSPROGRESS)) {
        const wxRect list = panel->FindWindow(ID_GRID1)->GetRect();
        wxWindow* text = progress->GetChildren().GetFirst()->GetData();
        const int margin = progress->FromDIP(3);
        const int height = text->GetBestSize().y + 2 * margin;
        progress->SetSize(list.x + 1, list.GetBottom() - height, list.width - 2, height);
        text->SetSize(margin, margin, list.width - 2 - 2 * margin, height - 2 * margin);
    }
}

void BrimvaleFrame::RunStartup() {
    LoadSettings();
    if (firstRun_) {
        wxMessageBox(_("To begin, the program will try to search the game folders,\nverifying the "
                       "existence of the most common installation\npaths, if the process fails "
                       "you can configure them later..."),
                     _("Hello!"), wxOK | wxCENTRE | wxICON_INFORMATION, this);
        // Both greetings over the window, centred alike.
        wxMessageBox(settings::FirstStepsMessage(), _("First steps:"),
                     wxOK | wxCENTRE | wxICON_INFORMATION, this);
        const settings::FirstRunFolders found =
            settings::FindFirstRunFolders(platform::ProfileFolder());
        if (!found.userFolder.empty())
            userFolderRow_->Accept(found.userFolder);
        if (!found.installFolder.empty())
            installFolderRow_->Accept(found.installFolder);
        // The greetings disabled the window while they were up: the controls are drawn again
        // as they are now (Windows otherwise keeps the check boxes' text in the disabled grey).
        Refresh();
    }

    const wxString installFolder = installFolderRow_->Folder();
    const wxString userFolder = userFolderRow_->Folder();
    if (!wxDirExists(installFolder)) {
        deleteCleoSavesBox_->Disable();
        priorityInput_->Disable();
    }
    if (!wxDirExists(userFolder)) {
        FindWindow(ID_GRID1)->Disable();
        autoBackupBox_->Disable();
    }
    // What a run of the program that was cut short left half-done is finished or undone first.
    if (wxDirExists(userFolder))
        ReportRecovery(saves::RecoverInterruptedWork(userFolder));
    // A backups folder that cannot be made is no error here: the list is then simply not filled.
    if (wxDirExists(userFolder) && saves::MakeBackupsFolder(userFolder))
        backupsPanel_->Reload(true);
    if (wxDirExists(installFolder) && wxFileName::Exists(game::GameExe(installFolder)))
        gameButtons_->IdentifyExe();
    if (wxDirExists(userFolder))
        saveWatcher_->TakeBaseline(userFolder);
    started_ = true;
}

void BrimvaleFrame::OnClose(wxCloseEvent& event) {
    if (event.CanVeto())
        event.Veto();
    // A second request while a game is being stopped changes nothing: the first one finishes.
    if (closing_)
        return;
    closing_ = true;
    gameButtons_->WindowClosing();
    SaveSettings();
    // Only a game started here is ended with the window: one the player started elsewhere
    // plays on (its saves are the player's to make).
    if (!game_->IsRunning() || game_->IsAdopted()) {
        // A last pass after a game that ended just before is let finish.
        autoBackup_->Finish([this] { FinishClose(); });
        return;
    }
    // The window keeps painting while the game is awaited.
    game_->Stop([this](bool stopped) {
        if (!stopped)
            wxLogError("%s", WithReason(_("Error Killing the GTASA Process! Aborting..."),
                                        game_->StopFailureReason()));
        autoBackup_->Finish([this] { FinishClose(); });
    });
}

void BrimvaleFrame::FinishClose() {
    // The error above must be seen before the program ends.
    if (wxLog* log = wxLog::GetActiveTarget())
        log->Flush();
    // The work on the backups stops at its next step and what it learned is kept: no thread
    // runs on into the end of the program.
    backups_->Shutdown();
    // Let go of the one-instance lock before the end, as a crash would.
    instanceLock_->Release();
    options_.exitProcess(0);
}
