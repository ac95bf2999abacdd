#include "gui/MainFrame.h"

#include "core/game/GameProcess.h"
#include "core/game/LaunchRoute.h"
#include "core/platform/InstanceLock.h"
#include "core/platform/UserPaths.h"
#include "core/saves/BackupCatalogue.h"
#include "core/saves/SaveWatcher.h"
#include "core/saves/SecondCopy.h"
#include "core/settings/FirstRun.h"
#include "gui/Accessibility.h"
#include "gui/AutoBackup.h"
#include "gui/BackupColumns.h"
#include "gui/BackupTexts.h"
#include "gui/BackupsPanel.h"
#include "gui/CheckBoxes.h"
#include "gui/CleoSaves.h"
#include "gui/FolderPicker.h"
#include "gui/FolderRow.h"
#include "gui/GameButtons.h"
#include "gui/LargeAddressPatch.h"
#include "gui/Layout.h"
#include "gui/LibraryWindow.h"
#include "gui/MarkPictures.h"
#include "gui/MessageBoxes.h"
#include "gui/Reasons.h"
#include "gui/SettingsWindow.h"
#include "gui/StatusLine.h"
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
#include <wx/dirdlg.h>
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
#include <wx/textdlg.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {
// How long a holder of the lock has to agree to let go of it (a window never does: this is how
// long a second window takes to say that another runs), and then to let go (a wrap takes its
// last pass first).
constexpr int LetGoAgreedMs = 1500;
constexpr int LetGoWaitMs = 15000;

// `count` ids from the generator, one after the other; the first of them.
long TakeIds(int count) {
    const long first = wxNewId();
    for (int i = 1; i < count; ++i)
        wxNewId();
    return first;
}
#define BRIMVALE_COUNT_ROW(...) +1
// The window's ids, taken when the program starts: one block with a place for each row.
const long FirstId = TakeIds(0 BRIMVALE_MAIN_WINDOW_IDS(BRIMVALE_COUNT_ROW));
#undef BRIMVALE_COUNT_ROW
// What a run cut short left half-done in the user-files folder and could not be finished or
// undone: the player is told why (it is tried again at the next start).
void ReportRecovery(const platform::Result& recovered) {
    if (!recovered)
        wxLogError("%s", WithReason(_("A restore that was cut short could not be finished or "
                                      "undone!"),
                                    recovered.Words()));
}
} // namespace

#define BRIMVALE_DEFINE_ID(number, id, ...) const long BrimvaleFrame::id = FirstId + (number)-1;
BRIMVALE_MAIN_WINDOW_IDS(BRIMVALE_DEFINE_ID)
#undef BRIMVALE_DEFINE_ID

