/*
 * Checks, against real folders, symbolic links and registry text in temporary directories, how a
 * Wine prefix is recognised, how its Windows paths turn into Linux paths and how its Documents
 * folders are found. The fixture builds a new prefix for each test, with system.reg but no
 * user.reg, so a test that needs registry values writes that file itself. Expected paths are put
 * together from the same temporary folders the links point to. An empty string or an empty list is
 * the answer for input that leads nowhere.
 */
#include "core/game/WinePrefix.h"
#include "tests/TestFiles.h"

#include <gtest/gtest.h>

#include <unistd.h>

using testing_files::MakeDirs;
using testing_files::Native;
using testing_files::TempDir;
using testing_files::WriteFile;

namespace {

// Returns void because ASSERT_EQ leaves the function with a plain return. A failure ends only this
// helper: the caller goes on, with the failure recorded. symlink does not look at the target, so a
// link may lead to a path that does not exist.
void Link(const wxString& target, const wxString& at) {
    ASSERT_EQ(0, ::symlink(Native(target).c_str(), Native(at).c_str())) << at;
}

// Four backslashes here are two in the file, where the registry text escapes each one. The
// "Personal" in this section is a decoy: a search that ignored sections would answer with it.
const char RegistryHead[] = "WINE REGISTRY Version 2\n"
                            ";; All keys relative to \\\\User\\\\S-1-5-21-0-0-0-1000\n"
                            "\n"
                            "#arch=win64\n"
                            "\n"
                            "[Control Panel\\\\Desktop] 1700000000\n"
                            "#time=1da0c1e2b3f4a5c\n"
                            "\"Personal\"=\"C:\\\\wrong\\\\section\"\n"
                            "\n";

// Ends inside the section with no value yet, so whatever a test appends next belongs to Shell
// Folders.
const char ShellFolders[] =
    "[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Explorer\\\\Shell Folders] 1700000000\n"
    "#time=1da0c1e2b3f4a5c\n";

// A second decoy, whose section name differs from the wanted one by one word. Its "Personal" is of
// type str(2) and holds an unexpanded variable.
const char UserShellFolders[] = "[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Explorer"
                                "\\\\User Shell Folders] 1700000000\n"
                                "#time=1da0c1e2b3f4a5c\n"
                                "\"Personal\"=str(2):\"%USERPROFILE%\\\\Documents\"\n"
                                "\"Desktop\"=\"C:\\\\wrong\\\\section\"\n";

} // namespace

// A prefix as Wine makes it: drive_c, the registry, and dosdevices with c: as a relative link,
// d: as an absolute link to a folder outside and z: to the root.
class WinePrefix : public testing::Test {
protected:
    WinePrefix() {
        MakeDirs(prefix / "drive_c/users/steamuser");
        MakeDirs(prefix / "dosdevices");
        MakeDirs(elsewhere / "Games");
        // The relative target counts from dosdevices, the folder that holds the link, so it leads
        // to the prefix's own drive_c.
        Link("../drive_c", prefix / "dosdevices/c:");
        Link(elsewhere.path(), prefix / "dosdevices/d:");
        Link("/", prefix / "dosdevices/z:");
        // One registry file is enough for IsPrefix, and leaving out user.reg lets a test start
        // without a personal folder.
        WriteFile(prefix / "system.reg", "WINE REGISTRY Version 2\n");
    }

    // The division binds before the plus, so `rest` is appended to the finished drive_c path.
    wxString DriveC(const wxString& rest) const { return prefix / "drive_c/" + rest; }

    TempDir prefix;
    TempDir elsewhere;
};

TEST_F(WinePrefix, IsPrefixNeedsDriveCAndARegistryFile) {
    EXPECT_TRUE(wineprefix::IsPrefix(prefix.path()));
    EXPECT_FALSE(wineprefix::IsPrefix(prefix / "missing"));

    struct Case {
        bool driveC, systemReg, userReg, prefix;
    };
    // drive_c is required, and either registry file will do: true, false, true is a prefix, while
    // false, true, true is not.
    const Case cases[] = {
        {true, true, false, true},   {true, false, true, true},  {true, true, true, true},
        {true, false, false, false}, {false, true, true, false},
    };
    for (const Case& c : cases) {
        TempDir folder;
        if (c.driveC)
            MakeDirs(folder / "drive_c");
        if (c.systemReg)
            WriteFile(folder / "system.reg", "WINE REGISTRY Version 2\n");
        if (c.userReg)
            WriteFile(folder / "user.reg", "WINE REGISTRY Version 2\n");
        EXPECT_EQ(c.prefix, wineprefix::IsPrefix(folder.path()))
            << c.driveC << c.systemReg << c.userReg;
    }

    // Here both names exist, but drive_c is a plain file, so a mere check for existence would
    // wrongly accept the folder.
    TempDir fileNotFolder;
    WriteFile(fileNotFolder / "drive_c", "");
    WriteFile(fileNotFolder / "user.reg", "");
    EXPECT_FALSE(wineprefix::IsPrefix(fileNotFolder.path()));
}

