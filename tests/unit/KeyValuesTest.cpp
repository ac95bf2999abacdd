/*
 * Checks how KeyValues text becomes a tree of entries, both from a string through ParseKeyValues
 * and from disk through ReadKeyValuesFile. Each gives the top-level entries in `top` beside an
 * outcome in `read`, whose words tell why a text was refused. Most texts that should parse go
 * through ParseOne, which expects exactly one top-level entry; refused ones are parsed directly so
 * that the outcome itself can be compared. The cases go from real file shapes to single tokens,
 * broken texts, and the limits on nesting and file size.
 */
#include "core/game/launchers/KeyValues.h"
#include "tests/TestFiles.h"

#include <gtest/gtest.h>

#include <wx/log.h>

#include <cerrno>
#include <sys/stat.h>

using steam::KeyValue;
using steam::ParseKeyValues;
using steam::ReadKeyValuesFile;
using testing_files::TempDir;
using testing_files::WriteFile;

namespace {

// The one top-level entry of `text`, which must parse.
KeyValue ParseOne(const std::string& text) {
    const steam::KeyValues parsed = ParseKeyValues(text);
    // EXPECT and not ASSERT: a fatal assertion returns without a value, which a function returning
    // a KeyValue can't do.
    EXPECT_TRUE(parsed.read) << text << ": " << parsed.read.Words();
    EXPECT_EQ(1u, parsed.top.size()) << text;
    // After a failed parse the test goes on, so an empty entry stands in; front() of an empty
    // vector would be undefined.
    return parsed.top.empty() ? KeyValue() : parsed.top.front();
}

// The blocks differ on purpose: the first has an empty label and two apps, the second a label and
// an apps block with nothing in it.
const char CurrentLibraryFolders[] = R"("libraryfolders"
{
	"0"
	{
		"path"		"/home/u/.local/share/Steam"
		"label"		""
		"contentid"		"123"
		"totalsize"		"0"
		"update_clean_bytes_tally"		"2787612"
		"time_last_update_corruption"		"0"
		"apps"
		{
			"228980"		"1"
			"12120"		"4242"
		}
	}
	"1"
	{
		"path"		"/mnt/games/SteamLibrary"
		"label"		"Games"
		"contentid"		"456"
		"totalsize"		"1000204886016"
		"apps"
		{
		}
	}
}
)";

} // namespace

TEST(KeyValues, ReadsTheCurrentLibraryFoldersShape) {
    const KeyValue root = ParseOne(CurrentLibraryFolders);
    EXPECT_EQ("libraryfolders", root.key);
    ASSERT_TRUE(root.isBlock);
    ASSERT_EQ(2u, root.children.size());

    const KeyValue* first = root.Find("0");
    ASSERT_NE(nullptr, first);
    EXPECT_TRUE(first->isBlock);
    EXPECT_EQ("/home/u/.local/share/Steam", first->ValueOf("path"));
    EXPECT_EQ("", first->ValueOf("label"));
    // ValueOf gives the same empty text for a missing key, so only Find can show that the label is
    // there.
    EXPECT_NE(nullptr, first->Find("label")); // present though empty
    EXPECT_EQ("123", first->ValueOf("contentid"));
    const KeyValue* apps = first->Find("apps");
    ASSERT_NE(nullptr, apps);
    ASSERT_EQ(2u, apps->children.size());
    // Children keep the order of the text: sorted by number or by letters, 12120 would come first.
    EXPECT_EQ("228980", apps->children[0].key);
    EXPECT_EQ("12120", apps->children[1].key);
    EXPECT_EQ("4242", apps->ValueOf("12120"));

    const KeyValue* second = root.Find("1");
    ASSERT_NE(nullptr, second);
    EXPECT_EQ("/mnt/games/SteamLibrary", second->ValueOf("path"));
    EXPECT_EQ("Games", second->ValueOf("label"));
    // An empty block is still a block: it is found, and differs from a missing key only by the
    // pointer not being null.
    ASSERT_NE(nullptr, second->Find("apps"));
    EXPECT_TRUE(second->Find("apps")->isBlock);
    EXPECT_TRUE(second->Find("apps")->children.empty());
}

