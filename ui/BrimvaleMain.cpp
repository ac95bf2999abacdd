// Building the main window: the frame, the start-up guards, the controls, the timers and the
// event connections.
#include "ui/BrimvaleMain.h"

#include "ui/FolderPicker.h"

#include "platform/Processes.h"
#include "platform/Resources.h"
#include "settings/SettingsStore.h"

#include <wx/artprov.h>
#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/filepicker.h>
#include <wx/grid.h>
#include <wx/icon.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/panel.h>
#include <wx/settings.h>
#include <wx/snglinst.h>
#include <wx/spinctrl.h>
#include <wx/statbmp.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <cstdlib>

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
// Timer ids come from the same generator as the control ids. Both timers send the same event type
// to the frame, so it is these two ids that lead each tick to its own handler in the constructor's
// Bind calls.
const long BrimvaleFrame::ID_STARTCONFIGTIMER = wxNewId();
const long BrimvaleFrame::ID_AUTOBACKUPTIMER = wxNewId();

// OnTitleRightUp compares the frame's whole style with this value, so the frame has to be created
// with exactly these bits. With one extra flag, the first right-click would take the other branch
// and leave the window not on top.
const long BrimvaleFrame::NormalStyle = wxSYSTEM_MENU | wxMINIMIZE_BOX | wxCLOSE_BOX;
// Built from NormalStyle so that switching between the two changes the stay-on-top bit and nothing
// else.
const long BrimvaleFrame::OnTopStyle = NormalStyle | wxSTAY_ON_TOP;

// std::exit runs exit handlers and static destructors but does not unwind the stack, so local
// objects of the callers are not destroyed when this is called.
std::function<void(int)> BrimvaleFrame::ExitProcess = [](int status) { std::exit(status); };
// The game counts as running while it or any process it started in its group lives.
std::function<bool(long)> BrimvaleFrame::ProcessExists = [](long pid) {
    // The same number is tried first as a process id and then as a group id. The second test
    // matches the game's children only if the game was launched as the leader of its own group.
    return platform::ProcessIsAlive(pid) || platform::GroupIsAlive(pid);
};

// The table is empty on purpose: the handlers are connected with Bind at the end of the
// constructor, where the run-time ids can be used as filters.
wxBEGIN_EVENT_TABLE(BrimvaleFrame, wxFrame) wxEND_EVENT_TABLE()

    namespace {

    const wxColour PanelBlue(0, 128, 192);

    wxBitmap MarkBitmap(const wxArtID& id) {
        return wxArtProvider::GetBitmap(id, wxART_OTHER, wxSize(16, 16));
    }

    // Gives back an empty icon when the resource cannot be loaded or does not decode, so a missing
    // picture does not stop the window from being built.
    wxIcon ApplicationIcon() {
        platform::ResourceBytes bytes;
        wxIcon icon;
        if (platform::LoadResource("aaaa", bytes)) {
            // The stream reads straight from the resource's memory without copying it, so the
            // bytes must stay valid until the image is decoded. Decoding also needs the PNG
            // handler to be registered before the frame is constructed; without it IsOk() is
            // false.
            wxMemoryInputStream stream(bytes.data, bytes.size);
            wxImage image(stream, wxBITMAP_TYPE_PNG);
            if (image.IsOk())
                icon.CopyFromBitmap(wxBitmap(image));
        }
        return icon;
    }

} // namespace

