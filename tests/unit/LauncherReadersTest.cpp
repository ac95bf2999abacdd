/*
 * Writes small files into a temporary folder and gives them to the readers of the Lutris, Heroic
 * and Bottles files, then checks the values they return and the words with which they refuse a
 * file. Each reader returns its values together with an outcome, and the tests hold the two
 * against each other: a refused file has words and gives no values, a file that is read has none.
 * The cases are tables, and one loop per table writes each text over the same file name. Besides
 * wrong syntax they cover the limits on size and nesting, and paths that are no regular file.
 */
#include "core/game/launchers/Bottles.h"
#include "core/game/launchers/Heroic.h"
#include "core/game/launchers/LauncherFiles.h"
#include "core/game/launchers/Lutris.h"
#include "tests/TestFiles.h"

#include <gtest/gtest.h>
#include <wx/log.h>

#include <cerrno>

#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

using testing_files::MakeDirs;
using testing_files::Native;
using testing_files::TempDir;
using testing_files::WriteFile;

namespace {

// The launcher's own layout for a game in a Wine prefix.
const char* const LutrisExample = R"(game:
  exe: /home/u/Games/gta-sa/drive_c/Program Files/Rockstar Games/GTA San Andreas/gta_sa.exe
  prefix: /home/u/Games/gta-sa
  working_dir: "/home/u/Games/gta-sa/drive_c/Program Files/Rockstar Games/GTA San Andreas"
system:
  env: {}
wine:
  version: lutris-7.2
)";

// One Proton game amid values of other kinds: a list, an object, a null and a flag. The prefix
// expected from it is the winePrefix with /pfx added, since the type is "proton".
const char* const HeroicExample =
    R"({"Abc123": {"winePrefix": "/home/u/Games/Heroic/Prefixes/gta", "wineVersion": {"bin": "/x/proton", "name": "Proton - GE", "type": "proton"}, "otherSettings": [1, 2, {"a": null}], "flag": true}})";

// Puts a carriage return before each line feed, so "a\nb" becomes "a\r\nb". Text that already has
// such breaks would get a second one.
std::string WithCrLf(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

// `levels` arrays inside each other.
std::string NestedArrays(int levels) {
    return std::string(static_cast<size_t>(levels), '[') +
           std::string(static_cast<size_t>(levels), ']');
}

// `levels` objects inside each other.
std::string NestedObjects(int levels) {
    // The loop wraps levels - 1 objects around the innermost {}, so 3 gives {"k": {"k": {}}}. At
    // least one level is needed: for 0 the count of closing braces would be -1, turned into a huge
    // length.
    std::string json;
    for (int level = 1; level < levels; ++level)
        json += R"({"k": )";
    return json + "{}" + std::string(static_cast<size_t>(levels - 1), '}');
}

using Prefixes = std::vector<std::pair<std::string, bool>>;

// Keeps the order and reduces each game to its prefix as UTF-8 and its Proton flag, so that a
// whole result can be compared with a literal list.
Prefixes Simplified(const std::vector<launchers::HeroicGame>& prefixes) {
    Prefixes simple;
    for (const launchers::HeroicGame& found : prefixes)
        simple.emplace_back(std::string(found.prefix.utf8_str()), found.proton);
    return simple;
}

// For files that must be readable; a refusal fails the case with the reader's words. The home
// passed in is the fixed text /home/u, which is what ~ in a prefix turns into, and it need not
// exist on the machine.
Prefixes ReadHeroic(const TempDir& dir, const std::string& json) {
    WriteFile(dir / "game.json", json);
    const launchers::HeroicGamesFile read =
        launchers::ReadHeroicGames(dir / "game.json", "/home/u");
    EXPECT_TRUE(read.read) << read.read.Words();
    return Simplified(read.games);
}

// Why the Heroic file `json` is refused; empty when it is read.
wxString HeroicRefusal(const TempDir& dir, const std::string& json) {
    WriteFile(dir / "game.json", json);
    const launchers::HeroicGamesFile read =
        launchers::ReadHeroicGames(dir / "game.json", "/home/u");
    // Checked on every call, so no refusal test can pass while some games slip through. It also
    // means this helper is not for a readable file that holds games.
    EXPECT_TRUE(read.games.empty());
    // The outcome and its words must agree: words exactly when the file was refused. That lets the
    // callers test the words alone.
    EXPECT_EQ(read.read.Ok(), read.read.Words().empty());
    return read.read.Words();
}

} // namespace

