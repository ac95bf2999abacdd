// The captionless window's own title bar, worked with the real mouse pointer: moving the window
// by its title, stay on top, Quit and About.
#include "tests/GuiFixture.h"

#include "core/platform/Resources.h"
#include "gui/AboutDialog.h"

#include <wx/animate.h>
#include <wx/bmpbuttn.h>
#include <wx/evtloop.h>
#include <wx/generic/animate.h>
#include <wx/mstream.h>
#include <wx/panel.h>
#include <wx/stattext.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <chrono>
#include <set>
#include <sstream>
#include <utility>

namespace {

// Answers the About box with OK after `check` has looked at it.
class ExpectAbout : public wxExpectModalBase<AboutDialog, ExpectAbout> {
public:
    explicit ExpectAbout(std::function<void(AboutDialog*)> check) : check_(std::move(check)) {}

protected:
    int OnInvoked(AboutDialog* dialog) const override {
        check_(dialog);
        return wxID_OK;
    }

private:
    std::function<void(AboutDialog*)> check_;
};

std::set<std::string> Lines(const std::string& text) {
    std::set<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.insert(line);
    return lines;
}

bool SameImage(const wxImage& a, const wxImage& b) {
    return a.GetSize() == b.GetSize() &&
           std::equal(a.GetData(), a.GetData() + a.GetWidth() * a.GetHeight() * 3, b.GetData());
}

// The first picture of the logo, decoded by the toolkit on its own.
wxImage FirstLogoFrame() {
    platform::ResourceBytes logo;
    if (!platform::LoadResource("logo", logo))
        return wxImage();
    wxMemoryInputStream stream(logo.data, logo.size);
    wxAnimation animation = wxGenericAnimationCtrl::CreateCompatibleAnimation();
    animation.Load(stream);
    return animation.GetFrame(0);
}

} // namespace

class TitleRow : public FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        MakeFrame();
        ASSERT_TRUE(PumpUntil([this] { return frame->IsShownOnScreen(); }))
            << "the window did not come on the screen";
        // (A moment for the display to give it its place.)
        Pump(100);
        origin = frame->GetPosition();
        WatchMouse(Panel());
    }
    void TearDown() override {
        // A failed drag must not leave the button down or the mouse held for the next test.
        if (wxGetMouseState().LeftIsDown()) {
            pointer.MouseUp();
            EXPECT_TRUE(PumpUntil([] { return !wxGetMouseState().LeftIsDown(); }));
        }
        if (frame && Title()->HasCapture())
            Title()->ReleaseMouse();
        FrameTest::TearDown();
    }

    // A spot on the title text and one on the bare panel beside it, on the screen.
    wxPoint OnTitle() const { return Title()->GetScreenPosition() + wxPoint(100, 15); }
    wxPoint OnPanel() const { return Panel()->ClientToScreen(wxPoint(5, 40)); }

    // Moves the pointer to `where` and waits until the window has handled the move there.
    void MoveTo(const wxPoint& where) {
        if (wxGetMousePosition() == where)
            return; // (a move to where the pointer is makes no motion)
        pointer.MouseMove(where);
        WaitForMotionAt(where);
    }
    void WaitForMotionAt(const wxPoint& where) {
        EXPECT_TRUE(PumpUntil([&] { return mouse.motionAt == where; }))
            << "the window had no motion to " << where.x << "," << where.y;
    }
    // Works the pointer's buttons with `act` and waits until the window has handled what
    // `count` counts (`what`).
    void Handled(const std::function<void()>& act, const int& count, const char* what) {
        const int before = count;
        act();
        EXPECT_TRUE(PumpUntil([&] { return count > before; })) << "the window had no " << what;
    }
    // Presses the left button at `from`, moves the pointer by each of `steps` in turn, checking
    // each time with `check`, and lets go.
    void Drag(const wxPoint& from, const std::vector<wxPoint>& steps,
              const std::function<void(const wxPoint&)>& check) {
        MoveTo(from);
        Handled([this] { pointer.MouseDown(); }, mouse.leftDowns, "press");
        for (const wxPoint& step : steps) {
            pointer.MouseMove(from + step);
            check(step);
        }
        Handled([this] { pointer.MouseUp(); }, mouse.leftUps, "release");
    }

    // The mouse events the panel and the controls on it have handled: the last motion (where it
    // went, on the screen) and the presses and releases.
    struct MouseSeen {
        wxPoint motionAt{-1, -1};
        int leftDowns = 0, leftUps = 0, rightUps = 0;
    } mouse;
    void OnMouse(wxMouseEvent& event) {
        event.Skip(); // the window's own handlers run too
        if (event.GetEventType() == wxEVT_MOTION)
            mouse.motionAt =
                static_cast<wxWindow*>(event.GetEventObject())->ClientToScreen(event.GetPosition());
        else if (event.GetEventType() == wxEVT_LEFT_DOWN)
            ++mouse.leftDowns;
        else if (event.GetEventType() == wxEVT_LEFT_UP)
            ++mouse.leftUps;
        else if (event.GetEventType() == wxEVT_RIGHT_UP)
            ++mouse.rightUps;
    }
    void WatchMouse(wxWindow* window) {
        for (const auto type : {wxEVT_MOTION, wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_RIGHT_UP})
            window->Bind(type, &TitleRow::OnMouse, this);
        for (wxWindow* child : window->GetChildren())
            WatchMouse(child);
    }

    wxUIActionSimulator pointer;
    wxPoint origin;
};