TEST_F(WinePrefix, ToLinuxPathFollowsTheDriveLinks) {
    Link("/nonexistent/drive", prefix / "dosdevices/E:");
    // An empty result means the path was refused. In C:\a\..\..\b\.\c the first ".." cancels a,
    // the second stops at the drive's root and "." drops out, which leaves b/c. A bare "Z:" counts
    // as the root, but "C:x", with no separator after the colon, is refused.
    const std::pair<wxString, wxString> cases[] = {
        {"C:\\x", DriveC("x")},
        {"c:\\users\\steamuser", DriveC("users/steamuser")},
        {"C:/mixed\\separators/x", DriveC("mixed/separators/x")},
        {"C:\\\\double\\\\x\\", DriveC("double/x")},
        {"C:\\a\\..\\..\\b\\.\\c", DriveC("b/c")},
        {"C:\\", prefix / "drive_c"},
        {"d:/x", elsewhere / "x"},
        {"D:\\Games\\Not There\\gta_sa.exe", elsewhere / "Games/Not There/gta_sa.exe"},
        {"Z:\\tmp", "/tmp"},
        {"z:\\", "/"},
        {"Z:", "/"},
        {"e:\\x", "/nonexistent/drive/x"}, // upper-case entry; the target need not exist
        {"Q:\\x", ""},
        {"relative\\path", ""},
        {"", ""},
        {"C", ""},
        {"C:x", ""},
        {"\\\\server\\share\\x", ""},
        {"1:\\x", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.second, wineprefix::ToLinuxPath(prefix.path(), c.first)) << c.first;
        // A slash at the end of the prefix must not change the answer, not even by doubling a
        // separator.
        EXPECT_EQ(c.second, wineprefix::ToLinuxPath(prefix.path() + "/", c.first)) << c.first;
    }
}