TEST(LauncherReadersLutris, ReadsTheThreeValuesUnderTheTopLevelGame) {
    // The expected values are UTF-8 text, and an empty string means the file gives no such value.
    // Most cases name no Wine version and leave the last field at its default.
    struct Case {
        const char* what;
        std::string yaml;
        const char* exe;
        const char* prefix;
        const char* workingDir;
        const char* wineVersion = "";
    };
    // Some cases rest on fine points of YAML. A '#' begins a comment only after white space, so
    // pfx#not-a-comment stays whole. A single line break inside a value folds into a space and an
    // empty line becomes one break, hence "wd two\nthree". A second `game` replaces the first
    // altogether: its missing prefix comes out empty, not /first. Lines inside quoted or block
    // text are no keys, even when they look like them.
    const Case cases[] = {
        {"the launcher's own layout", LutrisExample,
         "/home/u/Games/gta-sa/drive_c/Program Files/Rockstar Games/GTA San Andreas/gta_sa.exe",
         "/home/u/Games/gta-sa",
         "/home/u/Games/gta-sa/drive_c/Program Files/Rockstar Games/GTA San Andreas", "lutris-7.2"},
        {"CRLF line breaks", WithCrLf(LutrisExample),
         "/home/u/Games/gta-sa/drive_c/Program Files/Rockstar Games/GTA San Andreas/gta_sa.exe",
         "/home/u/Games/gta-sa",
         "/home/u/Games/gta-sa/drive_c/Program Files/Rockstar Games/GTA San Andreas", "lutris-7.2"},
        {"single quotes, a doubled quote inside", R"(game:
  exe: '/home/u/It''s GTA/gta_sa.exe'
  prefix: '/home/u/pfx # no comment'
  working_dir: ''
)",
         "/home/u/It's GTA/gta_sa.exe", "/home/u/pfx # no comment", ""},
        {"double quotes with escapes", R"(game:
  exe: "C:\\Games\\\"SA\"\\gta_sa.exe"
  prefix: "/home/u/G\u00e4mes\x21\t#"
  working_dir: "/home/u/\U0001F3AE"
)",
         R"(C:\Games\"SA"\gta_sa.exe)", "/home/u/G\xC3\xA4mes!\t#", "/home/u/\xF0\x9F\x8E\xAE"},
        {"comments", R"(# A game added by hand
game:   # the game
  # exe: /commented/out.exe
  exe: /home/u/gta_sa.exe # after a plain value
  prefix: /home/u/pfx#not-a-comment
  working_dir: "/home/u/wd" # after a quoted value
#exe: /also/out.exe
)",
         "/home/u/gta_sa.exe", "/home/u/pfx#not-a-comment", "/home/u/wd"},
        {"same names in other places", R"(exe: /top/level.exe
prefix: /top/prefix
system:
  exe: /system.exe
  prefix: /system/prefix
game:
  args:
    exe: /nested.exe
    prefix: /nested/prefix
  launch_configs:
  - prefix: /config/prefix
    exe: /config.exe
    working_dir: /config/wd
  exe: /home/u/gta_sa.exe
wine:
  prefix: /wine/prefix
  working_dir: /wine/wd
)",
         "/home/u/gta_sa.exe", "", ""},
        {"game last, indented by four", R"(wine:
    version: lutris-7.2
game:
    working_dir: /wd
    exe: /e.exe
    prefix: /p
)",
         "/e.exe", "/p", "/wd", "lutris-7.2"},
        {"long values folded over lines", R"(game:
  exe: /home/u/Games/gta-sa/drive_c/Program Files/Rockstar Games/GTA San Andreas/Some
    Long Folder/gta_sa.exe
  prefix: "/home/u/a very long \
    prefix"
  working_dir: '/home/u/wd
    two

    three'
)",
         "/home/u/Games/gta-sa/drive_c/Program Files/Rockstar Games/GTA San Andreas/Some Long "
         "Folder/gta_sa.exe",
         "/home/u/a very long prefix", "/home/u/wd two\nthree"},
        {"values on the line below the key", R"(game:
  exe:
    /home/u/gta_sa.exe
  prefix: # set by hand
    "/home/u/pfx"
)",
         "/home/u/gta_sa.exe", "/home/u/pfx", ""},
        {"a repeated game replaces the first", R"(game:
  exe: /first.exe
  prefix: /first
game:
  exe: /second.exe
)",
         "/second.exe", "", ""},
        {"quoted text over lines that looks like keys", R"(game:
  exe: /home/u/gta_sa.exe
  args: "-a
  exe: /hidden.exe"
  title: 'x
  prefix: /hidden'
  notes: |
    working_dir: /block
)",
         "/home/u/gta_sa.exe", "", ""},
        {"a comment right after a closing quote", "game:\n  exe: '/a'#c\n", "/a", "", ""},
        {"byte order mark, document markers", "\xEF\xBB\xBF---\ngame:\n  exe: /x.exe\n...\n",
         "/x.exe", "", ""},
        {"a relative exe, a wine build of the launcher's", R"(game:
  exe: drive_c/Games/GTA San Andreas/gta_sa.exe
  prefix: ~/Games/gta-sa
wine:
  version: wine-ge-8-26-x86_64
)",
         "drive_c/Games/GTA San Andreas/gta_sa.exe", "~/Games/gta-sa", "", "wine-ge-8-26-x86_64"},
        // The top mapping, `game`, and the rest up to the limit.
        {"nesting to the limit",
         "game:\n  exe: /x.exe\n  deep: " + std::string(launchers::DepthLimit - 2, '[') +
             std::string(launchers::DepthLimit - 2, ']') + "\n",
         "/x.exe", "", ""},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The same file is written again for each case, so its old text must be gone before the
        // reader sees it.
        WriteFile(dir / "game.yml", c.yaml);
        const launchers::LutrisFile read = launchers::ReadLutrisGame(dir / "game.yml");
        // Stops at a refusal, as comparing the blank values of a refused file would only add noise
        // to the reader's words.
        ASSERT_TRUE(read.read) << read.read.Words();
        const launchers::LutrisGame& game = read.game;
        // The bytes are decoded as UTF-8 outright. Building a wxString straight from the literal
        // would use the locale's encoding, and the cases with an umlaut or an emoji would then
        // depend on the machine.
        EXPECT_EQ(wxString::FromUTF8(c.exe), game.exe);
        EXPECT_EQ(wxString::FromUTF8(c.prefix), game.prefix);
        EXPECT_EQ(wxString::FromUTF8(c.workingDir), game.workingDir);
        EXPECT_EQ(wxString::FromUTF8(c.wineVersion), game.wineVersion);
    }
}

