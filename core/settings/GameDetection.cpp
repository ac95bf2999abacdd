/*
 * Finds installed copies of the game by walking Steam's libraries first and the launchers' records
 * second, and merges both into one list through Add. ChooseGame then picks one entry by the age of
 * its saves, and FindGameFolders hands that entry on together with the files that could not be
 * read. Paths are resolved before they enter the list, because Add recognises duplicates by
 * comparing them as text. LauncherUserFolder skips the list and tests prefixes taken from the
 * environment.
 */
#include "core/settings/GameDetection.h"

#include "core/settings/FirstRun.h"

#include "core/game/LaunchRoute.h"
#include "core/game/LauncherGames.h"
#include "core/game/WinePrefix.h"
#include "core/game/launchers/Steam.h"
#include "core/platform/FileTimes.h"
#include "core/platform/Links.h"
#include "core/platform/Paths.h"
#include "core/saves/SaveSlots.h"

#include <wx/dir.h>
#include <wx/filename.h>
#include <wx/utils.h>

using platform::JoinPath;

namespace settings {
namespace {

const wxString UserFilesName = "GTA San Andreas User Files";

// An empty folder fails the first test. AddPrefix relies on that when a launcher names no program,
// and falls back to InstallIn.
bool HasGame(const wxString& folder) {
    return wxDirExists(folder) && wxFileName::FileExists(game::GameExe(folder));
}

// The game's user-files folder in a prefix, or empty.
wxString UserFilesIn(const wxString& prefix, const wxString& userName) {
    // The first documents folder that holds the user files wins, so the order DocumentsFolders
    // gives decides between several.
    for (const wxString& documents : wineprefix::DocumentsFolders(prefix, userName)) {
        const wxString folder = JoinPath(documents, UserFilesName);
        if (wxDirExists(folder))
            return platform::ResolvedPath(folder);
    }
    return wxString();
}

// The first usual install folder in a prefix that holds the game, or empty.
wxString InstallIn(const wxString& prefix) {
    for (const wxString& relative : UsualInstallFolders()) {
        const wxString folder = JoinPath(JoinPath(prefix, "drive_c"), relative);
        if (HasGame(folder))
            return platform::ResolvedPath(folder);
    }
    return wxString();
}

// Several records may describe one prefix (a bottle, and a program added to it from outside):
// the one that names the game's folder stands for the user files; one that names none is kept
// only while no other names one for the same user files.
void Add(std::vector<FoundGame>& found, const FoundGame& game) {
    if (game.installFolder.empty() && game.userFolder.empty())
        return;
    for (FoundGame& known : found) {
        if (known.installFolder == game.installFolder && known.userFolder == game.userFolder)
            return;
        // Without user files there is nothing to match two records by, so such a game is dropped
        // only as an exact duplicate.
        if (game.userFolder.empty() || known.userFolder != game.userFolder)
            continue;
        if (game.installFolder.empty())
            return;
        // The fuller record takes over the place of the poorer one, which keeps the list's order
        // for ties in ChooseGame. With user files U, ("", U) followed by (G, U) leaves one entry,
        // (G, U); (G1, U) followed by (G2, U) leaves both.
        if (known.installFolder.empty()) {
            known = game;
            return;
        }
    }
    found.push_back(game);
}

void AddPrefix(std::vector<FoundGame>& found, const wxString& prefix, const wxString& userName,
               const wxString& installFolder = wxString()) {
    if (!wineprefix::IsPrefix(prefix))
        return;
    FoundGame game;
    // The folder the launcher named goes first, but only if the game is really in it; otherwise
    // the usual folders of the prefix are tried. Either result may be empty, and Add drops the
    // record when both are.
    game.installFolder =
        HasGame(installFolder) ? platform::ResolvedPath(installFolder) : InstallIn(prefix);
    game.userFolder = UserFilesIn(prefix, userName);
    Add(found, game);
}

// The newest save in a user-files folder, invalid when there is none.
wxDateTime NewestSave(const wxString& userFolder) {
    // A default wxDateTime is invalid, which here means "no save yet": the first valid time is
    // taken without a comparison, and a folder with no saves returns it unchanged.
    wxDateTime newest;
    for (int slot = 1; slot <= saves::SlotCount; ++slot) {
        bool exists = false;
        const wxDateTime written = platform::ModificationTime(
            saves::SlotFilePath(userFolder, saves::SlotText(slot)), &exists);
        if (exists && written.IsValid() && (!newest.IsValid() || written > newest))
            newest = written;
    }
    return newest;
}

} // namespace

GameSearch FindGames(const wxString& home, const wxString& userName) {
    GameSearch search;
    std::vector<FoundGame>& found = search.games;
    auto addUnread = [&search](const launchers::UnreadFiles& unread) {
        search.unread.insert(search.unread.end(), unread.begin(), unread.end());
    };
    // Steam: the game in one library, its Proton prefix maybe in another.
    const std::vector<wxString> roots = steam::Roots(home);
    for (const wxString& root : roots) {
        const steam::LibraryFolders libraries = steam::Libraries(root);
        addUnread(libraries.unread);
        for (const wxString& library : libraries.folders) {
            const steam::GameFolder inLibrary = steam::InstallFolder(library);
            addUnread(inLibrary.unread);
            const wxString& install = inLibrary.folder;
            // A library without the game is skipped, but its unread files have been noted by then,
            // so they are still reported.
            if (!HasGame(install))
                continue;
            FoundGame game;
            game.installFolder = platform::ResolvedPath(install);
            const game::LaunchRoute route = game::RouteFor(install, home);
            // With no prefix known the game is still listed, by its install folder alone.
            if (!route.prefix.empty())
                game.userFolder = UserFilesIn(route.prefix, "steamuser");
            Add(found, game);
        }
    }
    // Wine prefixes and the games the launchers name in them.
    const launchers::Known fromLaunchers = launchers::KnownGames(home);
    addUnread(fromLaunchers.unread);
    for (const launchers::KnownGame& known : fromLaunchers.games) {
        // The launcher gives the program's path, while the checks below need its folder. An empty
        // path stays empty and makes AddPrefix search the usual folders.
        const wxString folder = known.exe.empty() ? wxString() : wxFileName(known.exe).GetPath();
        if (!known.prefix.empty()) {
            // A record with a prefix goes to AddPrefix even if its folder does not hold the game,
            // since the prefix may still have user files or an install elsewhere.
            AddPrefix(found, known.prefix, userName, folder);
        } else if (HasGame(folder)) {
            FoundGame game;
            game.installFolder = platform::ResolvedPath(folder);
            Add(found, game);
        }
    }
    return search;
}

// An empty list gives a FoundGame with both folders empty.
FoundGame ChooseGame(const std::vector<FoundGame>& found) {
    FoundGame chosen;
    wxDateTime newest;
    bool any = false;
    for (const FoundGame& game : found) {
        const wxDateTime saved =
            game.userFolder.empty() ? wxDateTime() : NewestSave(game.userFolder);
        // The first game is taken whatever its saves; a later one replaces it only with a valid
        // and strictly newer time. For games with no save, one from 10:00 and one from 12:00, the
        // choice moves to the second and ends at the third; another from 12:00 would change
        // nothing.
        if (!any || (saved.IsValid() && (!newest.IsValid() || saved > newest))) {
            chosen = game;
            newest = saved;
            any = true;
        }
    }
    return chosen;
}

FirstRunFolders FindGameFolders() {
    const GameSearch search = FindGames(wxGetHomeDir(), wxGetUserId());
    const FoundGame chosen = ChooseGame(search.games);
    FirstRunFolders folders;
    folders.installFolder = chosen.installFolder;
    folders.userFolder = chosen.userFolder;
    folders.unreadLauncherFiles = search.unread;
    return folders;
}

wxString LauncherUserFolder(const std::function<wxString(const wxString&)>& variable,
                            const wxString& userName) {
    std::vector<wxString> prefixes;
    if (const wxString compatData = variable("STEAM_COMPAT_DATA_PATH"); !compatData.empty()) {
        // SteamAppId is looked at only when STEAM_COMPAT_DATA_PATH is unset or empty. It becomes a
        // folder name below, so a value that is not a number is ignored.
        prefixes.push_back(JoinPath(compatData, "pfx"));
    } else if (const wxString appId = variable("SteamAppId"); !appId.empty() && appId.IsNumber()) {
        // (Steam's own files name its libraries; the game's prefix is in one of them.)
        for (const wxString& root : steam::Roots(wxGetHomeDir())) {
            // The id does not tell which library holds the prefix, so each one gives a candidate;
            // those without user files drop out in the loop at the end.
            for (const wxString& library : steam::Libraries(root).folders)
                prefixes.push_back(JoinPath(library, "steamapps/compatdata/" + appId + "/pfx"));
        }
    }
    // WINEPREFIX is added last, so it counts only when no Steam candidate holds the user files.
    if (const wxString prefix = variable("WINEPREFIX"); !prefix.empty())
        prefixes.push_back(prefix);
    for (const wxString& prefix : prefixes) {
        if (const wxString folder = UserFilesIn(prefix, userName); !folder.empty())
            return folder;
    }
    return wxString();
}

} // namespace settings