TEST_F(WinePrefix, ToLinuxPathTakesNamesInTheCaseTheyExist) {
    MakeDirs(DriveC("users/steamuser/Documents"));
    MakeDirs(elsewhere / "Games/Mods");
    // Mods and MODS can stand side by side only on a file system that tells case apart.
    MakeDirs(elsewhere / "Games/MODS");
    // Each name is looked up in the folder reached so far: Users becomes users and STEAMUSER
    // becomes steamuser, while a name not found there stays as written. Games exists at the top of
    // drive D but not below Missing, so "games" keeps its lower case.
    const std::pair<wxString, wxString> cases[] = {
        {"C:\\Users\\STEAMUSER\\documents\\GTA San Andreas User Files",
         DriveC("users/steamuser/Documents/GTA San Andreas User Files")},
        {"D:\\GAMES\\MODS", elsewhere / "Games/MODS"}, // the exact name first
        {"D:\\games\\mods", elsewhere / "Games/mods"}, // two candidates: kept as written
        {"D:\\Missing\\games", elsewhere / "Missing/games"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.second, wineprefix::ToLinuxPath(prefix.path(), c.first)) << c.first;
}

TEST_F(WinePrefix, ToLinuxPathGoesUpFromWhereALinkLeadsAndKeepsOtherLinks) {
    // A second prefix whose dosdevices is a link into the first: "../drive_c" from there is the
    // first prefix's drive_c, not the second's.
    TempDir second;
    // The second prefix needs a drive_c of its own. Cancelling ".." in the text of the path would
    // lead there, and the wrong answer would look plausible.
    MakeDirs(second / "drive_c");
    Link(prefix / "dosdevices", second / "dosdevices");
    EXPECT_EQ(DriveC("x"), wineprefix::ToLinuxPath(second.path(), "C:\\x"));

    // A link inside the path stays as it is; the caller resolves it.
    Link(elsewhere.path(), DriveC("linked"));
    EXPECT_EQ(DriveC("linked/Games"), wineprefix::ToLinuxPath(prefix.path(), "C:\\linked\\Games"));
}

TEST_F(WinePrefix, PersonalFolderComesFromTheShellFoldersSection) {
    const std::string head = RegistryHead;
    const std::string shell = ShellFolders;
    const std::string userShell = UserShellFolders;
    const std::string appData = "\"AppData\"=\"C:\\\\users\\\\steamuser\\\\AppData\\\\Roaming\"\n";
    const std::string onC = "\"Personal\"=\"C:\\\\users\\\\steamuser\\\\Documents\"\n";
    // Another section follows with a usable "Personal", so the search has to stop at the next
    // section header.
    const std::string later = "\n[Software\\\\Wine] 1700000000\n" + onC;
    std::string crlf = head + shell + appData + onC;
    // After the insertion the newline sits at `at` + 1, so the search resumes at `at` + 2.
    // Starting any earlier would find the same newline again and never end.
    for (size_t at = crlf.find('\n'); at != std::string::npos; at = crlf.find('\n', at + 2))
        crlf.insert(at, "\r");

    struct Case {
        const char* what;
        std::string userReg;
        wxString personal;
    };
    // Section and value names match in any case, but the section name must match as a whole. The
    // escaped \x00f6 is one character, and \xd83d\xde00 is a surrogate pair that joins into the
    // single character U+1F600. Documents is not on disk here, so PersonalFolder names a folder
    // without asking whether it exists.
    const Case cases[] = {
        {"on C:", head + shell + appData + onC, DriveC("users/steamuser/Documents")},
        {"on D:", head + shell + "\"Personal\"=\"D:\\\\Docs\"\n", elsewhere / "Docs"},
        {"no section", head + userShell, ""},
        {"section without it", head + shell + appData + later, ""},
        {"CRLF", crlf, DriveC("users/steamuser/Documents")},
        {"lower case",
         head + "[software\\\\microsoft\\\\windows\\\\currentversion\\\\explorer\\\\shell folders] "
                "1700000000\n\"personal\"=\"c:\\\\users\\\\steamuser\\\\Documents\"\n",
         DriveC("users/steamuser/Documents")},
        {"other sections around", head + userShell + shell + onC + userShell,
         DriveC("users/steamuser/Documents")},
        {"a longer section name",
         head +
             "[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion"
             "\\\\Explorer\\\\Shell Folders\\\\Extra] 1\n" +
             onC,
         ""},
        {"unknown drive", head + shell + "\"Personal\"=\"Q:\\\\Docs\"\n", ""},
        {"not a plain string", head + shell + "\"Personal\"=str(2):\"C:\\\\Docs\"\n", ""},
        {"unterminated", head + shell + "\"Personal\"=\"C:\\\\Docs\n", ""},
        {"escaped characters",
         head + shell + "\"Personal\"=\"C:\\\\users\\\\J\\x00f6rg \\xd83d\\xde00\\\\Documents\"\n",
         DriveC(wxString::FromUTF8("users/J\xC3\xB6rg \xF0\x9F\x98\x80/Documents"))},
        {"no registry", "", ""},
    };
    for (const Case& c : cases) {
        // Every case writes the same user.reg, so the last one tests an empty file. The next test
        // covers a missing one.
        WriteFile(prefix / "user.reg", c.userReg);
        EXPECT_EQ(c.personal, wineprefix::PersonalFolder(prefix.path())) << c.what;
    }
}

TEST_F(WinePrefix, PersonalFolderRefusesMissingAndOversizedFiles) {
    EXPECT_EQ("", wineprefix::PersonalFolder(prefix.path()));

    const std::string userReg = std::string(RegistryHead) + ShellFolders +
                                "\"Personal\"=\"C:\\\\users\\\\steamuser\\\\Documents\"\n";
    const off_t limit = 64L * 1024 * 1024;
    WriteFile(prefix / "user.reg", userReg);
    // Growing the file pads it with zero bytes after the text, so the value stays readable at the
    // start. A size of exactly 67,108,864 bytes is still read, and one byte more is refused.
    ASSERT_EQ(0, ::truncate(Native(prefix / "user.reg").c_str(), limit));
    EXPECT_EQ(DriveC("users/steamuser/Documents"), wineprefix::PersonalFolder(prefix.path()));
    ASSERT_EQ(0, ::truncate(Native(prefix / "user.reg").c_str(), limit + 1));
    EXPECT_EQ("", wineprefix::PersonalFolder(prefix.path()));

    ASSERT_EQ(0, ::unlink(Native(prefix / "user.reg").c_str()));
    // The name is now taken by a folder, which has to give no answer, like a missing file.
    MakeDirs(prefix / "user.reg");
    EXPECT_EQ("", wineprefix::PersonalFolder(prefix.path()));
}

TEST_F(WinePrefix, DocumentsFoldersFallBackToTheUsersInOrder) {
    EXPECT_TRUE(wineprefix::DocumentsFolders(prefix.path(), "alice").empty());

    // steamuser has only the second of the two folder names, so a missing Documents must not hide
    // My Documents.
    MakeDirs(DriveC("users/steamuser/My Documents"));
    MakeDirs(DriveC("users/alice/Documents"));
    MakeDirs(DriveC("users/alice/My Documents"));
    // Public has a Documents folder too, yet it is left out of the expected lists.
    MakeDirs(DriveC("users/Public/Documents"));
    MakeDirs(DriveC("users/bob/Documents"));
    // Made after bob but expected before him, so the order comes from the names and not from
    // creation.
    MakeDirs(DriveC("users/aaron/Documents"));
    // carol has neither folder and dave is a file: both are passed over.
    MakeDirs(DriveC("users/carol"));
    WriteFile(DriveC("users/dave"), "");
    const std::vector<wxString> expected = {
        DriveC("users/steamuser/My Documents"), DriveC("users/alice/Documents"),
        DriveC("users/alice/My Documents"),     DriveC("users/aaron/Documents"),
        DriveC("users/bob/Documents"),
    };
    EXPECT_EQ(expected, wineprefix::DocumentsFolders(prefix.path(), "alice"));

    // Without a login name given, alice is one of the others, in name order.
    const std::vector<wxString> withoutName = {
        DriveC("users/steamuser/My Documents"), DriveC("users/aaron/Documents"),
        DriveC("users/alice/Documents"),        DriveC("users/alice/My Documents"),
        DriveC("users/bob/Documents"),
    };
    EXPECT_EQ(withoutName, wineprefix::DocumentsFolders(prefix.path(), ""));
    // steamuser already comes first, so giving that name as the login must not list the folder
    // twice.
    EXPECT_EQ(withoutName, wineprefix::DocumentsFolders(prefix.path(), "steamuser"));
    // Appended to drive_c/users, this name would climb to the folder above the prefix. It has to
    // count as no name at all.
    EXPECT_EQ(withoutName, wineprefix::DocumentsFolders(prefix.path(), "../../.."));
}

TEST_F(WinePrefix, DocumentsFoldersPreferAPersonalFolderThatExists) {
    MakeDirs(DriveC("users/steamuser/Documents"));
    WriteFile(prefix / "user.reg",
              std::string(RegistryHead) + ShellFolders + "\"Personal\"=\"D:\\\\Docs\"\n");

    // Named but missing: the users' folders are taken instead.
    const std::vector<wxString> fallback = {DriveC("users/steamuser/Documents")};
    EXPECT_EQ(fallback, wineprefix::DocumentsFolders(prefix.path(), "alice"));

    // Once the named folder exists it is the whole answer: steamuser's folder is no longer listed,
    // though it is still there.
    MakeDirs(elsewhere / "Docs");
    const std::vector<wxString> personal = {elsewhere / "Docs"};
    EXPECT_EQ(personal, wineprefix::DocumentsFolders(prefix.path(), "alice"));
}

TEST_F(WinePrefix, DocumentsFoldersListAFolderReachedTwiceOnce) {
    // As plain Wine links them: both names lead to the same folder of the login user.
    MakeDirs(elsewhere / "home/Documents");
    Link(elsewhere / "home/Documents", DriveC("users/steamuser/Documents"));
    Link(elsewhere / "home/Documents", DriveC("users/steamuser/My Documents"));
    MakeDirs(DriveC("users/alice"));
    // The chain runs from alice to steamuser's link and on to home/Documents, a third way to the
    // same folder. Comparing path texts or single link targets would miss it.
    Link("../steamuser/Documents", DriveC("users/alice/Documents"));
    MakeDirs(DriveC("users/alice/My Documents"));
    // The first name found stands for the folder, spelled as the path inside the prefix and not as
    // the place it leads to. alice keeps My Documents because that is a folder of its own.
    const std::vector<wxString> expected = {
        DriveC("users/steamuser/Documents"),
        DriveC("users/alice/My Documents"),
    };
    EXPECT_EQ(expected, wineprefix::DocumentsFolders(prefix.path(), "alice"));
}
