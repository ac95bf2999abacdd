// Recognising gta_sa.exe at start-up and the LargeAddress button, on executables made by the test.
#include "tests/FakeExe.h"
#include "tests/GuiFixture.h"

#include <wx/button.h>

using testing_files::ExeWithSum;
using testing_files::ReadFile;
using testing_files::WriteFile;

// Drives the main window's LargeAddress button against small made-up executables and checks both
// what the window says and what ends up on disk. The usual path is to write gta_sa.exe into the
// install folder, run the start-up step so that the file is recognised and the button set, then
// press the button and read the file back. The file must be written before Identify(), since its
// sum and flag byte decide the label and whether the button is enabled. Tests that loop over cases
// build a new window for each one.
class LargeAddress : public FrameTest {
protected:
    // The settings are written before the window is made, so that they are already in place when
    // it starts.
    void SetUp() override {
        FrameTest::SetUp();
        testing_files::MakeDirs(InstallFolder());
        WriteSettings("FirstRun=0\n");
        MakeFrame();
        PickInstallFolder(InstallFolder());
    }
    // The start-up step, which recognises the executable in the install folder.
    void Identify() { RunStartConfig(); }
    bool FlagShownSet() const { return Label() == "Remove LargeAddress"; }
    wxString Exe() const { return InstallFolder() + "/gta_sa.exe"; }
    // at() throws if the file is too short to have this byte, so a truncated file fails the test
    // instead of giving a stray value.
    unsigned char FlagByte() const { return static_cast<unsigned char>(ReadFile(Exe()).at(0x96)); }
    void Press() { Click(BrimvaleFrame::ID_BUTTON1); }
    wxString Label() const { return LargeAddressButton()->GetLabel(); }
};

TEST_F(LargeAddress, KnownBuildsAreNamedAndOfferTheToggle) {
    struct Case {
        uint32_t sum;
        unsigned char flag;
        const char* tooltip;
        const char* label;
        bool set;
    };
    // In each pair of sums the second is 0x200000 higher, for example 0x06407136 + 0x200000 =
    // 0x06607136. That is what the flag's 0x20 (0x0F + 0x20 = 0x2F) weighs as the third byte of
    // the little-endian 32-bit word at 0x94.
    const Case cases[] = {
        {0x06407136u, 0x0F, "Launch GTASA USA v1.0", "(Beta!) Use LargeAddress", false},
        {0x06607136u, 0x2F, "Launch GTASA USA v1.0", "Remove LargeAddress", true},
        {0x73EED32Fu, 0x0F, "Launch GTASA EUR v1.0", "(Beta!) Use LargeAddress", false},
        {0x740ED32Fu, 0x2F, "Launch GTASA EUR v1.0", "Remove LargeAddress", true},
    };
    for (const Case& c : cases) {
        // SetUp or the previous case left a window; a new one keeps its tooltip and label out of
        // this case.
        delete frame;
        MakeFrame();
        PickInstallFolder(InstallFolder());
        WriteFile(Exe(), ExeWithSum(c.sum, c.flag, 3));
        Identify();
        EXPECT_EQ(c.tooltip, RunButton()->GetToolTipText()) << c.tooltip;
        EXPECT_EQ(c.label, Label());
        EXPECT_TRUE(LargeAddressButton()->IsEnabled());
        EXPECT_TRUE(Errors().empty());
    }
}

TEST_F(LargeAddress, UnknownFilesAreRefusedAndKeepTheButtonDisabled) {
    struct Case {
        const char* what;
        std::string bytes;
        std::vector<wxString> errors;
    };
    const std::vector<wxString> unknown = {
        "Unknown gta_sa.exe file, can't use LargeAddress on it!"};
    // The second case is 0x73EED32F - 0x200000 = 0x73CED32F: a sum that is off by just the flag's
    // weight must not pass for the European build.
    const Case cases[] = {
        {"another build", ExeWithSum(0x12345678u, 0x0F, 2), unknown},
        {"European sum less the flag", ExeWithSum(0x73CED32Fu, 0x0F, 2), unknown},
        {"empty file", "", unknown},
        // Recognised, but neither flag value: silently left alone.
        {"odd flag byte", ExeWithSum(0x06407136u, 0x07, 2), {}},
    };
    for (const Case& c : cases) {
        delete frame;
        MakeFrame();
        PickInstallFolder(InstallFolder());
        // The whole list is compared below, so messages from earlier steps must go first.
        Errors().clear();
        WriteFile(Exe(), c.bytes);
        Identify();
        EXPECT_EQ(c.errors, Errors()) << c.what;
        EXPECT_EQ("Incompatible file!", Label()) << c.what;
        EXPECT_FALSE(LargeAddressButton()->IsEnabled()) << c.what;
    }
}

TEST_F(LargeAddress, PressesToggleTheOneFlagByte) {
    const std::string original = ExeWithSum(0x06407136u, 0x0F, 3);
    WriteFile(Exe(), original);
    Identify();
    Press();
    EXPECT_EQ(0x2F, FlagByte());
    EXPECT_EQ("Remove LargeAddress", Label());
    // Comparing the whole file, not just the flag, shows that no other byte and not the length
    // changed.
    std::string expected = original;
    expected[0x96] = 0x2F;
    EXPECT_EQ(expected, ReadFile(Exe()));
    Press();
    EXPECT_EQ(original, ReadFile(Exe()));
    // After a press the label comes back without the "(Beta!)" that identification gives it.
    EXPECT_EQ("Use LargeAddress", Label());
    EXPECT_TRUE(Errors().empty());
}