TEST(KeyValues, ReadsTheOldLibraryFoldersShape) {
    // Here a library's number holds its path directly and not a block, and stands among keys that
    // are no libraries. A reader of both shapes has to look at isBlock to know where the path is.
    const KeyValue root = ParseOne("\"LibraryFolders\"\n{\n\t\"TimeNextStatsReport\"\t\t\"1\"\n"
                                   "\t\"ContentStatsID\"\t\t\"-1\"\n\t\"1\"\t\t\"/mnt/old\"\n}\n");
    EXPECT_EQ("LibraryFolders", root.key);
    ASSERT_EQ(3u, root.children.size());
    EXPECT_EQ("-1", root.ValueOf("ContentStatsID"));
    EXPECT_FALSE(root.Find("1")->isBlock);
    EXPECT_EQ("/mnt/old", root.ValueOf("1"));
}

TEST(KeyValues, ReadsAnAppManifestFile) {
    TempDir dir;
    WriteFile(dir / "appmanifest_12120.acf", R"("AppState"
{
	"appid"		"12120"
	"Universe"		"1"
	"name"		"Grand Theft Auto: San Andreas"
	"StateFlags"		"4"
	"installdir"		"Grand Theft Auto San Andreas"
	"LastUpdated"		"1700000000"
	"InstalledDepots"
	{
		"12121"
		{
			"manifest"		"6542787264736012288"
			"size"		"4720318128"
		}
	}
	"UserConfig"
	{
		"language"		"english"
	}
}
)");
    const steam::KeyValues read = ReadKeyValuesFile(dir / "appmanifest_12120.acf");
    ASSERT_TRUE(read.read) << read.read.Words();
    const std::vector<KeyValue>& top = read.top;
    ASSERT_EQ(1u, top.size());
    EXPECT_EQ("AppState", top[0].key);
    EXPECT_EQ("12120", top[0].ValueOf("appid"));
    EXPECT_EQ("Grand Theft Auto San Andreas", top[0].ValueOf("installdir"));
    EXPECT_EQ("Grand Theft Auto: San Andreas", top[0].ValueOf("name"));
    const KeyValue* depots = top[0].Find("InstalledDepots");
    ASSERT_NE(nullptr, depots);
    ASSERT_NE(nullptr, depots->Find("12121"));
    // Values stay text, so a size too large for 32 bits comes through digit for digit.
    EXPECT_EQ("4720318128", depots->Find("12121")->ValueOf("size"));
}

TEST(KeyValues, FindIgnoresCaseAndTakesTheFirstOfTwins) {
    const KeyValue root = ParseOne(R"("AppState" { "InstallDir" "first" "installdir" "second"
                                       "UserConfig" { "language" "english" } })");
    ASSERT_NE(nullptr, root.Find("INSTALLDIR"));
    // The second twin matches this spelling exactly, yet the first one's value comes back: order
    // decides, not the closer match.
    EXPECT_EQ("first", root.ValueOf("installdir"));
    EXPECT_EQ("first", root.ValueOf("InstallDir"));
    EXPECT_EQ(3u, root.children.size()); // twins are both kept
    EXPECT_NE(nullptr, root.Find("userconfig"));
    EXPECT_EQ("", root.ValueOf("UserConfig")); // a block has no value
    EXPECT_EQ(nullptr, root.Find("missing"));
    EXPECT_EQ("", root.ValueOf("missing"));
    EXPECT_EQ(nullptr, root.Find("install")); // whole keys only
}