const std::vector<MainControl>& MainControls() {
    using namespace main_controls;
#define BRIMVALE_ROW(number, id, place, grows, tab, name, description)                             \
    {number, BrimvaleFrame::id, #id, place, grows, tab, name, description},
    static const std::vector<MainControl> rows = {BRIMVALE_MAIN_WINDOW_IDS(BRIMVALE_ROW)};
#undef BRIMVALE_ROW
    return rows;
}

const MainControl& MainControlOf(long id) {
    const std::vector<MainControl>& rows = MainControls();
    const auto row =
        std::find_if(rows.begin(), rows.end(), [id](const MainControl& r) { return r.id == id; });
    wxASSERT_MSG(row != rows.end(), "an id without a row");
    return *row;
}

std::vector<long> MainTabOrder() {
    std::vector<const MainControl*> reached;
    for (const MainControl& row : MainControls()) {
        if (row.tab != main_controls::NoTab)
            reached.push_back(&row);
    }
    std::stable_sort(reached.begin(), reached.end(),
                     [](const MainControl* a, const MainControl* b) { return a->tab < b->tab; });
    std::vector<long> ids;
    for (const MainControl* row : reached)
        ids.push_back(row->id);
    return ids;
}

wxSize MainDesignClient() {
    return wxSize(490, 340);
}

// The table is empty because the handlers are attached with Bind in the constructor.
wxBEGIN_EVENT_TABLE(BrimvaleFrame, wxFrame) wxEND_EVENT_TABLE()

namespace {

const wxColour PanelBlue(0, 128, 192);

// Gives an empty icon when the image source has no such entry or its bytes do not decode as PNG,
// so a missing picture does not stop the window from opening. Decoding needs wxWidgets' PNG
// handler to be registered before the frame is made.
wxIcon ApplicationIcon(const platform::ResourceSource& images) {
    platform::ResourceBytes bytes;
    wxIcon icon;
    if (images("aaaa", bytes)) {
        // The stream reads straight from the bytes without copying them, so they must stay valid
        // until the image has been decoded on the next line.
        wxMemoryInputStream stream(bytes.data, bytes.size);
        wxImage image(stream, wxBITMAP_TYPE_PNG);
        if (image.IsOk())
            icon.CopyFromBitmap(wxBitmap(image));
    }
    return icon;
}

// Where a control sits when it is made, before LayOut fits the design to the display, and the
// name of its window: both from its row.
wxPoint DesignPosition(long id) {
    return MainControlOf(id).design.GetPosition();
}
wxSize DesignSize(long id) {
    return MainControlOf(id).design.GetSize();
}
wxString WindowName(long id) {
    return MainControlOf(id).name;
}

// What the window takes from the world where the options do not say.
FrameOptions WithDefaults(FrameOptions options) {
    if (!options.exitProcess)
        options.exitProcess = [](int status) { std::exit(status); };
    if (!options.processes)
        options.processes = std::make_shared<platform::ProcessProbe>();
    if (!options.clock)
        options.clock = std::make_shared<platform::SystemClock>();
    return options;
}

} // namespace

// The controls that the parts are given.
struct BrimvaleFrame::Controls {
    wxStaticText* title;
    wxBitmapButton* quitButton;
    wxBitmapButton* aboutButton;
    wxBitmapButton* settingsButton;
    wxButton* runButton;
    wxButton* largeAddressButton;
    FolderPicker* installFolderPicker;
    wxTextCtrl* installFolderText;
    wxStaticBitmap* installFolderMark;
    FolderPicker* userFolderPicker;
    wxTextCtrl* userFolderText;
    wxStaticBitmap* userFolderMark;
    wxDataViewCtrl* backupsList;
    wxBitmapButton* reloadButton;
    wxBitmapButton* libraryButton;
    wxButton* restoreButton;
    wxButton* deleteButton;
    wxButton* deleteAllButton;
    wxPanel* backupsProgress;
    wxStaticText* backupsProgressText;
    wxStaticText* statusLine;
};

BrimvaleFrame::BrimvaleFrame(wxWindow* parent, Options options)
    : options_(WithDefaults(std::move(options))) {
    SetUpFrame(parent);
    TakeInstanceLock();
    settings_.reset(platform::OpenSettingsStore());
    const Controls controls = CreateControls();
    ArrangeControls();
    MakeParts(controls);
    ConnectParts();
    PrepareStartAndClose();
}

// The captionless frame with its colours and icon.
void BrimvaleFrame::SetUpFrame(wxWindow* parent) {
    Create(parent, wxID_ANY, _("Quenlyn's Brimvale"), wxDefaultPosition, wxDefaultSize,
           TitleBar::NormalStyle, "wxID_ANY");
    SetClientSize(MainDesignClient());
    SetForegroundColour(wxColour(255, 255, 255));
    SetBackgroundColour(PanelBlue);
    SetIcon(ApplicationIcon(options_.images));
}

// One instance per login name: a second one ends here.
void BrimvaleFrame::TakeInstanceLock() {
    const wxString name = options_.instanceLockName.empty() ? platform::InstanceLockName()
                                                            : options_.instanceLockName;
    instanceLock_ = std::make_unique<platform::InstanceLock>(name);
    // A game run through `brimvale --wrap` holds the lock while no window is open: it lets go,
    // and this window takes the game as its own (as a game an earlier Brimvale started).
    if (instanceLock_->IsAnotherRunning() &&
        platform::InstanceLock::AskHolderToLetGo(name, LetGoAgreedMs, LetGoWaitMs)) {
        instanceLock_.reset();
        instanceLock_ = std::make_unique<platform::InstanceLock>(name);
    }
    if (instanceLock_->IsAnotherRunning())
        wxLogFatalError(_("Another instance is running. Exiting..."));
    // Where no lock can be had at all the program starts, and says why it may not be alone.
    if (const platform::Result& taken = instanceLock_->Taken(); !taken)
        wxLogError("%s",
                   WithReason(_("Can't make sure that only one Brimvale runs."), taken.Words()));
}

// The panel and every control on it, in the order of their ids, each at its design place.
BrimvaleFrame::Controls BrimvaleFrame::CreateControls() {
    Controls c{};
    auto* panel = new wxPanel(this, ID_PANEL1, wxDefaultPosition, MainDesignClient(),
                              wxTAB_TRAVERSAL, WindowName(ID_PANEL1));
    panel->SetForegroundColour(wxColour(255, 255, 255));
    panel->SetBackgroundColour(PanelBlue);
    new wxStaticBox(panel, ID_STATICBOX1, _("--------> Options <--------"),
                    DesignPosition(ID_STATICBOX1), DesignSize(ID_STATICBOX1), 0,
                    WindowName(ID_STATICBOX1));
    autoBackupBox_ = new wxCheckBox(panel, ID_CHECKBOX1, _("Auto-Backup Save Files"),
                                    DesignPosition(ID_CHECKBOX1), DesignSize(ID_CHECKBOX1), 0,
                                    wxDefaultValidator, WindowName(ID_CHECKBOX1));
    autoBackupBox_->SetValue(false);
    BoxAtTextSize(autoBackupBox_);
    autoBackupBox_->SetToolTip(
        _("Backup the saves as soon as you save the game\n(it does not save "
          "before the save occurs, it is done\nas soon as the game writes it to "
          "disk)"));
    deleteCleoSavesBox_ =
        new wxCheckBox(panel, ID_CHECKBOX2, _("Delete CLEO saves"), DesignPosition(ID_CHECKBOX2),
                       DesignSize(ID_CHECKBOX2), 0, wxDefaultValidator, WindowName(ID_CHECKBOX2));
    deleteCleoSavesBox_->SetValue(false);
    BoxAtTextSize(deleteCleoSavesBox_);
    deleteCleoSavesBox_->SetToolTip(
        _("Delete CLEO saves before starting.\nFix some crashing / freezing "
          "errors.\n(for example the game freezes or crashing when\nyou change "
          "the skin with the Skin Selector...)"));
    c.largeAddressButton =
        new wxButton(panel, ID_BUTTON1, _("Incompatible file!"), DesignPosition(ID_BUTTON1),
                     DesignSize(ID_BUTTON1), 0, wxDefaultValidator, WindowName(ID_BUTTON1));
    c.largeAddressButton->Disable();
    c.largeAddressButton->SetToolTip(
        _("Useful if you use memory mods and want to use more\nthan 1024MB of "
          "Ram to load HD textures."));
    c.runButton =
        new wxButton(panel, ID_BUTTON2, _("Run GTA San Andreas"), DesignPosition(ID_BUTTON2),
                     DesignSize(ID_BUTTON2), 0, wxDefaultValidator, WindowName(ID_BUTTON2));
    c.runButton->SetToolTip(_("What will this button do?  >B-)"));
    c.userFolderPicker =
        new FolderPicker(panel, ID_DIRPICKERCTRL1, _("Select a directory..."),
                         DesignPosition(ID_DIRPICKERCTRL1), DesignSize(ID_DIRPICKERCTRL1),
                         wxDIRP_DIR_MUST_EXIST | wxDIRP_SMALL, WindowName(ID_DIRPICKERCTRL1));
    c.installFolderText = new wxTextCtrl(
        panel, ID_TEXTCTRL1, _("Select a directory..."), DesignPosition(ID_TEXTCTRL1),
        DesignSize(ID_TEXTCTRL1), wxTE_READONLY, wxDefaultValidator, WindowName(ID_TEXTCTRL1));
    c.installFolderText->SetToolTip(_("Where do you have the game installed?"));
    c.installFolderPicker =
        new FolderPicker(panel, ID_DIRPICKERCTRL2, _("Select a directory..."),
                         DesignPosition(ID_DIRPICKERCTRL2), DesignSize(ID_DIRPICKERCTRL2),
                         wxDIRP_DIR_MUST_EXIST | wxDIRP_SMALL, WindowName(ID_DIRPICKERCTRL2));
    c.userFolderText = new wxTextCtrl(panel, ID_TEXTCTRL2, _("Select a directory..."),
                                      DesignPosition(ID_TEXTCTRL2), DesignSize(ID_TEXTCTRL2),
                                      wxTE_READONLY, wxDefaultValidator, WindowName(ID_TEXTCTRL2));
    c.userFolderText->SetToolTip(_("In which folder does the game save its data?\n(you know, the "
                                   "saves, custom music, etc...)"));
    new wxStaticText(panel, ID_STATICTEXT1, _("GTA San Andreas Install Folder"),
                     DesignPosition(ID_STATICTEXT1), DesignSize(ID_STATICTEXT1), wxALIGN_CENTRE,
                     WindowName(ID_STATICTEXT1));
    new wxStaticText(panel, ID_STATICTEXT2, _("GTA San Andreas User Files"),
                     DesignPosition(ID_STATICTEXT2), DesignSize(ID_STATICTEXT2), wxALIGN_CENTRE,
                     WindowName(ID_STATICTEXT2));
    c.quitButton = new wxBitmapButton(panel, ID_BITMAPBUTTON1, QuitIcon(TextPictureSide(panel)),
                                      DesignPosition(ID_BITMAPBUTTON1),
                                      DesignSize(ID_BITMAPBUTTON1), wxBU_AUTODRAW | wxBORDER_NONE,
                                      wxDefaultValidator, WindowName(ID_BITMAPBUTTON1));
    c.aboutButton = new wxBitmapButton(panel, ID_BITMAPBUTTON2, AboutIcon(TextPictureSide(panel)),
                                       DesignPosition(ID_BITMAPBUTTON2),
                                       DesignSize(ID_BITMAPBUTTON2), wxBU_AUTODRAW | wxBORDER_NONE,
                                       wxDefaultValidator, WindowName(ID_BITMAPBUTTON2));
    c.settingsButton = new wxBitmapButton(
        panel, ID_BITMAPBUTTON5, SettingsIcon(TextPictureSide(panel)),
        DesignPosition(ID_BITMAPBUTTON5), DesignSize(ID_BITMAPBUTTON5),
        wxBU_AUTODRAW | wxBORDER_NONE, wxDefaultValidator, WindowName(ID_BITMAPBUTTON5));
    c.settingsButton->SetToolTip(_("Settings"));
    c.title =
        new wxStaticText(panel, ID_STATICTEXT3, _("Brimvale v1"), DesignPosition(ID_STATICTEXT3),
                         DesignSize(ID_STATICTEXT3), wxALIGN_CENTRE, WindowName(ID_STATICTEXT3));
    c.title->SetFont(TitleFont());

    // The backups: a native list of rows (a real table to screen readers), the slot first
    // where a grid would show its row labels, then the save's name and the backup's stamp.
    auto* backupsGrid = new wxDataViewCtrl(
        panel, ID_GRID1, DesignPosition(ID_GRID1), DesignSize(ID_GRID1),
        wxDV_SINGLE | wxDV_ROW_LINES | wxDV_HORIZ_RULES | wxDV_VERT_RULES, wxDefaultValidator);
    backupsGrid->SetName(WindowName(ID_GRID1));
    // Dark text on the list's own light background, not the panel's white.
    backupsGrid->SetForegroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_LISTBOXTEXT));
    backupsGrid->SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_LISTBOX));
    // The columns of the table, in its order (a click on a column's header orders the list by
    // it: the panel does the ordering).
    for (unsigned i = 0; i < BackupColumns().size(); ++i) {
        const BackupColumnRow& column = BackupColumns()[i];
        const wxString header = column.header[0] ? wxGetTranslation(column.header) : wxString();
        const int width = backupsGrid->FromDIP(column.designWidth);
        if (column.shows == BackupColumnRow::Shows::Picture)
            backupsGrid->AppendBitmapColumn(header, i, wxDATAVIEW_CELL_INERT, width, column.align);
        else
            backupsGrid->AppendTextColumn(header, i, wxDATAVIEW_CELL_INERT, width, column.align);
    }