TEST_F(LargeAddress, RefusedWriteChangesNothing) {
    const std::pair<unsigned char, const char*> cases[] = {{0x0F, "Use LargeAddress failed!"},
                                                           {0x2F, "Remove LargeAddress failed!"}};
    for (const auto& c : cases) {
        delete frame;
        MakeFrame();
        PickInstallFolder(InstallFolder());
        // The same sum goes with both flag values, so the expected "Use" or "Remove" message has
        // to follow from the flag byte.
        const std::string original = ExeWithSum(0x73EED32Fu, c.first, 2);
        WriteFile(Exe(), original);
        Identify();
        // Taken after identification, because the label differs between the two cases and must
        // survive the failed press.
        const wxString label = Label();
        ASSERT_ROOT_STEP(testing_files::SetImmutable(Exe()),
                         "making a file or folder unchangeable (chattr +i)");
        Errors().clear();
        Press();
        // Undone before the assertions: a failed ASSERT leaves the test at once, and a file still
        // immutable could be neither rewritten nor deleted.
        testing_files::SetImmutable(Exe(), false);
        ASSERT_FALSE(Errors().empty());
        // The brackets join "\n" to a wxString first; two plain C strings cannot be added.
        EXPECT_EQ(c.second + ("\n" + wxSysErrorMsgStr(EPERM)), Errors().back());
        EXPECT_EQ(original, ReadFile(Exe()));
        EXPECT_EQ(label, Label());
    }
}

TEST_F(LargeAddress, AnotherInstallFolderIsIdentifiedBeforeAnythingIsWritten) {
    WriteFile(Exe(), ExeWithSum(0x06407136u, 0x0F, 2));
    Identify();
    ASSERT_TRUE(LargeAddressButton()->IsEnabled());

    // The player picks another folder whose gta_sa.exe is no known build: it is left alone.
    const wxString other = Root() / "other";
    testing_files::MakeDirs(other);
    const std::string unknown = ExeWithSum(0x11111111u, 0x0F, 2);
    WriteFile(other + "/gta_sa.exe", unknown);
    // Identify() is not run after this, so the press itself has to examine the new folder's file.
    PickInstallFolder(other);
    Press();
    EXPECT_EQ(unknown, ReadFile(other + "/gta_sa.exe"));
    EXPECT_EQ(std::vector<wxString>{"Unknown gta_sa.exe file, can't use LargeAddress on it!"},
              Errors());
    EXPECT_FALSE(LargeAddressButton()->IsEnabled());

    // A known build there is identified, then toggled.
    WriteFile(other + "/gta_sa.exe", ExeWithSum(0x740ED32Fu, 0x2F, 2));
    // The refusal disabled the button; identifying the known build in the first folder enables it
    // again before the switch back.
    PickInstallFolder(InstallFolder());
    Identify();
    PickInstallFolder(other);
    Errors().clear();
    Press();
    EXPECT_EQ(0x0F, static_cast<unsigned char>(ReadFile(other + "/gta_sa.exe").at(0x96)));
    EXPECT_EQ("Use LargeAddress", Label());
    EXPECT_TRUE(Errors().empty());
}

TEST_F(LargeAddress, PressWithoutAnInstallFolderOnlySaysSo) {
    // Nothing creates this folder, and picking it replaces the valid one from SetUp.
    PickInstallFolder(Root() / "missing");
    Press();
    EXPECT_EQ(std::vector<wxString>{"Set the GTA Install Dir first!"}, Errors());
}

TEST_F(LargeAddress, ReplacedOrRunningExecutableIsNotWritten) {
    WriteFile(Exe(), ExeWithSum(0x06407136u, 0x0F, 2));
    Identify();
    ASSERT_TRUE(LargeAddressButton()->IsEnabled());

    // Replaced since start-up by a file that is no known build: identified again and refused.
    const std::string other = ExeWithSum(0x22222222u, 0x0F, 2);
    WriteFile(Exe(), other);
    Press();
    EXPECT_EQ(other, ReadFile(Exe()));
    EXPECT_EQ(std::vector<wxString>{"Unknown gta_sa.exe file, can't use LargeAddress on it!"},
              Errors());
    EXPECT_FALSE(LargeAddressButton()->IsEnabled());

    // A known build, but the game started from it is running (through a stand-in for Wine that
    // stays up): nothing is written under it.
    const std::string known = ExeWithSum(0x06407136u, 0x0F, 2);
    WriteFile(Exe(), known);
    // Enables the button again after the refusal above, so that the running game is the only
    // reason left to refuse.
    Identify();
    Errors().clear();
    // With exec, sleep takes over the shell's process, so the process started is the one that
    // stays up.
    testing_files::WriteScript(StandIns() + "/wine", "#!/bin/sh\nexec sleep 100\n");
    PriorityInput()->SetValue(50); // normal: no raise to be refused without root
    Click(BrimvaleFrame::ID_BUTTON2);
    // Without a running game the press below would be an ordinary toggle, so the test stops here
    // if the start failed.
    ASSERT_TRUE(frame->IsGameRunning());
    Press();
    EXPECT_EQ(known, ReadFile(Exe()));
    EXPECT_EQ(std::vector<wxString>{"Use LargeAddress failed!\nThe game is running: its "
                                    "executable is not changed under it."},
              Errors());
}