TEST(LauncherReadersLutris, NoExeNamesNoGameAndJunkIsRefusedWithWhy) {
    // Two outcomes that both leave the values blank are kept apart here: a file that is sound but
    // names no game, and one the reader refuses.
    struct Case {
        const char* what;
        std::string yaml;
        // The loader refuses it, saying why (these words, where given, else any); otherwise the
        // file is read and names no game.
        bool refused;
        const char* why = nullptr;
    };
    // The binary case passes its length, 31, since NUL bytes would otherwise end the string early,
    // and its first byte stands in a literal of its own because the E of ELF would be read as one
    // more hex digit. The nesting case takes DepthLimit - 1 lists inside two mappings, one level
    // over the limit. The last case opens 200000 lists and closes none, so the refusal must come
    // from counting the depth; a reader that called itself for each level could run out of stack.
    const Case cases[] = {
        {"no exe", "game:\n  prefix: /p\n  working_dir: /w\n", false},
        {"an exe only in other sections", "system:\n  exe: /system.exe\ngame:\n  prefix: /p\n",
         false},
        {"an empty exe", "game:\n  exe:\n  prefix: /p\n", false},
        {"a null exe", "game:\n  exe: ~\n  prefix: /p\n", false},
        {"an empty quoted exe", "game:\n  exe: \"\"\n", false},
        {"an exe that is a list", "game:\n  exe:\n    - /a.exe\n", false},
        {"an exe that is a mapping", "game:\n  exe:\n    path: /a.exe\n", false},
        {"a game that is a list", "game:\n- exe: /x.exe\n  prefix: /p\n", false},
        {"a game that is text", "game: /x.exe\n", false},
        {"a NUL made by an escape", "game:\n  exe: \"/a\\0.exe\"\n", false},
        {"empty file", "", true, "It holds no YAML document."},
        {"only comments", "# exe: /x.exe\n", true, "It holds no YAML document."},
        {"binary",
         std::string("\x7F"
                     "ELF\x02\x01\x01\0\0\0\ngame:\n  exe: /x.exe\n",
                     31),
         true, "It holds bytes that are no text (control characters, or no UTF-8)."},
        {"a control character", "game:\n  exe: /x\x1B.exe\n", true,
         "It holds bytes that are no text (control characters, or no UTF-8)."},
        {"prose", "This is no game file.\ngame:\n  exe: /x.exe\n", true},
        {"a list at the top", "- game:\n    exe: /x.exe\n", true, "Its top level is no mapping."},
        {"an unknown escape", "game:\n  exe: \"C:\\q.exe\"\n", true},
        {"text after a closing quote", "game:\n  exe: \"/a\" b\n", true},
        {"a tab for indentation", "game:\n\texe: /x.exe\n", true},
        {"a colon and space in a plain value", "game:\n  exe: /a: b\n", true,
         "yaml-cpp: error at line 2, column 10: illegal map value"},
        {"bytes that are no UTF-8", "game:\n  exe: /home/\xFF.exe\n", true,
         "It holds bytes that are no text (control characters, or no UTF-8)."},
        {"an escaped surrogate", "game:\n  exe: \"/a\\uD800.exe\"\n", true},
        {"a line less indented than the top", "  game:\n    exe: /x.exe\nwine: {}\n", true},
        {"two documents", "game:\n  exe: /x.exe\n---\ngame:\n  exe: /y.exe\n", true,
         "It holds 2 YAML documents, not one."},
        {"nesting past the limit",
         "game:\n  exe: /x.exe\n  deep: " + std::string(launchers::DepthLimit - 1, '[') +
             std::string(launchers::DepthLimit - 1, ']') + "\n",
         true, "It nests deeper than 64 levels."},
        {"nesting far past the limit",
         "game:\n  exe: /x.exe\n  deep: " + std::string(200000, '[') + "\n", true,
         "It nests deeper than 64 levels."},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile(dir / "game.yml", c.yaml);
        const launchers::LutrisFile read = launchers::ReadLutrisGame(dir / "game.yml");
        EXPECT_EQ(!c.refused, read.read.Ok()) << read.read.Words();
        EXPECT_EQ(c.refused, !read.read.Words().empty());
        // The words are compared only where the case gives them. For the other refusals it is
        // enough that there are some, which the line above has checked.
        if (c.why) {
            EXPECT_EQ(c.why, read.read.Words());
        }
        // Holds for the files that are read as well: without a usable exe the prefix and the
        // working folder are dropped too, even where the file gives them, as in the first case
        // with /p and /w.
        EXPECT_EQ("", read.game.exe);
        EXPECT_EQ("", read.game.prefix);
        EXPECT_EQ("", read.game.workingDir);
    }
}