#ifdef wxHAS_GENERIC_DATAVIEWCTRL
    // The toolkit's own list (on Windows) lays out its header and rows only on a size event, and
    // its header would take the panel's white text.
    wxItemAttr headerText;
    headerText.SetTextColour(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNTEXT));
    backupsGrid->SetHeaderAttr(headerText);
    backupsGrid->SendSizeEvent();
#endif

    new wxStaticText(panel, ID_STATICTEXT7, _("Process Priority:"), DesignPosition(ID_STATICTEXT7),
                     DesignSize(ID_STATICTEXT7), 0, WindowName(ID_STATICTEXT7));

    // The two numbers: dark digits on their own white, the value and its range as designed.
    auto number = [&](long id, int least, int most, int value, long style, const wxString& tip) {
        auto* input = new wxSpinCtrl(panel, id, wxString::Format("%d", value), DesignPosition(id),
                                     DesignSize(id), style | wxSP_HORIZONTAL | wxBORDER_NONE, least,
                                     most, value, WindowName(id));
        input->SetValue(wxString::Format("%d", value));
        input->SetForegroundColour(wxColour(0, 0, 0));
        input->SetToolTip(tip);
        return input;
    };
    priorityInput_ =
        number(ID_SPINCTRL2, 0, 100, 50, wxALIGN_CENTRE_HORIZONTAL,
               _("- At higher values the game may can run faster\n   at the expense "
                 "of system stability.\n- Lower values will make the system stable\n   "
                 "but the game may run slow (or crash...)\nRecommended value:  50 (I "
                 "use it in 75...)"));
    backupDelayInput_ =
        number(ID_SPINCTRL1, 1, 600000, 4000, 0,
               _("Backup delay in milliseconds. 1000ms = 1sec.\n- Lower values "
                 "produce immediate backup\n   at the cost of higher CPU "
                 "consumption.\n- Higher values use less CPU but the backup\n   will "
                 "be delayed.\n(200ms consumes approx. 0.2% on a quadcore CPU)"));
    new wxStaticText(panel, ID_STATICTEXT4, _("Backup delay:"), DesignPosition(ID_STATICTEXT4),
                     DesignSize(ID_STATICTEXT4), 0, WindowName(ID_STATICTEXT4));
    c.restoreButton =
        new wxButton(panel, ID_BUTTON3, _("Restore"), DesignPosition(ID_BUTTON3),
                     DesignSize(ID_BUTTON3), 0, wxDefaultValidator, WindowName(ID_BUTTON3));
    c.restoreButton->SetToolTip(
        _("Restore the selected backup save.\nSelect only one! If you select "
          "more than one\nat once, only the first selected is restored!\nThe "
          "existent save is renamed with the .bak\nextension and the old .bak "
          "file is deleted!"));
    c.deleteButton =
        new wxButton(panel, ID_BUTTON4, _("Delete"), DesignPosition(ID_BUTTON4),
                     DesignSize(ID_BUTTON4), 0, wxDefaultValidator, WindowName(ID_BUTTON4));
    c.deleteButton->SetToolTip(_("Select only one!\nIf you select more than one,\nonly the first "
                                 "selected is deleted!"));
    c.deleteAllButton =
        new wxButton(panel, ID_BUTTON5, _("Delete All"), DesignPosition(ID_BUTTON5),
                     DesignSize(ID_BUTTON5), 0, wxDefaultValidator, WindowName(ID_BUTTON5));
    c.deleteAllButton->SetToolTip(
        _("Delete all backup saves.\nUse carefully, cannot be\nundone..."));
    c.installFolderMark =
        new wxStaticBitmap(panel, ID_STATICBITMAP1, CrossMark(TextPictureSide(panel)),
                           DesignPosition(ID_STATICBITMAP1), DesignSize(ID_STATICBITMAP1), 0,
                           WindowName(ID_STATICBITMAP1));
    c.installFolderMark->SetToolTip(
        _("This only verifies that the folder exists,\nbut not if it is the correct one..."));
    c.userFolderMark =
        new wxStaticBitmap(panel, ID_STATICBITMAP2, CrossMark(TextPictureSide(panel)),
                           DesignPosition(ID_STATICBITMAP2), DesignSize(ID_STATICBITMAP2), 0,
                           WindowName(ID_STATICBITMAP2));
    c.userFolderMark->SetToolTip(
        _("This only verifies that the folder exists,\nbut not if it is the correct one..."));
    c.reloadButton = new wxBitmapButton(
        panel, ID_BITMAPBUTTON3,
        // (At the pixels asked for: the toolkit's own art for it comes at 16 pixels alone on
        // Windows, which its bundle would not scale.)
        wxArtProvider::GetBitmap(
            wxART_LIST_VIEW, wxART_BUTTON,
            panel->FromDIP(wxSize(TextPictureSide(panel), TextPictureSide(panel)))),
        DesignPosition(ID_BITMAPBUTTON3), DesignSize(ID_BITMAPBUTTON3),
        wxBU_AUTODRAW | wxBORDER_NONE, wxDefaultValidator, WindowName(ID_BITMAPBUTTON3));
    c.reloadButton->SetToolTip(_("Reload list"));
    c.libraryButton = new wxBitmapButton(
        panel, ID_BITMAPBUTTON4, SearchMark(TextPictureSide(panel)),
        DesignPosition(ID_BITMAPBUTTON4), DesignSize(ID_BITMAPBUTTON4),
        wxBU_AUTODRAW | wxBORDER_NONE, wxDefaultValidator, WindowName(ID_BITMAPBUTTON4));
    c.libraryButton->SetToolTip(_("Backups Library: search, filter and sort every backup"));
    // Over the list's foot while long work on the backups runs; placed by LayOut.
    c.backupsProgress = new wxPanel(panel, ID_BACKUPSPROGRESS, wxDefaultPosition, wxDefaultSize,
                                    wxTAB_TRAVERSAL, WindowName(ID_BACKUPSPROGRESS));
    c.backupsProgress->SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_INFOBK));
    c.backupsProgressText = new wxStaticText(c.backupsProgress, wxID_ANY, wxEmptyString);
    c.backupsProgressText->SetForegroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_INFOTEXT));
    // What the second copy has come to, in words; empty while it is off.
    new wxStaticText(panel, ID_SECONDCOPYTEXT, wxEmptyString, DesignPosition(ID_SECONDCOPYTEXT),
                     DesignSize(ID_SECONDCOPYTEXT), wxST_NO_AUTORESIZE | wxST_ELLIPSIZE_END,
                     WindowName(ID_SECONDCOPYTEXT));
    c.backupsList = backupsGrid;
    // What was done last, below everything; its text wraps within its two lines.
    c.statusLine =
        new wxStaticText(panel, ID_STATUSLINE, wxEmptyString, DesignPosition(ID_STATUSLINE),
                         DesignSize(ID_STATUSLINE), wxST_NO_AUTORESIZE, WindowName(ID_STATUSLINE));
    return c;
}