TEST(KeyValues, QuotedAndUnquotedTokens) {
    struct Case {
        const char* text;
        wxString key;
        wxString value;
    };
    // The raw strings show the bytes as a file has them: a doubled backslash there becomes one in
    // the value. In the key ending with a backslash the pair must be taken together, or the
    // closing quote would count as escaped. A quote also ends an unquoted token, so key"value"
    // needs no space, and two slashes inside quotes start no comment.
    const Case cases[] = {
        {R"("path" "/mnt/a \"quoted\" name")", "path", "/mnt/a \"quoted\" name"},
        {R"("path" "D:\\Games\\Steam")", "path", "D:\\Games\\Steam"},
        {R"("path" "C:\Games")", "path", "C:\\Games"}, // an unknown escape keeps its backslash
        {R"("text" "line\none\ttab")", "text", "line\none\ttab"},
        {R"("ends with backslash\\" "x")", "ends with backslash\\", "x"},
        {"path /mnt/plain", "path", "/mnt/plain"},
        {"key\"value\"", "key", "value"},
        {"\"a\"\"b\"", "a", "b"},
        {"\"\" \"\"", "", ""},
        {"\"with // slashes\" \"http://x/y\"", "with // slashes", "http://x/y"},
        {"\"multi\" \"line\nvalue\"", "multi", "line\nvalue"},
        {"\"name\" \"Gr\xC3\xBCn \xE5\xAE\xB6\"", "name",
         wxString::FromUTF8("Gr\xC3\xBCn \xE5\xAE\xB6")},
        {"\xEF\xBB\xBF\"bom\" \"skipped\"", "bom", "skipped"},
    };
    for (const Case& c : cases) {
        const KeyValue entry = ParseOne(c.text);
        EXPECT_EQ(c.key, entry.key) << c.text;
        EXPECT_EQ(c.value, entry.value) << c.text;
        EXPECT_FALSE(entry.isBlock) << c.text;
    }
}

TEST(KeyValues, CommentsConditionsAndLineEndsAreSkipped) {
    // Conditions are passed over, not evaluated: the entries marked $WIN32 and $LINUX are both
    // kept. One may follow a value, or stand between a key and its block.
    const std::string text = "// written by hand\r\n"
                             "\"root\" // the root\r\n"
                             "{\r\n"
                             "\t\"a\"\t\"1\"\t[$WIN32]\r\n"
                             "\t\"b\"\t\"2\" [!$X360] // both\r\n"
                             "\t\"c\" [$LINUX]\r\n"
                             "\t{\r\n"
                             "\t\t\"d\"\t\"3\"\r\n"
                             "\t}\r\n"
                             "\t// \"hidden\" \"no\"\r\n"
                             "}\r\n"
                             "// trailing comment without a line end";
    const KeyValue root = ParseOne(text);
    EXPECT_EQ("root", root.key);
    ASSERT_EQ(3u, root.children.size());
    EXPECT_EQ("1", root.ValueOf("a"));
    EXPECT_EQ("2", root.ValueOf("b"));
    ASSERT_NE(nullptr, root.Find("c"));
    EXPECT_EQ("3", root.Find("c")->ValueOf("d"));
    EXPECT_EQ(nullptr, root.Find("hidden"));
}

TEST(KeyValues, JunkIsRefused) {
    // Texts with a zero byte inside need their length given, as a plain literal would end at that
    // byte. The long runs try the same mistakes at size: 100001 quotes make 50000 empty strings
    // and one that is left open.
    const std::string cases[] = {
        "",
        "   \n\t\r\n",
        "// only a comment",
        "{",
        "}",
        "\"a\" {",
        "\"a\" { \"b\" \"c\"",
        "\"a\" { } }",
        "\"a\" { \"b\" { } ",
        "\"a\"",
        "\"a\" \"b\" \"c\"",
        "\"a\" { \"b\" }",
        "\"a\" }",
        "{ \"a\" \"b\" }",
        "\"a\" \"unterminated",
        "\"a\" \"ends in escape\\",
        "\"a\" \"b\" [$WIN32",
        "[$WIN32] \"a\" \"b\"",
        std::string("\"a\" \"b\0c\"", 9),
        std::string("\x00\x01\x02\x00", 4),
        "\x01\x02\x03\"a\"\x00",
        "\"a\" \"\xC3\x28\"",
        "\"a\" \"\xFF\xFE\"",
        std::string(100000, '{'),
        std::string(100000, '}'),
        std::string(100001, '"'), // the last string never closes
        "a{" + std::string(100000, 'a') + std::string(50000, '{'),
    };
    for (const std::string& text : cases) {
        const steam::KeyValues parsed = ParseKeyValues(text);
        EXPECT_FALSE(parsed.read) << text.substr(0, 40);
        EXPECT_FALSE(parsed.read.Words().empty()) << text.substr(0, 40);
        // Nothing read before the mistake is handed out: in "a" "b" "c" the first pair is
        // complete, and is still dropped.
        EXPECT_TRUE(parsed.top.empty()) << text.substr(0, 40);
    }
}

