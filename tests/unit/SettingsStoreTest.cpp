/*
 * Checks how the program's settings are written to, read from and removed with a file in the
 * user's configuration folder. Each test of the fixture runs with its environment pointed into a
 * temporary folder, opens a store through the platform layer and passes it to the settings
 * functions. What was written is then judged through a second store opened on the same file, or by
 * reading the file itself, so a value held only in the first store's memory does not count.
 * Because the file's location comes from environment variables, these must be set before a store
 * is opened, and a file prepared by hand must be written before that too. Damaged files, failing
 * saves and failing removals are covered as well, with the messages they may give.
 */
#include "core/settings/SettingsStore.h"
#include "core/platform/SettingsPlace.h"
#include "tests/TestFiles.h"

#include <gtest/gtest.h>

#include <wx/confbase.h>
#include <wx/dir.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/utils.h>

#include <cerrno>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

using testing_files::Exists;
using testing_files::MakeDirs;
using testing_files::ReadFile;
using testing_files::SetImmutable;
using testing_files::TempDir;
using testing_files::WriteFile;

using testing_files::EnvGuard;

namespace {

// While it lives, every log message and every failed toolkit assertion is kept instead of
// being shown: in the program either one would greet the player with a message box.
class Reports {
public:
    // The previous log target and assertion handler are remembered here so that the destructor can
    // put them back. The static pointer is set last, and from then on KeepAssertion has a list to
    // add to.
    Reports() {
        previousLog_ = wxLog::SetActiveTarget(&log_);
        previousAssert_ = wxSetAssertHandler(KeepAssertion);
        assertions_ = &kept_;
    }
    // Undoes the constructor in reverse. The log target has to be switched back here because log_
    // is a member and is destroyed right after this body; the toolkit would otherwise hold a
    // pointer to a dead object.
    ~Reports() {
        assertions_ = nullptr;
        wxSetAssertHandler(previousAssert_);
        wxLog::SetActiveTarget(previousLog_);
    }
    // A copy would be wrong: the toolkit holds the address of this object's log_, and assertions_
    // points at this object's kept_.
    Reports(const Reports&) = delete;
    Reports& operator=(const Reports&) = delete;

    // Assertions come first and log messages after them, whatever order they happened in. The
    // result is a copy, so an empty vector means that nothing was reported up to this call.
    std::vector<std::string> kept() const {
        std::vector<std::string> all = kept_;
        for (const wxString& message : log_.messages)
            all.push_back("log: " + std::string(message.utf8_str()));
        return all;
    }

private:
    class KeptLog : public wxLog {
    public:
        std::vector<wxString> messages;

    protected:
        // Overriding the record step takes the message before the toolkit formats or shows it, so
        // the text is kept without a time stamp or level prefix.
        void DoLogRecord(wxLogLevel, const wxString& msg, const wxLogRecordInfo&) override {
            messages.push_back(msg);
        }
    };

    // The toolkit takes a plain function pointer as its handler, so this is static and finds its
    // list through assertions_. A null pointer means no Reports is alive, and the assertion is
    // then dropped.
    static void KeepAssertion(const wxString& file, int line, const wxString&,
                              const wxString& condition, const wxString&) {
        if (assertions_) {
            assertions_->push_back("assertion " + std::string(condition.utf8_str()) + " at " +
                                   std::string(file.utf8_str()) + ":" + std::to_string(line));
        }
    }