void BrimvaleFrame::ArrangeControls() {
    wxWindow* panel = FindWindow(ID_PANEL1);
    // What assistive technology reads for the controls that show no text of their own (for a
    // picker, what its button is for).
    for (const MainControl& row : MainControls()) {
        wxWindow* control = row.accessibleName ? panel->FindWindow(row.id) : nullptr;
        if (!control)
            continue;
        auto* picker = dynamic_cast<wxPickerBase*>(control);
        accessibility::Describe(
            picker ? picker->GetPickerCtrl() : control, wxGetTranslation(row.accessibleName),
            row.accessibleDescription ? wxGetTranslation(row.accessibleDescription) : wxString());
    }
    // Tab walks the window from the top: the title buttons, the options, the game buttons, the
    // two folder rows, the list and its buttons. (The ids keep the order of creation.)
    const std::vector<long> tabOrder = MainTabOrder();
    for (size_t i = 1; i < tabOrder.size(); ++i)
        panel->FindWindow(tabOrder[i])->MoveAfterInTabOrder(panel->FindWindow(tabOrder[i - 1]));

    LayOut();
    // A window moved to a screen of another DPI is laid out again for it.
    Bind(wxEVT_DPI_CHANGED, [this](wxDPIChangedEvent& event) {
        LayOut();
        event.Skip();
    });
}

