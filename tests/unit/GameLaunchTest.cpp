/*
 * Checks the decisions behind starting the game: the nice value for a priority, whether a process
 * may take that value, and the command line for a given file. The first two are tried with plain
 * numbers, so no process has its priority changed. The command is worked out from real files of
 * several kinds, and nothing is launched.
 */
#include "core/game/GameLaunch.h"
#include "core/platform/NiceValues.h"
#include "tests/TestFiles.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

using testing_files::MakeDirs;
using testing_files::TempDir;
using testing_files::WriteFile;
using testing_files::WriteScript;

TEST(GameLaunch, NiceForPriorityMapsTheScaleOntoNiceValues) {
    // The expected values fit a straight line from 19 down to -20 with the fraction dropped toward
    // zero: 25 is 19 - 39 * 0.25 = 9.25, so 9, and 75 is -10.25, so -10. Input outside 0 to 100
    // gets the value of the nearer end.
    const std::pair<int, int> cases[] = {
        {0, 19},  {25, 9},    {50, 0},    {75, -10},   {100, -20},
        {-1, 19}, {-500, 19}, {101, -20}, {1000, -20},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.second, platform::NiceForPriority(c.first)) << c.first;
}

TEST(GameLaunch, NiceForPriorityNeverRisesWithALowerPriority) {
    // Goes ten steps past either end of the scale, so that the limits are crossed as well.
    for (int priority = -10; priority < 110; ++priority) {
        const int nice = platform::NiceForPriority(priority);
        EXPECT_GE(nice, -20) << priority;
        EXPECT_LE(nice, 19) << priority;
        EXPECT_GE(nice, platform::NiceForPriority(priority + 1)) << priority;
    }
}

TEST(GameLaunch, LaunchCommandFitsTheKindOfFile) {
    TempDir dir;
    MakeDirs(dir / "GTA San Andreas");
    const wxString script = dir / "GTA San Andreas/run game.sh";
    WriteScript(script, "#!/bin/sh\nexit 0\n");
    const wxString windowsExe = dir / "GTA San Andreas/gta_sa.exe";
    // The length is given because the literal contains null bytes; without it the string would
    // stop after three characters.
    WriteFile(windowsExe, std::string("MZ\x90\0\x03\0\0\0", 8) + std::string(200, '\0'));
    const wxString runnableWindowsExe = dir / "GTA San Andreas/gta_sa runnable.exe";
    // Has the execute bit but begins with MZ, so the bit alone must not make it a program to run
    // directly.
    WriteScript(runnableWindowsExe, "MZ not a script at all");
    const wxString plainText = dir / "readme.txt";
    WriteFile(plainText, "#!/bin/sh\nexit 0\n");
    const wxString empty = dir / "empty";
    WriteFile(empty, "");
    const wxString folder = dir / "folder.exe";
    // On a folder the execute bit means permission to enter, so a check of that bit alone would
    // take it for a program.
    MakeDirs(folder);
    ::chmod(folder.fn_str(), 0755);
    // A pipe in the game's place, with the execute bit: opening it to read would wait for a
    // writer that never comes.
    const wxString pipe = dir / "GTA San Andreas/gta-sa.exe";
    ASSERT_EQ(0, ::mkfifo(pipe.fn_str(), 0755));
    const wxString wine = "/usr/bin/wine";

    struct Case {
        const char* what;
        wxString exe;
        wxString wine;
        // Empty when the file cannot be started. A script is run by itself even if wine is given.
        std::vector<wxString> command;
    };
    const Case cases[] = {
        {"executable script", script, "", {script}},
        {"executable script, wine given", script, wine, {script}},
        {"Windows executable with wine", windowsExe, wine, {wine, windowsExe}},
        {"Windows executable without wine", windowsExe, "", {}},
        {"Windows executable with the execute bit, no wine", runnableWindowsExe, "", {}},
        {"Windows executable with the execute bit and wine",
         runnableWindowsExe,
         wine,
         {wine, runnableWindowsExe}},
        {"missing file", dir / "missing.exe", wine, {}},
        {"folder", folder, wine, {}},
        {"file without the execute bit", plainText, wine, {}},
        {"empty file without the execute bit", empty, wine, {}},
        {"empty path", "", wine, {}},
        {"a pipe", pipe, wine, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.command, game::LaunchCommand(c.exe, c.wine)) << c.what;
}

TEST(GameLaunch, RaisingThePriorityNeedsRootOrANiceLimitThatAllowsIt) {
    struct Case {
        int nice, current;
        bool root;
        long limit;
        bool allowed;
    };
    // The limit counts upward from 20: a limit of 30 allows nice values down to 20 - 30 = -10, so
    // -11 is refused. A limit of 0 allows no raising at all. What matters is the step from the
    // current value, so going from 10 to 5 needs the right although 5 is still below normal
    // priority.
    const Case cases[] = {
        {0, 0, false, 0, true},     // normal stays normal
        {19, 0, false, 0, true},    // lower is always allowed
        {-10, 0, false, 0, false},  // an ordinary user without a limit
        {-10, 0, true, 0, true},    // root
        {-10, 0, false, 30, true},  // a limit down to -10
        {-11, 0, false, 30, false}, // one step past it
        {5, 10, false, 0, false},   // already nicer than asked: raising back needs the right
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.allowed, platform::MayUseNice(c.nice, c.current, c.root, c.limit))
            << c.nice << " from " << c.current << " root " << c.root << " limit " << c.limit;
}