TEST(LauncherReadersLutris, ReadsRegularFilesUpToOneMebibyteOnly) {
    TempDir dir;
    const std::string yaml = "game:\n  exe: /x.exe\n";
    // Filled up with empty lines, which mean nothing to YAML, to exactly LutrisFileLimit bytes.
    // One more byte makes the file that must be refused, so the pair pins the limit from both
    // sides.
    const std::string atLimit = yaml + std::string(launchers::LutrisFileLimit - yaml.size(), '\n');
    WriteFile(dir / "limit.yml", atLimit);
    WriteFile(dir / "over.yml", atLimit + "\n");
    // The target is relative and so is looked up in the link's own folder. A link to a regular
    // file counts as one.
    ASSERT_EQ(0, ::symlink("limit.yml", Native(dir / "link.yml").c_str()));
    MakeDirs(dir / "folder.yml");
    // Opening a FIFO for reading normally waits until someone opens it for writing. Nobody does
    // here, so a reader that opened it that way would hang the test instead of failing it.
    ASSERT_EQ(0, ::mkfifo(Native(dir / "fifo.yml").c_str(), 0600));

    struct Case {
        const char* name;
        wxString why; // empty: read
    };
    const Case cases[] = {
        {"limit.yml", ""},
        {"link.yml", ""},
        {"over.yml", "It is larger than 1048576 bytes."},
        {"missing.yml", wxSysErrorMsgStr(ENOENT)},
        {"folder.yml", "It is no file."},
        {"fifo.yml", "It is no file."}, // no wait for a writer
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const launchers::LutrisFile read = launchers::ReadLutrisGame(dir / c.name);
        EXPECT_EQ(c.why.empty(), read.read.Ok());
        EXPECT_EQ(c.why, read.read.Words());
        // A refused file must leave the game blank, so the outcome and the value are checked
        // against each other for each name.
        EXPECT_EQ(c.why.empty() ? "/x.exe" : "", read.game.exe);
    }
}