// The parts, each with its controls and what it works with.
void BrimvaleFrame::MakeParts(const Controls& c) {
    statusLine_ = std::make_unique<StatusLine>(c.statusLine);
    titleBar_ = std::make_unique<TitleBar>(this, c.title, c.quitButton, c.aboutButton,
                                           options_.images, c.settingsButton);
    installFolderRow_ = std::make_unique<FolderRow>(c.installFolderPicker, c.installFolderText,
                                                    c.installFolderMark);
    userFolderRow_ =
        std::make_unique<FolderRow>(c.userFolderPicker, c.userFolderText, c.userFolderMark);
    auto userFolder = [this] { return userFolderRow_->Folder(); };
    auto installFolder = [this] { return installFolderRow_->Folder(); };
    saves::BackupCatalogue::Options backupsOptions;
    // The worker's results come back through the window's event loop.
    backupsOptions.post = [this](std::function<void()> step) { CallAfter(std::move(step)); };
    backupsOptions.pace = options_.backupsPace;
    backups_ = std::make_unique<saves::BackupCatalogue>(std::move(backupsOptions));
    saves::SecondCopy::Options secondCopyOptions;
    secondCopyOptions.post = [this](std::function<void()> step) { CallAfter(std::move(step)); };
    secondCopy_ = std::make_unique<saves::SecondCopy>(*backups_, std::move(secondCopyOptions));
    BackupsPanelLinks backupsLinks;
    backupsLinks.userFolder = userFolder;
    backupsLinks.installFolder = installFolder;
    backupsLinks.clock = options_.clock.get();
    // No question is asked while the game runs in front of the window, nor over the question
    // of the close or once the window is closing.
    backupsLinks.mayAsk = [this] {
        return (!game_ || !game_->IsRunning()) && !askingToClose_ && !closing_;
    };
    backupsLinks.openFolder = [this](const wxString& folder) {
        return options_.openFolder ? options_.openFolder(folder)
                                   : platform::Result::Failure(_("No file manager is at hand."));
    };
    // The player's answer on the cap is kept at once, not only when the window closes.
    backupsLinks.remember = [this] {
        if (const platform::Result saved = settings::SaveKeepNewest(
                *settings_, backupsPanel_->KeepNewest(), backupsPanel_->KeepNewestOffered());
            !saved)
            wxLogError("%s", WithReason(_("Can't save the settings!"), saved.Words()));
    };
    backupsLinks.tell = [this](const wxString& message) { statusLine_->Tell(message); };
    // The library: a second view of the catalogue, whose commands the panel runs.
    backupsLinks.showInLibrary = [this](saves::BackupId id) { ShowLibrary(id); };
    backupsLinks.secondCopyOn = [this] { return !secondCopy_->Place().empty(); };
    backupsPanel_ = std::make_unique<BackupsPanel>(
        c.backupsList, c.reloadButton, c.restoreButton, c.deleteButton, c.deleteAllButton,
        c.backupsProgress, c.backupsProgressText, *backups_, std::move(backupsLinks),
        c.libraryButton);
    game_ = std::make_unique<game::GameProcess>(*options_.processes, *options_.clock);
    gameButtons_ =
        std::make_unique<GameButtons>(c.runButton, priorityInput_, *game_, installFolder);
    largeAddress_ = std::make_unique<LargeAddressPatch>(c.largeAddressButton, installFolder,
                                                        [this] { return game_->IsRunning(); });
    cleoSaves_ = std::make_unique<CleoSaves>(deleteCleoSavesBox_);
    saveFiles_ = std::make_unique<saves::SaveFileView>(*options_.processes);
    saveWatcher_ = std::make_unique<saves::SaveWatcher>(*saveFiles_, *options_.clock, *backups_);
    autoBackup_ = std::make_unique<AutoBackup>(
        *this, ID_AUTOBACKUPTIMER, *saveWatcher_, userFolder, installFolder,
        [this] { return game_->Pid(); }, options_.notify);
}