// The id argument is ignored and wxID_ANY is used instead. The process object is created without a
// parent, so its end event goes to handlers bound on the object itself, which is done on the last
// line of the constructor.
BrimvaleFrame::BrimvaleFrame(wxWindow* parent, wxWindowID /*id*/)
    : GameProcess(new wxProcess(nullptr, wxID_ANY)),
      SaveFolderChanges(std::make_unique<platform::FolderChanges>()) {
    Create(parent, wxID_ANY, _("Quenlyn's Brimvale"), wxDefaultPosition, wxDefaultSize, NormalStyle,
           "wxID_ANY");
    // The client area has the panel's size, and the controls are placed by hand inside it. The
    // right edges line up at 534: the grid at 244 + 290, the run button at 275 + 259, the folder
    // pickers at 506 + 28. A change to one width means moving its neighbours too.
    SetClientSize(wxSize(550, 290));
    SetForegroundColour(wxColour(255, 255, 255));
    SetBackgroundColour(PanelBlue);

    // One instance per login name.
    InstanceChecker = new wxSingleInstanceChecker("BrimvaleInstance" + wxGetUserId() + "_Guard");
    // wxLogFatalError ends the program, so a second instance gets no further: it neither opens the
    // settings store nor starts a timer. The checker is held in a member because the lock lasts
    // only as long as that object does.
    if (InstanceChecker->IsAnotherRunning())
        wxLogFatalError(_("Another instance is running. Exiting..."));

    Config = settings::CreateStore();
    SetIcon(ApplicationIcon());

    // Parent of the controls below. Their command events climb from here to the frame, where they
    // are handled. The order of creation is also the Tab order, so moving a block changes keyboard
    // navigation.
    Panel1 = new wxPanel(this, ID_PANEL1, wxDefaultPosition, wxSize(550, 290), wxTAB_TRAVERSAL,
                         "ID_PANEL1");
    Panel1->SetForegroundColour(wxColour(255, 255, 255));
    Panel1->SetBackgroundColour(PanelBlue);
    // The box is a sibling of the controls drawn inside it, not their parent, and wxWidgets wants
    // it created before them.
    StaticBox1 = new wxStaticBox(Panel1, ID_STATICBOX1, _("--------> Options <--------"),
                                 wxPoint(15, 44), wxSize(221, 124), 0, "ID_STATICBOX1");
    CheckBox1 = new wxCheckBox(Panel1, ID_CHECKBOX1, _("Auto-Backup Save Files"), wxPoint(26, 80),
                               wxSize(202, 20), 0, wxDefaultValidator, "ID_CHECKBOX1");
    CheckBox1->SetValue(false);
    CheckBox1->SetToolTip(_("Backup the saves as soon as you save the game\n(it does not save "
                            "before the save occurs, it is done\nas soon as the game writes it to "
                            "disk)"));
    // Drawn above CheckBox1 (y 60 against y 80) but created after it, so Tab reaches it second.
    CheckBox2 = new wxCheckBox(Panel1, ID_CHECKBOX2, _("Delete CLEO saves"), wxPoint(26, 60),
                               wxSize(202, 20), 0, wxDefaultValidator, "ID_CHECKBOX2");
    CheckBox2->SetValue(false);
    CheckBox2->SetToolTip(_("Delete CLEO saves before starting.\nFix some crashing / freezing "
                            "errors.\n(for example the game freezes or crashing when\nyou change "
                            "the skin with the Skin Selector...)"));
    Button1 = new wxButton(Panel1, ID_BUTTON1, _("Incompatible file!"), wxPoint(16, 256),
                           wxSize(259, 26), 0, wxDefaultValidator, "ID_BUTTON1");
    // Disabled at first in step with ExeUnrecognised, which starts out true: no executable has
    // been identified yet.
    Button1->Disable();
    Button1->SetToolTip(_("Useful if you use memory mods and want to use more\nthan 1024MB of "
                          "Ram to load HD textures."));
    Button2 = new wxButton(Panel1, ID_BUTTON2, _("Run GTA San Andreas"), wxPoint(275, 256),
                           wxSize(259, 26), 0, wxDefaultValidator, "ID_BUTTON2");
    Button2->SetToolTip(_("What will this button do?  >B-)"));
    // The numbers cross over between the folder rows. This picker, at y 227, stands beside
    // TextCtrl2 and is for the user files; DirPickerCtrl2, at y 187, stands beside TextCtrl1 and
    // is for the install folder. Pair these controls by their position, not by their number.
    DirPickerCtrl1 =
        new FolderPicker(Panel1, ID_DIRPICKERCTRL1, _("Select a directory..."), wxPoint(506, 227),
                         wxSize(28, 24), wxDIRP_DIR_MUST_EXIST | wxDIRP_SMALL, "ID_DIRPICKERCTRL1");
    // Read-only, so a path cannot be typed in. It starts with a prompt instead of a path, which is
    // why its content must not be taken for a folder.
    TextCtrl1 = new wxTextCtrl(Panel1, ID_TEXTCTRL1, _("Select a directory..."), wxPoint(40, 187),
                               wxSize(460, 24), wxTE_READONLY, wxDefaultValidator, "ID_TEXTCTRL1");
    TextCtrl1->SetToolTip(_("Where do you have the game installed?"));
    DirPickerCtrl2 =
        new FolderPicker(Panel1, ID_DIRPICKERCTRL2, _("Select a directory..."), wxPoint(506, 187),
                         wxSize(28, 24), wxDIRP_DIR_MUST_EXIST | wxDIRP_SMALL, "ID_DIRPICKERCTRL2");
    TextCtrl2 = new wxTextCtrl(Panel1, ID_TEXTCTRL2, _("Select a directory..."), wxPoint(40, 227),
                               wxSize(460, 24), wxTE_READONLY, wxDefaultValidator, "ID_TEXTCTRL2");
    TextCtrl2->SetToolTip(_("In which folder does the game save its data?\n(you know, the "
                            "saves, custom music, etc...)"));
    StaticText1 =
        new wxStaticText(Panel1, ID_STATICTEXT1, _("GTA San Andreas Install Folder"),
                         wxPoint(16, 170), wxSize(518, 16), wxALIGN_CENTRE, "ID_STATICTEXT1");
    StaticText2 =
        new wxStaticText(Panel1, ID_STATICTEXT2, _("GTA San Andreas User Files"), wxPoint(16, 211),
                         wxSize(518, 16), wxALIGN_CENTRE, "ID_STATICTEXT2");
    // The frame has no caption, so this button stands in for the usual close button.
    BitmapButton1 = new wxBitmapButton(
        Panel1, ID_BITMAPBUTTON1, wxArtProvider::GetBitmap(wxART_QUIT, wxART_BUTTON),
        wxPoint(518, 8), wxSize(24, 23), wxBU_AUTODRAW | wxBORDER_NONE, wxDefaultValidator,
        "ID_BITMAPBUTTON1");
    BitmapButton2 = new wxBitmapButton(Panel1, ID_BITMAPBUTTON2,
                                       wxArtProvider::GetBitmap(wxART_HELP_FOLDER, wxART_OTHER),
                                       wxPoint(8, 8), wxSize(24, 23), wxBU_AUTODRAW | wxBORDER_NONE,
                                       wxDefaultValidator, "ID_BITMAPBUTTON2");
    StaticText3 = new wxStaticText(Panel1, ID_STATICTEXT3, _("Brimvale v1"), wxPoint(48, 8),
                                   wxSize(454, 34), wxALIGN_CENTRE, "ID_STATICTEXT3");
    // Setting attributes on this copy leaves the system's default font as it was, since wxFont
    // separates shared data before changing it.
    wxFont titleFont = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    titleFont.SetPointSize(20);
    titleFont.SetStyle(wxFONTSTYLE_NORMAL);
    titleFont.SetWeight(wxFONTWEIGHT_BOLD);
    titleFont.SetFamily(wxFONTFAMILY_ROMAN);
    StaticText3->SetFont(titleFont);
    // Mouse events do not climb to the parent as command events do, so they are bound on the text
    // itself. During a drag OnTitleLeftDown binds the motion and release handlers on the panel as
    // well.
    StaticText3->Bind(wxEVT_LEFT_DOWN, &BrimvaleFrame::OnTitleLeftDown, this);
    StaticText3->Bind(wxEVT_LEFT_UP, &BrimvaleFrame::OnTitleLeftUp, this);
    StaticText3->Bind(wxEVT_MOTION, &BrimvaleFrame::OnTitleMotion, this);
    StaticText3->Bind(wxEVT_RIGHT_UP, &BrimvaleFrame::OnTitleRightUp, this);
    // wxWidgets expects a window that captures the mouse to handle the loss of the capture, so
    // this binding is needed although the handler does nothing.
    StaticText3->Bind(wxEVT_MOUSE_CAPTURE_LOST, &BrimvaleFrame::OnTitleCaptureLost, this);

    Grid1 = new wxGrid(Panel1, ID_GRID1, wxPoint(244, 46), wxSize(290, 98),
                       wxVSCROLL | wxALWAYS_SHOW_SB, "ID_GRID1");
    // Has to come before the calls below that label and size the columns, because they need the
    // two columns to exist. The list starts with no rows.
    Grid1->CreateGrid(0, 2);
    Grid1->EnableEditing(false);
    Grid1->EnableGridLines(true);
    Grid1->SetColLabelSize(18);
    Grid1->SetRowLabelSize(25);
    // Rows added later take this height too. Under the 18 pixel header, the 98 pixel grid has 80
    // left, room for about four rows.
    Grid1->SetDefaultRowSize(20, true);
    Grid1->SetColLabelValue(0, _("Name"));
    Grid1->SetColLabelValue(1, _("Backup"));
    Grid1->SetDefaultCellFont(Grid1->GetFont());
    Grid1->SetDefaultCellTextColour(Grid1->GetForegroundColour());

    StaticText7 = new wxStaticText(Panel1, ID_STATICTEXT7, _("Process Priority:"), wxPoint(24, 141),
                                   wxSize(108, 16), 0, "ID_STATICTEXT7");
    // The row labels and both columns take 25 + 126 + 122 = 273 of the grid's 290 pixels. The
    // remaining 17 are left for the vertical scroll bar, which is always shown.
    Grid1->SetColSize(0, 126);
    Grid1->SetColSize(1, 122);
    Grid1->SetSelectionMode(wxGrid::wxGridSelectRows);

    // The limits 0 and 100, with 50 in the middle, are those of wxWidgets process priorities,
    // wxPRIORITY_MIN to wxPRIORITY_MAX.
    SpinCtrl2 = new wxSpinCtrl(Panel1, ID_SPINCTRL2, "50", wxPoint(132, 133), wxSize(98, 32),
                               wxSP_HORIZONTAL | wxALIGN_CENTRE_HORIZONTAL | wxBORDER_NONE, 0, 100,
                               50, "ID_SPINCTRL2");
    SpinCtrl2->SetValue("50");
    SpinCtrl2->SetForegroundColour(wxColour(0, 0, 0));
    SpinCtrl2->SetToolTip(_("- At higher values the game may can run faster\n   at the expense "
                            "of system stability.\n- Lower values will make the system stable\n   "
                            "but the game may run slow (or crash...)\nRecommended value:  50 (I "
                            "use it in 75...)"));
    // The range runs from 1 ms to 600000 ms, which is ten minutes, and starts at 4 seconds. The
    // lower limit keeps out zero and negative delays.
    SpinCtrl1 = new wxSpinCtrl(Panel1, ID_SPINCTRL1, "4000", wxPoint(132, 101), wxSize(98, 32),
                               wxSP_HORIZONTAL | wxBORDER_NONE, 1, 600000, 4000, "ID_SPINCTRL1");
    SpinCtrl1->SetValue("4000");
    SpinCtrl1->SetForegroundColour(wxColour(0, 0, 0));
    SpinCtrl1->SetToolTip(_("Backup delay in milliseconds. 1000ms = 1sec.\n- Lower values "
                            "produce immediate backup\n   at the cost of higher CPU "
                            "consumption.\n- Higher values use less CPU but the backup\n   will "
                            "be delayed.\n(200ms consumes approx. 0.2% on a quadcore CPU)"));
    StaticText4 = new wxStaticText(Panel1, ID_STATICTEXT4, _("Backup delay:"), wxPoint(24, 109),
                                   wxSize(108, 16), 0, "ID_STATICTEXT4");
    // The row under the grid has no gaps: the reload button ends at 244 + 24 = 268, Restore at 268
    // + 89 = 357, Delete at 357 + 88 = 445 and Delete All at 445 + 89 = 534, the grid's right
    // edge.
    Button3 = new wxButton(Panel1, ID_BUTTON3, _("Restore"), wxPoint(268, 144), wxSize(89, 24), 0,
                           wxDefaultValidator, "ID_BUTTON3");
    Button3->SetToolTip(_("Restore the selected backup save.\nSelect only one! If you select "
                          "more than one\nat once, only the first selected is restored!\nThe "
                          "existent save is renamed with the .bak\nextension and the old .bak "
                          "file is deleted!"));
    Button4 = new wxButton(Panel1, ID_BUTTON4, _("Delete"), wxPoint(357, 144), wxSize(88, 24), 0,
                           wxDefaultValidator, "ID_BUTTON4");
    Button4->SetToolTip(_("Select only one!\nIf you select more than one,\nonly the first "
                          "selected is deleted!"));
    Button5 = new wxButton(Panel1, ID_BUTTON5, _("Delete All"), wxPoint(445, 144), wxSize(89, 24),
                           0, wxDefaultValidator, "ID_BUTTON5");
    Button5->SetToolTip(_("Delete all backup saves.\nUse carefully, cannot be\nundone..."));
    // Both marks start as a cross because no folder has been accepted yet. This one belongs to the
    // install row: 191 is 187 + 4, which centres 16 pixels in the 24 pixel text box.
    StaticBitmap1 = new wxStaticBitmap(Panel1, ID_STATICBITMAP1, MarkBitmap(wxART_CROSS_MARK),
                                       wxPoint(16, 191), wxSize(16, 16), 0, "ID_STATICBITMAP1");
    StaticBitmap1->SetToolTip(
        _("This only verifies that the folder exists,\nbut not if it is the correct one..."));
    StaticBitmap2 = new wxStaticBitmap(Panel1, ID_STATICBITMAP2, MarkBitmap(wxART_CROSS_MARK),
                                       wxPoint(16, 231), wxSize(16, 16), 0, "ID_STATICBITMAP2");
    StaticBitmap2->SetToolTip(
        _("This only verifies that the folder exists,\nbut not if it is the correct one..."));
    BitmapButton3 = new wxBitmapButton(
        Panel1, ID_BITMAPBUTTON3, wxArtProvider::GetBitmap(wxART_LIST_VIEW, wxART_BUTTON),
        wxPoint(244, 144), wxSize(24, 24), wxBU_AUTODRAW | wxBORDER_NONE, wxDefaultValidator,
        "ID_BITMAPBUTTON3");
    BitmapButton3->SetToolTip(_("Reload list"));

    StartConfigTimer.SetOwner(this, ID_STARTCONFIGTIMER);
    // The one-shot tick is delivered by the event loop, so start-up configuration runs after the
    // constructor has returned. That is why the timer may start before its handler is bound
    // further down. Nothing in between may process pending events, such as a modal dialog, or the
    // tick could be lost.
    StartConfigTimer.Start(1, wxTIMER_ONE_SHOT);
    // This timer only gets its owner here and is not started.
    AutoBackupTimer.SetOwner(this, ID_AUTOBACKUPTIMER);
    Centre(wxBOTH);

    Bind(wxEVT_BUTTON, &BrimvaleFrame::OnUseLargeAddressClick, this, ID_BUTTON1);
    Bind(wxEVT_BUTTON, &BrimvaleFrame::OnRunButtonClick, this, ID_BUTTON2);
    // The crossed numbering applies here too: picker 1 reports the user folder and picker 2 the
    // install folder.
    Bind(wxEVT_DIRPICKER_CHANGED, &BrimvaleFrame::OnUserFolderChanged, this, ID_DIRPICKERCTRL1);
    Bind(wxEVT_DIRPICKER_CHANGED, &BrimvaleFrame::OnInstallFolderChanged, this, ID_DIRPICKERCTRL2);
    Bind(wxEVT_BUTTON, &BrimvaleFrame::OnQuitClick, this, ID_BITMAPBUTTON1);
    Bind(wxEVT_BUTTON, &BrimvaleFrame::OnAboutClick, this, ID_BITMAPBUTTON2);
    Bind(wxEVT_BUTTON, &BrimvaleFrame::OnRestoreBackupClick, this, ID_BUTTON3);
    Bind(wxEVT_BUTTON, &BrimvaleFrame::OnDeleteBackupClick, this, ID_BUTTON4);
    Bind(wxEVT_BUTTON, &BrimvaleFrame::OnDeleteAllBackupsClick, this, ID_BUTTON5);
    Bind(wxEVT_BUTTON, &BrimvaleFrame::OnReloadListClick, this, ID_BITMAPBUTTON3);
    Bind(wxEVT_TIMER, &BrimvaleFrame::OnStartConfigTrigger, this, ID_STARTCONFIGTIMER);
    Bind(wxEVT_TIMER, &BrimvaleFrame::OnAutoBackupTrigger, this, ID_AUTOBACKUPTIMER);
    // OnQuitClick calls Close(), so the quit button and a close request from the window manager
    // both end up in this handler.
    Bind(wxEVT_CLOSE_WINDOW, &BrimvaleFrame::OnClose, this);
    // Bound on the process object because it has no parent to pass the event to. wxProcess deletes
    // itself when its end event goes unhandled, so OnTerminate must not skip the event if the
    // object is to be used again.
    GameProcess->Bind(wxEVT_END_PROCESS, &BrimvaleFrame::OnTerminate, this);
}

BrimvaleFrame::~BrimvaleFrame() {
    // A normal run ends inside the close handler and never gets here. If the window is destroyed
    // all the same, the end of a game still running must not reach a window that is gone; the
    // process object stays handled (so the toolkit never deletes it while later launches made
    // with it may still end) and is left to the end of the process, as in a normal run.
    GameProcess->Unbind(wxEVT_END_PROCESS, &BrimvaleFrame::OnTerminate, this);
    // The lambda captures nothing, so it stays valid after the frame is gone, and because it does
    // not skip the event, the event counts as handled.
    GameProcess->Bind(wxEVT_END_PROCESS, [](wxProcessEvent&) {});
}

// Asks the picker and not the text box, which may still show its prompt.
wxString BrimvaleFrame::InstallFolder() const {
    return DirPickerCtrl2->GetPath();
}

// Reads picker 1, the one in the lower row; swapping it with the picker used in InstallFolder()
// would exchange the two folders for the callers.
wxString BrimvaleFrame::UserFolder() const {
    return DirPickerCtrl1->GetPath();
}