TEST(KeyValues, ABrokenTextSaysWhatIsWrongAndOnWhichLine) {
    struct Case {
        std::string text;
        const char* words;
    };
    const Case cases[] = {
        {"\"a\"\n{\n\t\"b\"\t\"c\"\n", "Line 4: A block is not closed."},
        {"\"a\" \"b\"\n}\n", "Line 2: A closing brace has no block to close."},
        {"\"a\"\n{\n\t\"b\"\n}\n", "Line 4: A key has no value."},
        {"\"a\" \"b\"\n\"c\" \"unterminated\n",
         "Line 3: A quoted text or a condition is not closed."},
        {"\"a\" \"b\"\n{ \"c\" \"d\" }\n", "Line 2: A key is missing."},
        {"// only a comment\n", "Line 2: It holds no entry."},
        {"\"a\" \"\xFF\"", "It holds bytes that are no text (control characters, or no UTF-8)."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const steam::KeyValues parsed = ParseKeyValues(c.text);
        EXPECT_FALSE(parsed.read);
        EXPECT_EQ(c.words, parsed.read.Words());
    }
}

TEST(KeyValues, NestingIsBoundedOnlyFarBeyondRealFiles) {
    std::string deep;
    for (int i = 0; i < 32; ++i)
        deep += "\"k\" { ";
    deep += "\"leaf\" \"yes\"";
    for (int i = 0; i < 32; ++i)
        deep += " }";
    const KeyValue* entry = nullptr;
    const KeyValue root = ParseOne(deep);
    entry = &root;
    // ParseOne already gave the outermost of the 32 blocks, so 31 steps down reach the one holding
    // the leaf. A missing level ends the loop with null, which the assertion below reports.
    for (int i = 1; i < 32 && entry; ++i)
        entry = entry->Find("k");
    ASSERT_NE(nullptr, entry);
    EXPECT_EQ("yes", entry->ValueOf("leaf"));

    std::string tooDeep;
    for (int i = 0; i < 100000; ++i)
        tooDeep += "k{";
    tooDeep += "a b";
    for (int i = 0; i < 100000; ++i)
        tooDeep += "}";
    const steam::KeyValues parsed = ParseKeyValues(tooDeep);
    EXPECT_FALSE(parsed.read);
    EXPECT_EQ("Line 1: Blocks nest deeper than 64 levels.", parsed.read.Words());
}

TEST(KeyValues, FilesThatCannotBeTakenAreRefusedWithWhy) {
    TempDir dir;
    // Opening a pipe for reading normally waits for a writer, and none ever comes here: a reader
    // that simply opened it would hang the test.
    ASSERT_EQ(0, ::mkfifo(testing_files::Native(dir / "pipe.vdf").c_str(), 0600));
    WriteFile(dir / "bad.vdf", "\"a\" {");
    // A valid entry padded with spaces: 4 MiB is taken, one byte more is not.
    const std::string entry = "\"a\" \"b\"";
    // The entry takes 7 bytes, so 4194297 spaces fill the file to exactly 4194304. Trailing spaces
    // are no entry, so only the size sets the two files apart.
    const size_t limit = 4u * 1024 * 1024;
    WriteFile(dir / "limit.vdf", entry + std::string(limit - entry.size(), ' '));
    WriteFile(dir / "over.vdf", entry + std::string(limit + 1 - entry.size(), ' '));
    struct Case {
        wxString path;
        wxString words; // empty: read
    };
    // The words for a missing file are asked of the system, as they may differ by platform and
    // language. Those for bad.vdf are the parser's own, passed on by the file reader.
    const Case cases[] = {
        {dir / "missing.vdf", wxSysErrorMsgStr(ENOENT)},
        {dir.path(), "It is no file."},
        {dir / "pipe.vdf", "It is no file."}, // returns rather than waiting
        {dir / "bad.vdf", "Line 1: A block is not closed."},
        {dir / "limit.vdf", ""},
        {dir / "over.vdf", "It is larger than 4194304 bytes."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const steam::KeyValues read = ReadKeyValuesFile(c.path);
        // Empty words, success and one entry go together; a refusal has words and no entries.
        EXPECT_EQ(c.words, read.read.Words());
        EXPECT_EQ(c.words.empty(), read.read.Ok());
        EXPECT_EQ(c.words.empty() ? 1u : 0u, read.top.size());
    }
}