// What one part tells, the frame hands on to the others.
void BrimvaleFrame::ConnectParts() {
    // Every press of Run first clears the CLEO saves when asked to.
    gameButtons_->SetOnPress(
        [this](const wxString& installFolder) { cleoSaves_->BeforeRun(installFolder); });
    // A game started here is watched if the box was ticked then, with the delay of that moment.
    gameButtons_->SetOnGameStarted([this] {
        if (autoBackupBox_->GetValue())
            autoBackup_->Start(backupDelayInput_->GetValue());
    });
    // When the game has ended, a last pass takes what it saved meanwhile.
    // A question held back while the game ran is asked once it has ended.
    gameButtons_->SetOnGameStopped([this] {
        autoBackup_->Finish();
        backupsPanel_->AskWhatWaits();
    });
    // A pass of the auto-backup that failed is told in the window's line too.
    autoBackup_->SetOnFailed(
        [this](const std::vector<int>& slots) { statusLine_->Tell(PassFailedText(slots)); });
    // The settings window from the title row; each backup made goes to the second copy too, and
    // what the second copy comes to is shown and told.
    titleBar_->SetOnSettings([this] { OpenSettings(); });
    backups_->SetOnMade([this](saves::BackupId id) { secondCopy_->Made(id); });
    secondCopy_->SetOnChange([this] { ShowSecondCopy(); });
    secondCopy_->SetOnProblem(
        [this](const wxString& problem, bool away) { TellSecondCopyProblem(problem, away); });
    // Run's tooltip names the game the executable was recognised as.
    largeAddress_->SetOnRecognised([this](exe::Build build) { gameButtons_->ShowBuild(build); });
    // A folder picked (or refused): the controls that need it follow at once.
    installFolderRow_->SetOnPicked([this] { EnableWhatTheFoldersAllow(); });
    // Another user-files folder: what a run cut short left there is settled, its backups folder
    // made, and the list shows that folder's backups.
    userFolderRow_->SetOnPicked([this] {
        EnableWhatTheFoldersAllow();
        const wxString folder = userFolderRow_->Folder();
        if (wxDirExists(folder))
            TakeUserFolder(folder, false);
    });
}

void BrimvaleFrame::EnableWhatTheFoldersAllow() {
    const bool installThere = wxDirExists(installFolderRow_->Folder());
    const bool userThere = wxDirExists(userFolderRow_->Folder());
    deleteCleoSavesBox_->Enable(installThere);
    priorityInput_->Enable(installThere);
    FindWindow(ID_GRID1)->Enable(userThere);
    autoBackupBox_->Enable(userThere);
}

void BrimvaleFrame::TakeUserFolder(const wxString& folder, bool atStart) {
    // What a run of the program that was cut short left half-done is finished or undone first.
    ReportRecovery(saves::RecoverInterruptedWork(folder));
    // Without its backups folder no backup can be made: the player is told why. The list is read
    // all the same (backups kept inside a prefix before are still there to show).
    if (const platform::Result made = saves::EnsureBackupsFolder(folder); !made)
        wxLogError("%s", WithReason(wxString::Format(_("Can't make the backups folder %s!"),
                                                     saves::BackupsFolderPath(folder)),
                                    made.Words()));
    // At start, what a run cut short left among the backups is cleared as they are read.
    backupsPanel_->Reload(atStart);
}

// The start-up step from the event loop once the window is up, and the close.
void BrimvaleFrame::PrepareStartAndClose() {
    startupTimer_.SetOwner(this, ID_STARTCONFIGTIMER);
    Bind(wxEVT_TIMER, &BrimvaleFrame::OnStartupTimer, this, ID_STARTCONFIGTIMER);
    Bind(wxEVT_CLOSE_WINDOW, &BrimvaleFrame::OnClose, this);
    secondCopyTimer_.SetOwner(this, ID_SECONDCOPYTIMER);
    Bind(
        wxEVT_TIMER, [this](wxTimerEvent&) { secondCopy_->Tick(); }, ID_SECONDCOPYTIMER);
    if (options_.startAutomatically)
        startupTimer_.Start(1, wxTIMER_ONE_SHOT);
    Centre(wxBOTH);
    // The greetings and the error boxes open over the middle of the window, on every system.
    messageboxes::CentreOnTheirWindow();
}