TEST(LauncherReadersHeroic, ReadsEveryGamesPrefix) {
    // `expected` lists prefix and Proton flag for each game, in the order the games are to be
    // returned. A game left out of the list is one the reader must skip.
    struct Case {
        const char* what;
        std::string json;
        Prefixes expected;
    };
    const Case cases[] = {
        {"a Proton game", HeroicExample, {{"/home/u/Games/Heroic/Prefixes/gta/pfx", true}}},
        {"a Wine game",
         R"({"gta": {"winePrefix": "/home/u/Prefixes/gta", "wineVersion": {"bin": "/usr/bin/wine", "name": "Wine Default", "type": "wine"}}})",
         {{"/home/u/Prefixes/gta", false}}},
        {"several games, noise around them",
         R"({
  "version": "v0",
  "explicit": true,
  "winePrefix": "/not/a/game",
  "b": {"wineVersion": {"type": "proton"}, "winePrefix": "/b"},
  "none": {"wineVersion": {"type": "wine"}},
  "a": {"winePrefix": "/a"},
  "number": {"winePrefix": 12},
  "empty": {"winePrefix": ""},
  "c": {"winePrefix": "/c", "wineVersion": "proton"},
  "d": {"winePrefix": "/d", "wineVersion": {"type": 1}},
  "list": [{"winePrefix": "/in/a/list"}]
})",
         {{"/b/pfx", true}, {"/a", false}, {"/c", false}, {"/d", false}}},
        {"nested values that must not be taken",
         R"({"g": {
  "otherSettings": [1, -2.5e+3, 0, 0.5E-2, {"winePrefix": "/nested", "wineVersion": {"type": "proton"}}, [], {}, [[null]]],
  "winePrefix": "/g",
  "wineVersion": {"type": "proton", "inner": {"type": "wine"}, "more": ["wine"]},
  "env": {"wineVersion": {"type": "wine"}, "winePrefix": "/env"}
}})",
         {{"/g/pfx", true}}},
        {"escapes",
         R"({"g": {"winePrefix": "\/home\/u\/G\u00e4mes \"1\"\\x\ud83c\udfae\tz", "wine\u0056ersion": {"type": "pro\u0074on"}}})",
         {{"/home/u/G\xC3\xA4mes \"1\"\\x\xF0\x9F\x8E\xAE\tz/pfx", true}}},
        {"a Proton prefix ending in slashes",
         R"({"g": {"winePrefix": "/p//", "wineVersion": {"type": "proton"}}})",
         {{"/p/pfx", true}}},
        {"white space everywhere",
         "\xEF\xBB\xBF \r\n\t{ \"g\" :\n{\t\"winePrefix\"\r\n:\"/p\" } }\n\n",
         {{"/p", false}}},
        {"a repeated key takes the later value",
         R"({"g": {"winePrefix": "/old", "wineVersion": {"type": "proton"}, "winePrefix": "/new", "wineVersion": {}}, "h": {"winePrefix": "/h"}, "g": {"winePrefix": "/newer"}})",
         {{"/newer", false}, {"/h", false}}},
        {"a prefix under the home folder, as Heroic writes it",
         R"({"g": {"winePrefix": "~/Games/Heroic/Prefixes/gta", "wineVersion": {"type": "proton"}}, "h": {"winePrefix": "~"}, "i": {"winePrefix": "~other/x"}, "j": {"winePrefix": "/a/~/b"}})",
         {{"/home/u/Games/Heroic/Prefixes/gta/pfx", true},
          {"/home/u", false},
          {"~other/x", false},
          {"/a/~/b", false}}},
        {"no games", "{}", {}},
        // The file's object, the game's and the rest up to the limit.
        {"arrays nested to the limit",
         R"({"g": {"winePrefix": "/p", "x": )" + NestedArrays(launchers::DepthLimit - 2) + "}}",
         {{"/p", false}}},
        {"objects nested to the limit",
         R"({"g": {"winePrefix": "/p", "x": )" + NestedObjects(launchers::DepthLimit - 2) + "}}",
         {{"/p", false}}},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The lists are compared whole, so a game too many fails as surely as a missing one.
        // ReadHeroic also reports when the file was refused.
        EXPECT_EQ(c.expected, ReadHeroic(dir, c.json));
    }
}