TEST_F(TitleRow, DraggingTheTitleMovesTheWindowUnderThePointer) {
    const wxPoint grabbed = OnTitle() - Title()->GetScreenPosition();
    // Small steps, then jumps far outside the window before it has caught up, in all directions.
    const std::vector<wxPoint> steps = {{5, 3},     {10, 6},      {15, 9},   {20, 12},
                                        {320, 212}, {-180, -150}, {-178, 0}, {0, 0}};
    Drag(OnTitle(), steps, [&](const wxPoint& step) {
        EXPECT_TRUE(Title()->HasCapture());
        EXPECT_TRUE(PumpUntil([&] { return frame->GetPosition() == origin + step; }))
            << "the window did not follow the pointer to " << step.x << "," << step.y;
        EXPECT_EQ(origin + step, frame->GetPosition()) << step.x << "," << step.y;
        EXPECT_EQ(grabbed, wxGetMousePosition() - Title()->GetScreenPosition())
            << step.x << "," << step.y;
    });
    EXPECT_TRUE(PumpUntil([this] { return !Title()->HasCapture(); }));

    // Once let go, the pointer moves alone (the window has handled the move).
    MoveTo(OnTitle() + wxPoint(40, 10));
    EXPECT_EQ(origin, frame->GetPosition());
}

TEST_F(TitleRow, DraggingAnywhereElseLeavesTheWindowInPlace) {
    // Before any drag by the title and after one: the panel around the title does not move it.
    for (const bool afterTitleDrag : {false, true}) {
        if (afterTitleDrag)
            Drag(OnTitle(), {{30, 30}, {0, 0}}, [this](const wxPoint& step) {
                EXPECT_TRUE(PumpUntil([&] { return frame->GetPosition() == origin + step; }))
                    << "the window did not follow the pointer to " << step.x << "," << step.y;
            });
        ASSERT_EQ(origin, frame->GetPosition());
        // Each move is checked once the window has handled it.
        const wxPoint from = OnPanel();
        Drag(from, {{10, 5}, {40, 30}, {200, 150}}, [&](const wxPoint& step) {
            WaitForMotionAt(from + step);
            EXPECT_EQ(origin, frame->GetPosition()) << step.x << "," << step.y;
        });
        EXPECT_EQ(origin, frame->GetPosition()) << afterTitleDrag;
        EXPECT_FALSE(Title()->HasCapture()) << afterTitleDrag;
    }
}

TEST_F(TitleRow, RightClickOnTheTitleTurnsStayOnTopOnAndOff) {
    ASSERT_EQ(TitleBar::NormalStyle, frame->GetWindowStyleFlag());
    struct Case {
        const char* where;
        bool onTitle;
        long style;
        bool onTop;
    };
    const Case cases[] = {
        {"title", true, TitleBar::OnTopStyle, true},
        {"panel", false, TitleBar::OnTopStyle, true},
        {"title again", true, TitleBar::NormalStyle, false},
        {"panel again", false, TitleBar::NormalStyle, false},
        {"title a third time", true, TitleBar::OnTopStyle, true},
    };
    for (const Case& c : cases) {
        MoveTo(c.onTitle ? OnTitle() : OnPanel());
        // Checked once the window has handled the click.
        Handled([this] { pointer.MouseClick(wxMOUSE_BTN_RIGHT); }, mouse.rightUps, "right-click");
        EXPECT_EQ(c.style, frame->GetWindowStyleFlag()) << c.where;
        EXPECT_EQ(c.onTop, StaysOnTop()) << c.where;
    }
}