void BrimvaleFrame::ShowLibrary(saves::BackupId id) {
    if (!library_) {
        LibraryLinks links;
        links.run = [this](BackupCommand command, saves::BackupId on, wxWindow* over) {
            backupsPanel_->RunFor(command, on, over);
        };
        links.label = [this](BackupCommand command, saves::BackupId on) {
            return backupsPanel_->LabelFor(command, on);
        };
        links.mayRun = [this](BackupCommand command, saves::BackupId on) {
            return backupsPanel_->MayRunFor(command, on);
        };
        links.now = [this] { return options_.clock->Now(); };
        // Its size, columns and order are kept as soon as it closes.
        links.closed = [this](const settings::LibraryPlace& place) {
            library_ = nullptr;
            if (const platform::Result saved = settings::SaveLibraryPlace(*settings_, place);
                !saved)
                wxLogError("%s", WithReason(_("Can't save the settings!"), saved.Words()));
        };
        library_ = new LibraryWindow(this, *backups_, std::move(links),
                                     settings::LoadLibraryPlace(*settings_));
    }
    library_->ShowBackup(id);
}

void BrimvaleFrame::CloseLibrary() {
    // Its place is kept; it hears nothing of the catalogue from here on.
    if (library_)
        library_->Close(true);
}

BrimvaleFrame::~BrimvaleFrame() {
    // A normal run ends inside the close handler and never gets here; tests destroy the window.
    startupTimer_.Stop();
    if (library_)
        library_->Detach();
    secondCopyTimer_.Stop();
    // No work on the backups outlives the window.
    secondCopy_->Shutdown();
    backups_->Shutdown();
}

// This and the queries below ask the helpers each time; the frame keeps no copies that could go
// stale.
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

bool BrimvaleFrame::IsSecondCopyBusy() const {
    return secondCopy_->IsBusy();
}

void BrimvaleFrame::OpenSettings() {
    if (!settingsWindow_) {
        SettingsWindowLinks links;
        links.secondCopy = secondCopy_.get();
        links.choosePlace = [this](const wxString& setting) { ChooseSecondCopyPlace(setting); };
        links.askFolder = options_.askSecondCopyFolder;
        if (!links.askFolder)
            links.askFolder = [](wxWindow* parent, const wxString& now) {
                wxDirDialog ask(parent, _("Choose the folder for the second copy of the backups"),
                                now, wxDD_DEFAULT_STYLE | wxDD_DIR_MUST_EXIST);
                return ask.ShowModal() == wxID_OK ? ask.GetPath() : wxString();
            };
        links.askRemote = [](wxWindow* parent, const wxString& now) {
            wxTextEntryDialog ask(parent,
                                  _("The rclone remote and its path, as your rclone configuration "
                                    "names them (remote:path):"),
                                  _("Second Copy in an rclone Remote"), now);
            return ask.ShowModal() == wxID_OK ? ask.GetValue().Strip(wxString::both) : wxString();
        };
#ifndef __WXMSW__
        links.offerRclone = true;
#endif
        links.keepNewest = [this] { return backupsPanel_->KeepNewest(); };
        links.changeKeepNewest = [this] { backupsPanel_->Run(BackupCommand::KeepNewest); };
        links.userFolder = [this] { return userFolderRow_->Folder(); };
        settingsWindow_ = new SettingsWindow(this, std::move(links));
    }
    settingsWindow_->ShowState();
    settingsWindow_->Show();
    settingsWindow_->Raise();
}

void BrimvaleFrame::ChooseSecondCopyPlace(const wxString& setting) {
    // This computer's folder in the place is made once, at the first choice, and kept.
    if (secondCopyMachine_.empty())
        secondCopyMachine_ = saves::NewMachineFolderName();
    if (const platform::Result saved =
            settings::SaveSecondCopy(*settings_, {setting, secondCopyMachine_});
        !saved)
        wxLogError("%s", WithReason(_("Can't save the settings!"), saved.Words()));
    secondCopy_->SetPlace(setting, secondCopyMachine_, true);
}

void BrimvaleFrame::ShowSecondCopy() {
    const saves::SecondCopy::Status& status = secondCopy_->GetStatus();
    if (wxWindow* line = FindWindow(ID_SECONDCOPYTEXT)) {
        const wxString text = SecondCopyLine(status);
        if (line->GetLabel() != text)
            line->SetLabel(text);
        line->SetToolTip(status.problem);
    }
    if (settingsWindow_ && settingsWindow_->IsShown())
        settingsWindow_->ShowState();
}

