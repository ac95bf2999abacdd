// The "Delete CLEO saves" box: the CLEO save folder goes at a press of Run, only inside an
// install folder that is one, and what cannot go is told.
#include "tests/GuiFixture.h"

#include "gui/CleoSaves.h"

#include <wx/checkbox.h>

using testing_files::Exists;

class CleoSavesTest : public FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        testing_files::MakeDirs(InstallFolder());
        testing_files::WriteScript(InstallFolder() + "/gta_sa.exe",
                                   "#!/bin/sh\nwhile true; do sleep 1; done\n");
        MakeFrame();
        PickInstallFolder(InstallFolder());
    }
    wxString CleoSaves() const { return InstallFolder() + "/cleo/cleo_saves"; }
    bool GameRuns() {
        return PumpUntil([this] { return frame->IsGameRunning(); });
    }
    bool Kill() {
        Click(BrimvaleFrame::ID_BUTTON2);
        return PumpUntil([this] { return !frame->IsGameRunning(); });
    }
};

// Only an install folder that is there has a CLEO save folder: an empty one is no folder (the
// root's `/cleo/cleo_saves` is nobody's), nor is a missing one or a file.
TEST_F(CleoSavesTest, OnlyAnInstallFolderThatIsOneHasACleoSaveFolder) {
    testing_files::WriteFile(Root() / "a file", "x");
    const std::pair<wxString, wxString> cases[] = {
        {"", ""},
        {Root() / "gone", ""},
        {Root() / "a file", ""},
        {InstallFolder(), InstallFolder() + "/cleo/cleo_saves"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.second, CleoSavesFolder(c.first)) << c.first;
}

// A folder that will not go is told with why, and the press goes on: the game starts, and the
// kill ends it.
TEST_F(CleoSavesTest, WhatCannotBeRemovedIsToldAndThePressGoesOn) {
    testing_files::MakeDirs(CleoSaves());
    const wxString locked = CleoSaves() + "/cs1.sav";
    testing_files::WriteFile(locked, "x");
    ASSERT_ROOT_STEP(testing_files::SetImmutable(locked), "making the CLEO folder unchangeable");
    struct Unlock {
        wxString path;
        ~Unlock() { testing_files::SetImmutable(path, false); }
    } unlock{locked};
    DeleteCleoSavesBox()->SetValue(true);

    Click(BrimvaleFrame::ID_BUTTON2);
    ASSERT_EQ(1u, Errors().size());
    const wxString told = Errors()[0];
    EXPECT_TRUE(told.StartsWith("Can't delete the CLEO saves!\n")) << told;
    EXPECT_GT(told.AfterFirst('\n').length(), 0u) << "no reason given";
    EXPECT_TRUE(Exists(locked));
    EXPECT_TRUE(GameRuns());

    Errors().clear();
    ASSERT_TRUE(Kill());
    // The kill's press tried again, and said so again.
    ASSERT_FALSE(Errors().empty());
    EXPECT_TRUE(Errors()[0].StartsWith("Can't delete the CLEO saves!\n")) << Errors()[0];
}