TEST(LauncherReadersHeroic, InvalidJsonGivesNothing) {
    // Each holds a game that a forgiving reader would return.
    const std::string game = R"("g": {"winePrefix": "/p"})";
    struct Case {
        const char* what;
        std::string json;
    };
    // Many of these are accepted by lenient parsers: comments, trailing commas, single quotes, a
    // leading zero, NaN. The nesting cases are sound JSON up to the last one, so what refuses them
    // is the depth: the file's object, the game's object and DepthLimit - 1 levels are one too
    // many.
    const Case cases[] = {
        {"empty file", ""},
        {"only white space", " \n"},
        {"a list at the top", "[{" + game + "}]"},
        {"a trailing comma in an object", "{" + game + ",}"},
        {"a trailing comma in a list", "{" + game + R"(, "x": [1,]})"},
        {"a missing comma", R"({"g": {"winePrefix": "/p" "x": 1}})"},
        {"single quotes", R"({'g': {'winePrefix': '/p'}})"},
        {"a key without quotes", "{g: {\"winePrefix\": \"/p\"}}"},
        {"a comment", "{" + game + " // note\n}"},
        {"a leading zero", "{" + game + R"(, "x": 01})"},
        {"a plus sign", "{" + game + R"(, "x": +1})"},
        {"a bare fraction", "{" + game + R"(, "x": .5})"},
        {"a dot without digits", "{" + game + R"(, "x": 1.})"},
        {"an exponent without digits", "{" + game + R"(, "x": 1e})"},
        {"not a number", "{" + game + R"(, "x": NaN})"},
        {"a literal in capitals", "{" + game + R"(, "x": TRUE})"},
        {"a raw tab in a string", "{\"g\": {\"winePrefix\": \"/p\tq\"}}"},
        {"an unknown escape", R"({"g": {"winePrefix": "/p\x41"}})"},
        {"a short \\u escape", R"({"g": {"winePrefix": "/p\u12G4"}})"},
        {"a lone high surrogate", R"({"g": {"winePrefix": "/p\ud83c"}})"},
        {"a high surrogate before a plain escape", R"({"g": {"winePrefix": "/p\ud83c\n"}})"},
        {"a lone low surrogate", R"({"g": {"winePrefix": "/p\udfae"}})"},
        {"text after the object", "{" + game + "} x"},
        {"two objects", "{" + game + "}{" + game + "}"},
        {"arrays nested past the limit",
         R"({"g": {"winePrefix": "/p", "x": )" + NestedArrays(launchers::DepthLimit - 1) + "}}"},
        {"objects nested past the limit",
         R"({"g": {"winePrefix": "/p", "x": )" + NestedObjects(launchers::DepthLimit - 1) + "}}"},
        {"nesting far past the limit", "{" + game + R"(, "x": )" + NestedArrays(200000) + "}"},
        {"unclosed nesting far past the limit",
         "{" + game + R"(, "x": )" + std::string(200000, '{')},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // It is enough that some words come back. The helper has by then checked that no game was
        // returned.
        EXPECT_NE("", HeroicRefusal(dir, c.json));
    }
    // The parser's own words, with where it stopped; and what the file is instead.
    EXPECT_EQ("[json.exception.parse_error.101] parse error at line 2, column 1: syntax error "
              "while parsing object - unexpected end of input; expected '}'",
              HeroicRefusal(dir, "{" + game + "\n"));
    // This text is valid JSON, so the words are the reader's own and not the parser's.
    EXPECT_EQ("Its top level is no object.", HeroicRefusal(dir, "[{" + game + "}]"));
    // The lists are all closed again, so depth is the only thing wrong with the text, and the
    // words must say so instead of reporting a syntax error.
    EXPECT_EQ("It nests deeper than 64 levels.",
              HeroicRefusal(dir, "{" + game + R"(, "x": )" + NestedArrays(200000) + "}"));
}

TEST(LauncherReadersHeroic, EveryTruncationOfAFileGivesNothing) {
    const std::string json =
        R"({"a": {"winePrefix": "/a"}, "g": {"winePrefix": "/h\u00e4\ud83c\udfae", "n": [-1.5e+2, true, false, null, {}], "wineVersion": {"type": "proton"}}})";
    TempDir dir;
    // Shows that the whole text is sound and gives both games. Without this, a mistake in the text
    // itself would make every cut below pass.
    ASSERT_EQ(2u, ReadHeroic(dir, json).size());
    // Goes from the empty file to the text without its last brace. No shorter piece can be valid,
    // because the outermost object closes only with the last character.
    for (size_t length = 0; length < json.size(); ++length) {
        SCOPED_TRACE(json.substr(0, length));
        EXPECT_NE("", HeroicRefusal(dir, json.substr(0, length)));
    }
}

TEST(LauncherReadersHeroic, ReadsRegularFilesUpToFourMebibytesOnly) {
    TempDir dir;
    const std::string json = R"({"g": {"winePrefix": "/p"}})";
    // Spaces after the closing brace are allowed in JSON, so the filling changes nothing but the
    // size. The next file has one byte more and must be refused.
    const std::string atLimit = json + std::string(launchers::HeroicFileLimit - json.size(), ' ');
    WriteFile(dir / "limit.json", atLimit);
    WriteFile(dir / "over.json", atLimit + " ");
    MakeDirs(dir / "folder.json");
    // As with the Lutris reader, a plain open of this FIFO would wait for a writer that never
    // comes, so the test also shows that the kind of file is checked without waiting.
    ASSERT_EQ(0, ::mkfifo(Native(dir / "fifo.json").c_str(), 0600));

    const Prefixes found = {{"/p", false}};
    // The file at the limit must give its game, not merely avoid a refusal.
    EXPECT_EQ(found, Simplified(launchers::ReadHeroicGames(dir / "limit.json", "/home/u").games));
    const std::pair<const char*, wxString> refused[] = {
        {"over.json", "It is larger than 4194304 bytes."},
        {"missing.json", wxSysErrorMsgStr(ENOENT)},
        {"folder.json", "It is no file."},
        {"fifo.json", "It is no file."},
    };
    for (const auto& [name, why] : refused) {
        SCOPED_TRACE(name);
        const launchers::HeroicGamesFile read = launchers::ReadHeroicGames(dir / name, "/home/u");
        // Neither kind of refusal, by size or by the kind of path, may leave games behind, and the
        // words tell which one it was.
        EXPECT_TRUE(read.games.empty());
        EXPECT_EQ(why, read.read.Words());
    }
}