void BrimvaleFrame::TellSecondCopyProblem(const wxString& problem, bool away) {
    // Over a full-screen game a box is not seen: a notification is.
    if (game_ && game_->IsRunning()) {
        if (options_.notify)
            options_.notify(_("Brimvale: the second copy"), problem);
        return;
    }
    // A place that is away (a stick not plugged in) is said in the window's line, never in a
    // box at every start; a copy that failed or a full place is told.
    if (!away && !closing_)
        wxLogError("%s", problem);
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
    order.by = OrderFromSetting(values.backupsOrderColumn);
    order.ascending = values.backupsOrderAscending;
    backupsPanel_->SetOrder(order);
    backupsPanel_->SetKeepNewestOffered(values.keepNewestOffered);
    backupsPanel_->SetKeepNewest(static_cast<int>(values.keepNewestBackups));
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
    values.backupsOrderColumn = OrderSetting(order.by);
    values.backupsOrderAscending = order.ascending;
    values.keepNewestBackups = backupsPanel_->KeepNewest();
    values.keepNewestOffered = backupsPanel_->KeepNewestOffered();
    values.installFolder = installFolderRow_->Folder();
    values.userFolder = userFolderRow_->Folder();
    if (const platform::Result saved = settings::SaveEntries(*settings_, values); !saved)
        wxLogError("%s", WithReason(_("Can't save the settings!"), saved.Words()));
}

void BrimvaleFrame::OnStartupTimer(wxTimerEvent&) {
    RunStartup();
}

void BrimvaleFrame::LayOut() {
    wxWindow* panel = FindWindow(ID_PANEL1);
    std::vector<Placement> placements;
    for (const MainControl& row : MainControls()) {
        wxWindow* control = row.IsPlaced() ? panel->FindWindow(row.id) : nullptr;
        if (control)
            placements.push_back({control, row.design, row.grows});
    }
    const wxSize client = FitLayout(panel, placements, MainDesignClient());
    // The list's three buttons share their row evenly, whichever of them needed more room.
    ShareEvenly({panel->FindWindow(ID_BUTTON3), panel->FindWindow(ID_BUTTON4),
                 panel->FindWindow(ID_BUTTON5)});
    panel->SetSize(client);
    SetClientSize(client);
    // The list's columns: the stamp as wide as a stamp can be, the name the rest.
    if (auto* list = dynamic_cast<wxDataViewCtrl*>(panel->FindWindow(ID_GRID1))) {
        const std::vector<int> widths = BackupsListColumnWidths(list, list->GetSize().x);
        for (unsigned i = 0; i < widths.size() && i < list->GetColumnCount(); ++i)
            list->GetColumn(i)->SetWidth(widths[i]);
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
        // A launcher's file that could not be read may be why the game was not found: each is
        // told, with why. Where the game was found, they are some other game's business.
        if (found.installFolder.empty()) {
            for (const launchers::UnreadFile& unread : found.unreadLauncherFiles)
                wxLogError("%s", WithReason(wxString::Format(_("Can't read the launcher file %s!"),
                                                             unread.path),
                                            unread.why.Words()));
        }
        // The greetings disabled the window while they were up: the controls are drawn again
        // as they are now (Windows otherwise keeps the check boxes' text in the disabled grey).
        Refresh();
    }

    const wxString installFolder = installFolderRow_->Folder();
    const wxString userFolder = userFolderRow_->Folder();
    EnableWhatTheFoldersAllow();
    if (wxDirExists(userFolder))
        TakeUserFolder(userFolder, true);
    if (wxDirExists(installFolder) && wxFileName::Exists(game::GameExe(installFolder)))
        largeAddress_->IdentifyExe();
    if (wxDirExists(userFolder))
        saveWatcher_->TakeBaseline(userFolder);
    // The second copy where the player chose one; a place that is away is looked at again.
    const settings::SecondCopySettings secondCopy = settings::LoadSecondCopy(*settings_);
    secondCopyMachine_ = secondCopy.machine;
    if (!secondCopy.place.empty() && secondCopyMachine_.empty())
        ChooseSecondCopyPlace(secondCopy.place);
    else
        secondCopy_->SetPlace(secondCopy.place, secondCopyMachine_, false);
    secondCopyTimer_.Start(options_.secondCopyTickMs);
}

void BrimvaleFrame::OnClose(wxCloseEvent& event) {
    if (event.CanVeto())
        event.Veto();
    // A second request while a game is being stopped changes nothing: the first one finishes.
    if (closing_)
        return;
    // A close the system forces (the session ends) asks nothing.
    if (event.CanVeto() && !PlayerLetsTheGameEnd())
        return;
    // (A forced close that came while the question was up has begun already.)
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
    game_->Stop([this](const platform::Result& stopped) {
        if (!stopped)
            wxLogError("%s", WithReason(_("Error Killing the GTASA Process! Aborting..."),
                                        stopped.Words()));
        autoBackup_->Finish([this] { FinishClose(); });
    });
}

bool BrimvaleFrame::PlayerLetsTheGameEnd() {
    // A game started elsewhere plays on after the close: there is nothing to ask.
    if (!game_->IsRunning() || game_->IsAdopted())
        return true;
    // The question is up already: this request is the same as the one it answers.
    if (askingToClose_)
        return false;
    askingToClose_ = true;
    const int answer =
        wxMessageBox(_("The game is still running. End it and close Brimvale?"),
                     _("Close Brimvale"), wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION, this);
    askingToClose_ = false;
    return answer == wxYES;
}

void BrimvaleFrame::FinishClose() {
    // The error above must be seen before the program ends.
    if (wxLog* log = wxLog::GetActiveTarget())
        log->Flush();
    CloseLibrary();
    // The work on the backups stops at its next step and what it learned is kept: no thread
    // runs on into the end of the program.
    secondCopyTimer_.Stop();
    secondCopy_->Shutdown();
    backups_->Shutdown();
    // Let go of the one-instance lock before the end, as a crash would.
    instanceLock_->Release();
    options_.exitProcess(0);
}