    // One pointer shared by all Reports objects, and cleared by any destructor, so two of them
    // must not overlap in time.
    static inline std::vector<std::string>* assertions_ = nullptr;
    KeptLog log_;
    std::vector<std::string> kept_;
    wxLog* previousLog_ = nullptr;
    wxAssertHandler_t previousAssert_ = nullptr;
};

// Compares field by field with EXPECT rather than ASSERT, so one run shows all the fields that
// differ. A failure is located in this function; the callers' SCOPED_TRACE tells which case it
// came from.
void ExpectValues(const settings::Values& expected, const settings::Values& actual) {
    EXPECT_EQ(expected.firstRun, actual.firstRun);
    EXPECT_EQ(expected.deleteCleoSaves, actual.deleteCleoSaves);
    EXPECT_EQ(expected.autoBackupSaves, actual.autoBackupSaves);
    EXPECT_EQ(expected.stayOnTop, actual.stayOnTop);
    EXPECT_EQ(expected.autoBackupDelay, actual.autoBackupDelay);
    EXPECT_EQ(expected.processPriority, actual.processPriority);
    EXPECT_EQ(expected.installFolder, actual.installFolder);
    EXPECT_EQ(expected.userFolder, actual.userFolder);
}

// The bytes of a literal, zero bytes included.
template <size_t N> std::string Bytes(const char (&text)[N]) {
    // The array length counts the closing zero, hence N - 1. Passing the length keeps zero bytes
    // inside the text: for "a\0b" N is 4 and the string gets 3 bytes, where construction from a
    // plain pointer would stop after the first.
    return std::string(text, N - 1);
}

} // namespace

class SettingsStoreTest : public ::testing::Test {
protected:
    // Runs before each test body. Both variables are redirected, so the store is found in the
    // temporary folder whether the lookup uses XDG_CONFIG_HOME or falls back to HOME.
    void SetUp() override {
        MakeDirs(dir / "home");
        wxSetEnv("XDG_CONFIG_HOME", dir / "config");
        wxSetEnv("HOME", dir / "home");
    }

    // Valid only while XDG_CONFIG_HOME has the value given in SetUp. A test that changes the
    // variable has to work out the path itself, as the first one does.
    wxString StoreFile() const { return dir / "config/Quenlyn's Lab/Brimvale.conf"; }

    // The caller owns the store, and destroying the pointer closes it. Calling this again while
    // another store is open gives a second one, which the tests use to see what has reached the
    // disk.
    static std::unique_ptr<wxConfigBase> Open() {
        return std::unique_ptr<wxConfigBase>(platform::OpenSettingsStore());
    }

    // Every entry of the stored file as written, read through a store of its own with no
    // expansion of variables.
    std::map<std::string, std::string> StoredText() const {
        std::unique_ptr<wxConfigBase> store = Open();
        // With expansion on, a stored "$HOME/GTA" would be read with the variable's value in its
        // place, and the map would not show what the file holds.
        store->SetExpandEnvVars(false);
        std::map<std::string, std::string> entries;
        wxString key;
        long index = 0;
        // key and index carry the position from one call to the next. Only the current group is
        // walked, here the top one, so entries under a heading such as [Other] do not appear in
        // the map.
        for (bool more = store->GetFirstEntry(key, index); more;
             more = store->GetNextEntry(key, index)) {
            entries[std::string(key.utf8_str())] =
                std::string(store->Read(key, wxString()).utf8_str());
        }
        return entries;
    }

    // Replaces the whole file, so entries from an earlier case are gone. Call it before Open,
    // which creates the store that is to read this text.
    void WriteStoreFile(const std::string& text) {
        MakeDirs(wxFileName(StoreFile()).GetPath());
        WriteFile(StoreFile(), text);
    }

    // The guards are built with the fixture, before SetUp changes the two variables. Members are
    // destroyed in reverse order, so dir goes first and the guards after it.
    EnvGuard xdg_{"XDG_CONFIG_HOME"};
    EnvGuard home_{"HOME"};
    TempDir dir;
};