// sideload_apps/library.json as Heroic 2.x writes it.
TEST(LauncherReadersHeroic, ReadsTheGamesAddedByHand) {
    using Added = std::vector<std::pair<std::string, std::string>>;
    // One whole entry, put into the cases below both alone and after others that cannot be used,
    // so it also shows that the reader goes on past those.
    const std::string game =
        R"({"runner": "sideload", "app_name": "aB3dE", "title": "GTA San Andreas", "install": {"executable": "/home/u/Games/GTA San Andreas/gta_sa.exe", "platform": "Windows", "is_dlc": false}, "folder_name": "/home/u/Games/GTA San Andreas", "is_installed": true, "canRunOffline": true})";
    struct Case {
        const char* what;
        std::string json;
        Added expected;
        bool refused = false; // no JSON object: refused, saying why
    };
    // Entries with no executable, an empty one or one that is no string are passed over, and so is
    // the bare 7. A `games` that is an object and no list still makes a readable file, only
    // without games. Refusal is kept for text whose top is no object or that breaks off.
    const Case cases[] = {
        {"Heroic's own shape",
         R"({"games": [)" + game + "]}",
         {{"aB3dE", "/home/u/Games/GTA San Andreas/gta_sa.exe"}}},
        {"the executable under the home folder, others without one",
         R"({"games": [{"app_name": "x", "install": {"executable": "~/g/gta_sa.exe"}}, {"app_name": "no-install"}, {"app_name": "empty", "install": {"executable": ""}}, {"app_name": "number", "install": {"executable": 1}}, 7, )" +
             game + "]}",
         {{"x", "/home/u/g/gta_sa.exe"}, {"aB3dE", "/home/u/Games/GTA San Andreas/gta_sa.exe"}}},
        {"no list of games", R"({"games": {"0": )" + game + "}}", {}},
        {"a list at the top", "[" + game + "]", {}, true},
        {"truncated", R"({"games": [)" + game, {}, true},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile(dir / "library.json", c.json);
        // Starts empty for each case and takes the games in the order returned, so the comparison
        // covers the order too.
        Added found;
        const launchers::HeroicSideloadedFile read =
            launchers::ReadHeroicSideloaded(dir / "library.json", "/home/u");
        for (const launchers::HeroicSideloaded& added : read.games)
            found.emplace_back(added.appName.utf8_str(), added.executable.utf8_str());
        EXPECT_EQ(c.expected, found);
        // Checked apart from the games, since an empty list comes both from a refused file and
        // from a sound one with nothing to give.
        EXPECT_EQ(c.refused, !read.read) << read.read.Words();
    }
}

