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
        PumpUntil([this] { return frame->IsShownOnScreen(); });
        Pump(100);
        origin = frame->GetPosition();
    }
    void TearDown() override {
        // A failed drag must not leave the button down or the mouse held for the next test.
        if (wxGetMouseState().LeftIsDown()) {
            pointer.MouseUp();
            Pump(100);
        }
        if (frame && Title()->HasCapture())
            Title()->ReleaseMouse();
        FrameTest::TearDown();
    }

    // A spot on the title text and one on the bare panel beside it, on the screen.
    wxPoint OnTitle() const { return Title()->GetScreenPosition() + wxPoint(100, 15); }
    wxPoint OnPanel() const { return Panel()->ClientToScreen(wxPoint(5, 40)); }

    void MoveTo(const wxPoint& where) {
        pointer.MouseMove(where);
        PumpUntil([&] { return wxGetMousePosition() == where; });
        Pump(20);
    }
    // Presses the left button at `from`, moves the pointer by each of `steps` in turn, checking
    // each time with `check`, and lets go.
    void Drag(const wxPoint& from, const std::vector<wxPoint>& steps,
              const std::function<void(const wxPoint&)>& check) {
        MoveTo(from);
        pointer.MouseDown();
        Pump(50);
        for (const wxPoint& step : steps) {
            pointer.MouseMove(from + step);
            check(step);
        }
        pointer.MouseUp();
        Pump(50);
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
        PumpUntil([&] { return frame->GetPosition() == origin + step; });
        EXPECT_EQ(origin + step, frame->GetPosition()) << step.x << "," << step.y;
        EXPECT_EQ(grabbed, wxGetMousePosition() - Title()->GetScreenPosition())
            << step.x << "," << step.y;
    });
    EXPECT_TRUE(PumpUntil([this] { return !Title()->HasCapture(); }));

    // Once let go, the pointer moves alone.
    MoveTo(OnTitle() + wxPoint(40, 10));
    Pump(100);
    EXPECT_EQ(origin, frame->GetPosition());
}

TEST_F(TitleRow, DraggingAnywhereElseLeavesTheWindowInPlace) {
    // Before any drag by the title and after one: the panel around the title does not move it.
    for (const bool afterTitleDrag : {false, true}) {
        if (afterTitleDrag)
            Drag(OnTitle(), {{30, 30}, {0, 0}}, [this](const wxPoint& step) {
                PumpUntil([&] { return frame->GetPosition() == origin + step; });
            });
        ASSERT_EQ(origin, frame->GetPosition());
        Drag(OnPanel(), {{10, 5}, {40, 30}, {200, 150}}, [this](const wxPoint&) { Pump(100); });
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
        pointer.MouseClick(wxMOUSE_BTN_RIGHT);
        PumpUntil([&] { return frame->GetWindowStyleFlag() == c.style; });
        Pump(100);
        EXPECT_EQ(c.style, frame->GetWindowStyleFlag()) << c.where;
        EXPECT_EQ(c.onTop, StaysOnTop()) << c.where;
    }
}

TEST_F(TitleRow, QuitSavesTheSettingsAndEndsTheProgram) {
    ASSERT_FALSE(testing_files::Exists(SettingsFile()));
    MoveTo(OnTitle());
    pointer.MouseClick(wxMOUSE_BTN_RIGHT); // stay on top, to be kept
    PumpUntil([this] { return StaysOnTop(); });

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
    // the way a modal one is, with an event loop of its own that a one-shot timer ends.
    size_t backupsWhileUp = 0;
    wxTEST_DIALOG(Click(BrimvaleFrame::ID_BITMAPBUTTON2), ExpectAbout([&](AboutDialog* about) {
                      about->Show();
                      testing_files::WriteFile(UserFolder() + "/GTASAsf4.b", "saved meanwhile");
                      wxGUIEventLoop loop;
                      wxTimer end;
                      end.Bind(wxEVT_TIMER, [&loop](wxTimerEvent&) { loop.Exit(); });
                      end.StartOnce(600);
                      loop.Run();
                      about->Hide();
                      backupsWhileUp = testing_files::Entries(UserFolder() + "/Backups").size();
                  }));
    EXPECT_EQ(1u, backupsWhileUp);
    EXPECT_TRUE(Errors().empty());
}