TEST_F(SettingsStoreTest, StoreFileLivesInTheUsersConfigurationFolder) {
    struct Case {
        const char* what;
        bool setXdg;
        wxString xdg;
        wxString file;
    };
    // An empty XDG_CONFIG_HOME must count the same as an unset one: both lead to .config under
    // HOME. The first case has a space in its path as well as the quote in the folder's name.
    const Case cases[] = {
        {"XDG_CONFIG_HOME set", true, dir / "xdg config",
         dir / "xdg config/Quenlyn's Lab/Brimvale.conf"},
        {"XDG_CONFIG_HOME empty", true, "", dir / "home/.config/Quenlyn's Lab/Brimvale.conf"},
        {"XDG_CONFIG_HOME unset", false, "", dir / "home/.config/Quenlyn's Lab/Brimvale.conf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.setXdg)
            wxSetEnv("XDG_CONFIG_HOME", c.xdg);
        else
            wxUnsetEnv("XDG_CONFIG_HOME");
        const wxString folder = wxFileName(c.file).GetPath();
        std::unique_ptr<wxConfigBase> store = Open();
        ASSERT_TRUE(store);
        EXPECT_TRUE(wxDirExists(folder)); // made before anything is written
        EXPECT_FALSE(Exists(c.file));
        store->Write("ProcessPriority", 60L);
        EXPECT_TRUE(store->Flush());
        EXPECT_TRUE(Exists(c.file));
        EXPECT_NE(std::string::npos, ReadFile(c.file).find("ProcessPriority=60"));
        // The store is closed before the folder is listed, so the listing also covers anything
        // that closing writes or leaves behind.
        store.reset();
        // Nothing stray beside it, such as the store's temporary file.
        wxArrayString names;
        // Hidden files are asked for too, since a leftover whose name starts with a dot would
        // otherwise be missed. The one file expected is the settings file.
        wxDir::GetAllFiles(folder, &names, "", wxDIR_FILES | wxDIR_HIDDEN);
        EXPECT_EQ(1u, names.size());
        // The second and third cases use the same folder. Without this the third would find the
        // second's file and fail the check that no file exists before the first write.
        wxFileName::Rmdir(folder, wxPATH_RMDIR_RECURSIVE);
    }
}

TEST_F(SettingsStoreTest, EnsureEntriesWritesEveryDefaultIntoAnEmptyStore) {
    {
        std::unique_ptr<wxConfigBase> store = Open();
        settings::EnsureEntries(*store);
    }
    const std::map<std::string, std::string> expected = {
        {"FirstRun", "1"},           {"DeleteCLEOSaves", "0"},  {"AutoBackupSaves", "1"},
        {"AutoBackupDelay", "4000"}, {"ProcessPriority", "75"}, {"GTAInstallFolder", ""},
        {"GTAUserFolder", ""},       {"StayOnTop", "0"},
    };
    // Comparing whole maps catches an entry too many as well as a missing or wrong one. The two
    // folders must be present with empty text, not left out.
    EXPECT_EQ(expected, StoredText());
}

TEST_F(SettingsStoreTest, EnsureEntriesFlushesWithoutWaitingForTheStoreToClose) {
    std::unique_ptr<wxConfigBase> store = Open();
    settings::EnsureEntries(*store);
    // The store is still open: what is on disk must already be complete.
    EXPECT_EQ(8u, StoredText().size());
}

TEST_F(SettingsStoreTest, EnsureEntriesKeepsWhatIsThere) {
    // Three of the eight entries are given, each with a value other than its default. The five
    // others must be added around them, so the result is neither the defaults alone nor the old
    // file alone.
    WriteStoreFile("FirstRun=0\nProcessPriority=20\nGTAUserFolder=/saves/GTA San Andreas User "
                   "Files\n");
    {
        std::unique_ptr<wxConfigBase> store = Open();
        settings::EnsureEntries(*store);
    }
    const std::map<std::string, std::string> expected = {
        {"FirstRun", "0"},
        {"DeleteCLEOSaves", "0"},
        {"AutoBackupSaves", "1"},
        {"AutoBackupDelay", "4000"},
        {"ProcessPriority", "20"},
        {"GTAInstallFolder", ""},
        {"GTAUserFolder", "/saves/GTA San Andreas User Files"},
        {"StayOnTop", "0"},
    };
    EXPECT_EQ(expected, StoredText());
}

TEST_F(SettingsStoreTest, LoadEntriesReadsWhatIsStoredAndDefaultsTheRest) {
    settings::Values stored;
    stored.firstRun = false;
    stored.deleteCleoSaves = true;
    stored.autoBackupSaves = false;
    stored.stayOnTop = true;
    stored.autoBackupDelay = 12000;
    stored.processPriority = 20;
    stored.installFolder = "/games/GTA San Andreas";
    stored.userFolder = "/saves";
    // Only these two need setting, because the first run and automatic backup flags are already
    // true by default.
    settings::Values allTrue;
    allTrue.deleteCleoSaves = true;
    allTrue.stayOnTop = true;

    struct Case {
        const char* what;
        std::string file;
        settings::Values values;
    };
    // An entry that is present but makes no sense counts as absent: "AutoBackupDelay=soon" gives
    // the default delay. Any number other than zero is true for a boolean, which 7 shows. Entries
    // under [Other] are not the program's, so FirstRun=0 there leaves the flag at its default.
    const Case cases[] = {
        {"empty file", "", settings::Values()},
        {"all eight",
         "FirstRun=0\nDeleteCLEOSaves=1\nAutoBackupSaves=0\nAutoBackupDelay=12000\n"
         "ProcessPriority=20\nGTAInstallFolder=/games/GTA San Andreas\nGTAUserFolder=/saves\n"
         "StayOnTop=1\n",
         stored},
        {"booleans stored as 7", "FirstRun=7\nDeleteCLEOSaves=7\nAutoBackupSaves=7\nStayOnTop=7\n",
         allTrue},
        {"unreadable values",
         "FirstRun=no\nDeleteCLEOSaves=\nAutoBackupSaves=maybe\nAutoBackupDelay=soon\n"
         "ProcessPriority=\nStayOnTop=x1\n",
         settings::Values()},
        {"entries in another group", "[Other]\nFirstRun=0\nProcessPriority=20\n",
         settings::Values()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteStoreFile(c.file);
        std::unique_ptr<wxConfigBase> store = Open();
        wxLogNull quiet; // a boolean stored as 7 is reported by the toolkit
        ExpectValues(c.values, settings::LoadEntries(*store));
    }
}

TEST_F(SettingsStoreTest, SavedEntriesComeBackExactlyInTheNextStore) {
    EnvGuard x("X");
    // X gets a known value so that an unwanted expansion is visible: "${X}/GTA" would come back as
    // "expanded/GTA" instead of as it was saved.
    wxSetEnv("X", "expanded");
    const wxString folders[] = {
        "/games/GTA San Andreas",
        "$HOME/GTA",
        "${X}/GTA",
        "$X",
        "%PATH%/GTA",
        "a\\$b",
        "a\\\\$b",
        "a\\%b%",
        "ends in $",
        "ends in \\",
        "C:\\Games\\GTA San Andreas",
        " leading and trailing spaces ",
        "with \"double\" and 'single' quotes",
        "\"all quoted\"",
        "tab\there",
        "semi;colon # hash = equals [brackets]",
        wxString::FromUTF8("unicod\xC3\xA9 \xC3\xB1"),
        "",
    };
    for (const wxString& folder : folders) {
        SCOPED_TRACE(std::string(folder.utf8_str()));
        settings::Values values;
        values.firstRun = true;
        values.deleteCleoSaves = true;
        values.autoBackupSaves = false;
        values.stayOnTop = true;
        values.autoBackupDelay = 123456;
        // Zero is a real value here and must come back as 0, not be taken for a missing entry and
        // replaced by the default 75.
        values.processPriority = 0;
        values.installFolder = folder;
        // The suffix puts the awkward characters in the middle of a value as well, so a trailing
        // "$" or backslash is tried both at the end, in installFolder, and before more text.
        values.userFolder = folder + "/GTA San Andreas User Files";
        {
            std::unique_ptr<wxConfigBase> store = Open();
            EXPECT_TRUE(settings::SaveEntries(*store, values));
            // Complete on disk while the first store is still open.
            std::unique_ptr<wxConfigBase> next = Open();
            settings::Values expected = values;
            // Saving marks the first run as over: values says true, yet the next store must read
            // false.
            expected.firstRun = false;
            ExpectValues(expected, settings::LoadEntries(*next));
        }
        // Both earlier stores are closed by now, so this also shows that closing them did not
        // spoil what was saved.
        std::unique_ptr<wxConfigBase> later = Open();
        EXPECT_EQ(folder, settings::LoadEntries(*later).installFolder);
    }
}

TEST_F(SettingsStoreTest, TheLibrarysPlaceComesBackAndASizeOutOfReasonIsTheDefault) {
    settings::LibraryPlace place;
    place.width = 900;
    place.height = 600;
    place.columnWidths = "40,220,110";
    place.orderColumn = "Mission";
    place.orderAscending = true;
    // Unlike the default, which is true, so reading back false proves that the entry was stored
    // and not merely defaulted.
    place.grouped = false;
    {
        std::unique_ptr<wxConfigBase> store = Open();
        ASSERT_TRUE(settings::SaveLibraryPlace(*store, place));
    }
    {
        std::unique_ptr<wxConfigBase> store = Open();
        const settings::LibraryPlace read = settings::LoadLibraryPlace(*store);
        EXPECT_EQ(900, read.width);
        EXPECT_EQ(600, read.height);
        EXPECT_EQ("40,220,110", read.columnWidths);
        EXPECT_EQ("Mission", read.orderColumn);
        EXPECT_TRUE(read.orderAscending);
        EXPECT_FALSE(read.grouped);
    }
    // Beside the program's other entries, and gone with them.
    const std::map<std::string, std::string> stored = StoredText();
    // at() throws when the key is missing, which fails the test. StoredText sees the top group
    // alone, so finding the keys there also shows that they are in no group of their own.
    EXPECT_EQ("900", stored.at("LibraryWidth"));
    EXPECT_EQ("0", stored.at("LibraryGrouped"));
    for (const char* size :
         {"LibraryWidth=-5\nLibraryHeight=99999\n", "LibraryWidth=wide\nLibraryHeight=10\n"}) {
        // The file now holds nothing but the two sizes, so the grouping saved as 0 above is gone
        // and the remaining fields must fall back to their defaults. Negative, huge, tiny and
        // non-numeric sizes all have to read as 0.
        WriteStoreFile(size);
        std::unique_ptr<wxConfigBase> store = Open();
        const settings::LibraryPlace read = settings::LoadLibraryPlace(*store);
        EXPECT_EQ(0, read.width) << size;
        EXPECT_EQ(0, read.height) << size;
        EXPECT_TRUE(read.grouped);
        EXPECT_EQ("Made", read.orderColumn);
    }
}

TEST_F(SettingsStoreTest, ASaveTheStoreCannotWriteToldWithTheSystemsReason) {
    // Keeps what the toolkit would show.
    class Kept : public wxLog {
    public:
        std::vector<wxString> messages;

    protected:
        void DoLogRecord(wxLogLevel, const wxString& message, const wxLogRecordInfo&) override {
            messages.push_back(message);
        }
    };
    struct Case {
        const char* what;
        std::function<bool(const wxString& folder)> block;
        std::function<bool(const wxString& folder)> unblock;
        int error;
    };
    // The case only root can make comes last: without root it is skipped, and said.
    const Case cases[] = {
        {"its folder is gone",
         [](const wxString& f) { return wxFileName::Rmdir(f, wxPATH_RMDIR_RECURSIVE); },
         [](const wxString& f) { return wxFileName::Mkdir(f); }, ENOENT},
        {"its folder may not change", [](const wxString& f) { return SetImmutable(f); },
         [](const wxString& f) { return SetImmutable(f, false); }, EPERM},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const wxString folder = wxFileName(StoreFile()).GetPath();
        std::unique_ptr<wxConfigBase> store = Open();
        settings::Values values;
        values.processPriority = 30;
        // A first save that works leaves 30 on disk, so the 90 tried later can be told apart from
        // it.
        ASSERT_TRUE(settings::SaveEntries(*store, values));
        ASSERT_ROOT_STEP(c.block(folder), c.what);
        // When the folder has been removed there is no file, and the empty string stands for that.
        // When the folder is unchangeable this is the file holding 30.
        const std::string before = Exists(StoreFile()) ? ReadFile(StoreFile()) : std::string();

        Kept kept;
        // The target is swapped around this one save and put back before any check, because kept
        // is a local object that the toolkit must not point to once the loop body ends.
        wxLog* const previous = wxLog::SetActiveTarget(&kept);
        values.processPriority = 90;
        const platform::Result saved = settings::SaveEntries(*store, values);
        wxLog::SetActiveTarget(previous);
        EXPECT_FALSE(saved);
        EXPECT_EQ(static_cast<unsigned long>(c.error), saved.Code());
        EXPECT_EQ(wxSysErrorMsgStr(c.error), saved.Words());
        // The toolkit's own messages about it are not shown: the caller tells the player.
        EXPECT_TRUE(kept.messages.empty()) << kept.messages.front();
        // A failed save must leave the file as it was, neither cut short nor half written.
        EXPECT_EQ(before, Exists(StoreFile()) ? ReadFile(StoreFile()) : std::string());

        // Once the folder can be written again, the next save writes what the last one could not.
        ASSERT_TRUE(c.unblock(folder));
        // The same store, still open after its failure, is used with the same values: the error
        // must not leave it unable to write.
        EXPECT_TRUE(settings::SaveEntries(*store, values));
        store.reset();
        EXPECT_EQ(90, settings::LoadEntries(*Open()).processPriority);
        // Clears the saved file for the next case, whose Open makes the folder again.
        wxFileName::Rmdir(folder, wxPATH_RMDIR_RECURSIVE);
    }
}

TEST_F(SettingsStoreTest, DamagedFileStartsQuietlyWithDefaultsAndIsRepairedBySaving) {
    // Each damage comes between good lines and beside an unreadable value.
    const std::pair<const char*, std::string> damages[] = {
        {"line without an equals sign", "garbage line without an equals sign\n"},
        {"unterminated group", "[unterminated group\n"},
        {"value without a key", "=value without a key\n"},
        {"entry without a value", "AutoBackupDelay\n"},
        {"binary bytes", Bytes("\x01\x02\xff\xfe\x80 binary\x00 bytes\n")},
        {"text that is not UTF-8", Bytes("\xc3\x28\xa0\xa1 not UTF-8 = \xff\n")},
    };
    for (const auto& damage : damages) {
        SCOPED_TRACE(damage.first);
        // The damage is put in twice, so good entries stand before and after it. Reading "/saves"
        // from the last line shows that parsing went on past both, and that an unterminated "["
        // did not open a group that swallows the later entries.
        WriteStoreFile("FirstRun=0\n" + damage.second + "ProcessPriority=high\n" + damage.second +
                       "GTAUserFolder=/saves\n");
        std::unique_ptr<wxConfigBase> store;
        {
            // Reports covers the opening alone. LoadEntries runs after it is gone, so messages
            // about the unreadable "high" are not part of this check.
            Reports reports;
            store = Open();
            EXPECT_EQ(std::vector<std::string>(), reports.kept());
        }
        ASSERT_TRUE(store);
        const settings::Values loaded = settings::LoadEntries(*store);
        EXPECT_FALSE(loaded.firstRun);
        EXPECT_EQ("/saves", loaded.userFolder);
        EXPECT_EQ(75, loaded.processPriority);
        EXPECT_EQ(4000, loaded.autoBackupDelay);
        EXPECT_TRUE(loaded.autoBackupSaves);

        settings::Values values;
        values.processPriority = 30;
        values.autoBackupDelay = 9000;
        values.installFolder = "/games/gta";
        values.userFolder = "/saves/user";
        values.stayOnTop = true;
        EXPECT_TRUE(settings::SaveEntries(*store, values));
        // Closed before the next store is opened, as it would be between two runs of the program.
        store.reset();

        // The next start finds the saved values, and nothing to complain about.
        Reports reports;
        std::unique_ptr<wxConfigBase> next = Open();
        EXPECT_EQ(std::vector<std::string>(), reports.kept());
        settings::Values expected = values;
        expected.firstRun = false;
        ExpectValues(expected, settings::LoadEntries(*next));
    }
}

TEST_F(SettingsStoreTest, RemoveStoreRemovesTheFileAndItsFolderWhenEmpty) {
    {
        std::unique_ptr<wxConfigBase> store = Open();
        settings::EnsureEntries(*store);
    }
    ASSERT_TRUE(Exists(StoreFile()));
    const wxString folder = wxFileName(StoreFile()).GetPath();
    // A foreign file in the same folder: removal may take the settings file but must leave this
    // one, and with it the folder.
    testing_files::WriteFile(folder + "/other.conf", "keep");
    EXPECT_TRUE(platform::RemoveSettingsStore());
    EXPECT_FALSE(Exists(StoreFile()));
    EXPECT_EQ("keep", testing_files::ReadFile(folder + "/other.conf"));
    // The file is already gone, and removing it again counts as success, so callers need not check
    // first.
    EXPECT_TRUE(platform::RemoveSettingsStore());

    // The folder goes with the file once nothing else is in it.
    wxRemoveFile(folder + "/other.conf");
    {
        std::unique_ptr<wxConfigBase> store = Open();
        settings::EnsureEntries(*store);
    }
    ASSERT_TRUE(Exists(StoreFile()));
    EXPECT_TRUE(platform::RemoveSettingsStore());
    EXPECT_FALSE(Exists(folder));
    // With no folder at all.
    EXPECT_TRUE(platform::RemoveSettingsStore());
}

TEST_F(SettingsStoreTest, AStoreThatCannotBeRemovedSaysWhichAndWhy) {
    // A folder in the settings file's place; as root, also the file in a folder that may not be
    // changed.
    testing_files::MakeDirs(StoreFile() + "/inside");
    platform::Result removed = platform::RemoveSettingsStore();
    EXPECT_FALSE(removed);
    EXPECT_EQ(StoreFile() + ": " + wxSysErrorMsgStr(EISDIR), removed.Words());
    EXPECT_TRUE(Exists(StoreFile() + "/inside"));

    // Takes away the folder standing in the file's place, so that a real file can be written under
    // that name for the second half.
    ASSERT_TRUE(wxFileName::Rmdir(StoreFile(), wxPATH_RMDIR_RECURSIVE));
    testing_files::WriteFile(StoreFile(), "[x]\n");
    const wxString folder = wxFileName(StoreFile()).GetPath();
    ASSERT_ROOT_STEP(testing_files::SetImmutable(folder),
                     "making the settings folder unchangeable");
    removed = platform::RemoveSettingsStore();
    // The folder is made changeable again before the results are checked, so a failing check
    // cannot leave behind a folder that cannot be cleaned up.
    ASSERT_TRUE(testing_files::SetImmutable(folder, false));
    EXPECT_FALSE(removed);
    // An immutable folder refuses the removal with EPERM. The words start with the full path of
    // the file, so the player can tell what was left.
    EXPECT_EQ(StoreFile() + ": " + wxSysErrorMsgStr(EPERM), removed.Words());
    EXPECT_TRUE(Exists(StoreFile()));
}