// bottle.yml and data.yml as Bottles 51 writes them.
TEST(LauncherReadersBottles, ReadsTheRunnerAndTheProgramsAddedFromOutside) {
    // The second program has no `folder`. The reader is expected to leave that field empty and not
    // to work it out from the path, which the expected list below shows for samp.exe.
    const std::string bottle = R"(Arch: win64
Custom_Path: false
DLL_Overrides: {}
Environment: Gaming
External_Programs:
  4b1e7f9c-0a3d-4c55-9f0e-2d8a6b7c1e11:
    arguments: ''
    executable: gta_sa.exe
    folder: /home/u/Games/GTA San Andreas
    id: 4b1e7f9c-0a3d-4c55-9f0e-2d8a6b7c1e11
    name: gta_sa
    path: /home/u/Games/GTA San Andreas/gta_sa.exe
  9c0d:
    executable: samp.exe
    name: samp
    path: /home/u/Games/GTA San Andreas/samp.exe
Name: GTA
Path: GTA
Runner: soda-7.0-9
Windows: win10
)";
    using Programs = std::vector<std::pair<std::string, std::string>>;
    // `read` tells whether the file is accepted. For a refused one, the runner and the programs
    // are expected to be blank.
    struct Case {
        const char* what;
        std::string yaml;
        bool read;
        const char* runner;
        Programs programs;
    };
    // A program counts only if it is a mapping with a path, so one with just a name and one that
    // is plain text both drop out. Programs given as a list are ignored without refusing the file,
    // and a missing Runner is an empty string. The junk case has both an open quote and a control
    // character.
    const Case cases[] = {
        {"Bottles' own shape",
         bottle,
         true,
         "soda-7.0-9",
         {{"/home/u/Games/GTA San Andreas/gta_sa.exe", "/home/u/Games/GTA San Andreas"},
          {"/home/u/Games/GTA San Andreas/samp.exe", ""}}},
        {"no programs",
         "Name: GTA\nRunner: sys-wine-8.0\nExternal_Programs: {}\n",
         true,
         "sys-wine-8.0",
         {}},
        {"programs without a path",
         "External_Programs:\n  a:\n    name: x\n  b: text\n",
         true,
         "",
         {}},
        {"programs as a list", "External_Programs:\n- path: /x.exe\n", true, "", {}},
        {"a list at the top", "- Runner: x\n", false, "", {}},
        {"junk", "Runner: \"soda\n\x01", false, "", {}},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile(dir / "bottle.yml", c.yaml);
        const launchers::BottleFile file = launchers::ReadBottle(dir / "bottle.yml");
        // A failure here leaves the whole test, so the data.yml cases further down do not run
        // either.
        ASSERT_EQ(c.read, file.read.Ok()) << file.read.Words();
        EXPECT_EQ(c.read, file.read.Words().empty());
        const launchers::Bottle& read = file.bottle;
        EXPECT_EQ(c.runner, read.runner);
        Programs programs;
        for (const launchers::BottleProgram& program : read.programs)
            programs.emplace_back(program.path.utf8_str(), program.folder.utf8_str());
        // Path and folder are compared in pairs and in the file's order, which matters where a
        // bottle has several programs.
        EXPECT_EQ(c.programs, programs);
    }

    struct Custom {
        const char* what;
        std::string yaml;
        const char* path;
        const char* why; // empty: read
    };
    // A missing key and a null both mean that no folder was chosen: the path is empty and there
    // are no words. Only the list at the top is a refusal. The ~ becomes the home passed to the
    // reader.
    const Custom customs[] = {
        {"a folder of the player's", "custom_bottles_path: /mnt/games/Bottles\nnotes: x\n",
         "/mnt/games/Bottles", ""},
        {"under the home folder", "custom_bottles_path: ~/Bottles\n", "/home/u/Bottles", ""},
        {"none", "funding_dialog_dismissed_next: true\n", "", ""},
        {"null", "custom_bottles_path: null\n", "", ""},
        {"no mapping", "- /x\n", "", "Its top level is no mapping."},
    };
    for (const Custom& c : customs) {
        SCOPED_TRACE(c.what);
        WriteFile(dir / "data.yml", c.yaml);
        const launchers::BottlesData data =
            launchers::ReadBottlesCustomPath(dir / "data.yml", "/home/u");
        // An empty path alone does not tell a refused file from one without the setting, so the
        // words are checked as well.
        EXPECT_EQ(c.path, data.customPath);
        EXPECT_EQ(c.why, data.read.Words());
    }
}

TEST(LauncherReadersBottles, ListsFoldersAndLinksToFoldersByName) {
    TempDir dir;
    const wxString bottles = dir / "bottles";
    // The names are chosen for their order and their kind: two plain folders to list, and a hidden
    // one that must be left out.
    MakeDirs(bottles + "/b-gta/drive_c");
    MakeDirs(bottles + "/A-other");
    MakeDirs(bottles + "/.hidden");
    MakeDirs(dir / "elsewhere");
    WriteFile(bottles + "/notes.txt", "not a prefix");
    // A link to a folder counts as a folder. It is listed under its own name in `bottles`, not
    // under the place it leads to.
    ASSERT_EQ(0, ::symlink(Native(dir / "elsewhere").c_str(), Native(bottles + "/c-link").c_str()));
    // The next two must be left out: a link to a plain file, and a link whose target does not
    // exist. Looking only at whether an entry is a link would let both in.
    ASSERT_EQ(0, ::symlink("notes.txt", Native(bottles + "/d-file-link").c_str()));
    ASSERT_EQ(0, ::symlink("nowhere", Native(bottles + "/e-dangling").c_str()));

    const std::vector<wxString> expected = {bottles + "/A-other", bottles + "/b-gta",
                                            bottles + "/c-link"};
    EXPECT_EQ(expected, launchers::BottlesPrefixes(bottles));
    // A slash at the end of the folder's name must not show up doubled in the paths returned.
    EXPECT_EQ(expected, launchers::BottlesPrefixes(bottles + "/"));
    // A folder that does not exist and a path that is a plain file both give an empty list, so a
    // caller need not check the path first.
    EXPECT_TRUE(launchers::BottlesPrefixes(dir / "missing").empty());
    EXPECT_TRUE(launchers::BottlesPrefixes(bottles + "/notes.txt").empty());
}