TEST_F(TitleRow, QuitSavesTheSettingsAndEndsTheProgram) {
    ASSERT_FALSE(testing_files::Exists(SettingsFile()));
    MoveTo(OnTitle());
    pointer.MouseClick(wxMOUSE_BTN_RIGHT); // stay on top, to be kept
    ASSERT_TRUE(PumpUntil([this] { return StaysOnTop(); }))
        << "the right-click kept nothing on top";

    const wxRect quit = Find<wxBitmapButton>(BrimvaleFrame::ID_BITMAPBUTTON1)->GetScreenRect();
    MoveTo(quit.GetPosition() + quit.GetSize() / 2);
    pointer.MouseClick();
    EXPECT_TRUE(PumpUntil([this] { return !exitStatuses.empty(); }));
    EXPECT_EQ(std::vector<int>{0}, exitStatuses);
    const std::set<std::string> stored = Lines(testing_files::ReadFile(SettingsFile()));
    EXPECT_EQ(1u, stored.count("FirstRun=0"));
    EXPECT_EQ(1u, stored.count("StayOnTop=1"));
    EXPECT_TRUE(Errors().empty());
}

TEST_F(TitleRow, AboutOpensANewAboutBoxWithItsLogoPlayingAtEveryPress) {
    const wxImage firstFrame = FirstLogoFrame();
    ASSERT_TRUE(firstFrame.IsOk());
    int shown = 0;
    int destroyed = 0;
    for (int press = 1; press <= 2; ++press) {
        wxTEST_DIALOG(
            Click(BrimvaleFrame::ID_BITMAPBUTTON2), ExpectAbout([&](AboutDialog* about) {
                ++shown;
                // The box of the press before is gone: this one is new.
                EXPECT_EQ(press - 1, destroyed);
                about->Bind(wxEVT_DESTROY, [&destroyed, about](wxWindowDestroyEvent& event) {
                    if (event.GetEventObject() == about)
                        ++destroyed;
                    event.Skip();
                });
                // The test answers the box without showing it: shown here, the
                // logo plays, from its first picture, not the still one; it plays
                // only while the box is on the screen.
                EXPECT_FALSE(AboutLogo(about)->IsPlaying());
                about->Show();
                EXPECT_TRUE(PumpUntil([about] { return AboutLogo(about)->IsPlaying(); }));
                EXPECT_TRUE(
                    SameImage(firstFrame, AboutLogo(about)->GetBackingStore().ConvertToImage()));
                about->Hide();
                EXPECT_FALSE(AboutLogo(about)->IsPlaying());
            }));
        EXPECT_EQ(press, shown);
        EXPECT_EQ(press, destroyed);
    }
    EXPECT_TRUE(Errors().empty());
}

TEST_F(TitleRow, SavesAreBackedUpWhileTheAboutBoxIsUp) {
    testing_files::MakeDirs(UserFolder() + "/Backups");
    testing_files::MakeDirs(InstallFolder());
    testing_files::WriteScript(InstallFolder() + "/gta_sa.exe", "#!/bin/sh\nexec sleep 100\n");
    PickUserFolder(UserFolder());
    PickInstallFolder(InstallFolder());
    AutoBackupBox()->SetValue(true);
    BackupDelayInput()->SetValue(50);
    Click(BrimvaleFrame::ID_BUTTON2);
    ASSERT_TRUE(frame->IsAutoBackupRunning());
    // The test program answers every modal dialog without showing it, so the box is shown here
    // the way a modal one is, with an event loop of its own, which ends once the backup is there
    // (or the wait's limit has passed).
    const wxString backups = UserFolder() + "/Backups";
    auto backedUp = [&backups] {
        for (const std::string& name : testing_files::Entries(backups)) {
            if (testing_files::ReadFile(backups + "/" + name + "/GTASAsf4.b") == "saved meanwhile")
                return true;
        }
        return false;
    };
    bool backedUpWhileUp = false;
    size_t backupsWhileUp = 0;
    wxTEST_DIALOG(Click(BrimvaleFrame::ID_BITMAPBUTTON2), ExpectAbout([&](AboutDialog* about) {
                      about->Show();
                      testing_files::WriteFile(UserFolder() + "/GTASAsf4.b", "saved meanwhile");
                      const auto end = std::chrono::steady_clock::now() +
                                       std::chrono::milliseconds(testing_events::WaitMs);
                      wxGUIEventLoop loop;
                      wxTimer look;
                      look.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
                          backedUpWhileUp = backedUp();
                          if (backedUpWhileUp || std::chrono::steady_clock::now() >= end)
                              loop.Exit();
                      });
                      look.Start(20);
                      loop.Run();
                      look.Stop();
                      backupsWhileUp = testing_files::Entries(backups).size();
                      about->Hide();
                  }));
    EXPECT_TRUE(backedUpWhileUp) << "no backup of the save was made while the About box was up";
    EXPECT_EQ(1u, backupsWhileUp);
    EXPECT_TRUE(Errors().empty());
}
