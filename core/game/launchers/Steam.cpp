/*
 * Finds Steam's folders on disk and, within them, the game, its Proton prefix and the Proton build
 * to run it with. Roots gives the Steam installations, Libraries the library folders of one root,
 * and InstallFolder and CompatData look inside one library; WindowsLibraries does the work of the
 * first two for a Steam inside a Wine prefix. Folders go through RealFolder before they are
 * compared, so one reached by several links is listed once. Lists keep the order of discovery.
 */
#include "core/game/launchers/Steam.h"

#include "core/game/WinePrefix.h"
#include "core/game/launchers/KeyValues.h"
#include "core/game/launchers/LauncherFiles.h"
#include "core/platform/FileTimes.h"
#include "core/platform/Links.h"
#include "core/platform/Paths.h"

#include <wx/dir.h>
#include <wx/filename.h>
#include <wx/textfile.h>
#include <wx/utils.h>

#include <algorithm>
#include <cstdlib>

using platform::JoinPath;

namespace steam {
namespace {

// The folder with its links resolved, or empty when it is no folder.
wxString RealFolder(const wxString& path) {
    // The empty result for a missing folder is what AddOnce below drops, so callers can pass on
    // any path without testing it.
    if (path.empty() || !wxDirExists(path))
        return wxString();
    return platform::ResolvedPath(path);
}

void AddOnce(std::vector<wxString>& list, const wxString& item) {
    if (!item.empty() && std::find(list.begin(), list.end(), item) == list.end())
        list.push_back(item);
}

} // namespace

// STEAM_DIR comes first and so leads the list. ~/.steam/steam is commonly a link to
// ~/.local/share/Steam; once resolved, both count as one root.
std::vector<wxString> Roots(const wxString& home) {
    std::vector<wxString> roots;
    wxString fromEnvironment;
    if (wxGetEnv("STEAM_DIR", &fromEnvironment))
        AddOnce(roots, RealFolder(fromEnvironment));
    for (const char* relative : {".steam/steam", ".local/share/Steam",
                                 ".var/app/com.valvesoftware.Steam/.local/share/Steam",
                                 "snap/steam/common/.local/share/Steam"})
        AddOnce(roots, RealFolder(JoinPath(home, relative)));
    return roots;
}

namespace {

// The library paths `root`'s libraryfolders.vdf names, as written; the file is noted among
// `unread` when it cannot be read.
std::vector<wxString> NamedLibraries(const wxString& root, launchers::UnreadFiles& unread) {
    std::vector<wxString> paths;
    const wxString file = JoinPath(root, "steamapps/libraryfolders.vdf");
    const KeyValues read = ReadKeyValuesFile(file);
    launchers::NoteUnread(unread, file, read.read);
    for (const KeyValue& node : read.top) {
        if (!node.isBlock || node.key.CmpNoCase("libraryfolders") != 0)
            continue;
        // The number test keeps the old shape's other texts out: "1" "/mnt/games" is a library,
        // "ContentStatsID" with its value is not. A block without a "path" adds an empty text,
        // which RealFolder and AddOnce drop later.
        for (const KeyValue& entry : node.children) {
            // Today's shape: "0" { "path" "..." }; the old one: "1" "/path".
            if (entry.isBlock)
                paths.push_back(entry.ValueOf("path"));
            else if (entry.key.IsNumber())
                paths.push_back(entry.value);
        }
    }
    return paths;
}

} // namespace

LibraryFolders Libraries(const wxString& root) {
    LibraryFolders libraries;
    // The root is a library itself and goes in before the file is read, so it is listed even when
    // the file is missing or unreadable.
    AddOnce(libraries.folders, RealFolder(root));
    for (const wxString& path : NamedLibraries(root, libraries.unread))
        AddOnce(libraries.folders, RealFolder(path));
    return libraries;
}

LibraryFolders WindowsLibraries(const wxString& prefix) {
    // Where Steam's installer says it put Steam (the user's key, then the machine's: the 32-bit
    // view in a 64-bit prefix, the only one in a 32-bit prefix), then its usual folders.
    struct Entry {
        wineprefix::Hive hive;
        const char* key;
        const char* name;
    };
    // The order matters: it decides which root, and so which libraries, come first in the result.
    const Entry entries[] = {
        {wineprefix::Hive::User, "Software\\Valve\\Steam", "SteamPath"},
        {wineprefix::Hive::Machine, "Software\\Wow6432Node\\Valve\\Steam", "InstallPath"},
        {wineprefix::Hive::Machine, "Software\\Valve\\Steam", "InstallPath"},
    };
    std::vector<wxString> roots;
    for (const Entry& entry : entries) {
        const wxString written =
            wineprefix::RegistryString(prefix, entry.hive, entry.key, entry.name);
        if (!written.empty())
            AddOnce(roots, RealFolder(wineprefix::ToLinuxPath(prefix, written)));
    }
    for (const char* folder : {"drive_c/Program Files (x86)/Steam", "drive_c/Program Files/Steam"})
        AddOnce(roots, RealFolder(JoinPath(prefix, folder)));

    LibraryFolders libraries;
    for (const wxString& root : roots) {
        // A root counts only with a steamapps folder, so a Steam folder without one adds nothing.
        if (!wxDirExists(JoinPath(root, "steamapps")))
            continue;
        AddOnce(libraries.folders, root);
        // These are Windows paths. The file writes "D:\\Games" with doubled backslashes, the
        // KeyValues parser makes them single, and ToLinuxPath then finds the folder through the
        // prefix.
        for (const wxString& path : NamedLibraries(root, libraries.unread))
            AddOnce(libraries.folders, RealFolder(wineprefix::ToLinuxPath(prefix, path)));
    }
    return libraries;
}

GameFolder InstallFolder(const wxString& library) {
    GameFolder found;
    const wxString manifest =
        JoinPath(library, wxString("steamapps/appmanifest_") + GameAppId + ".acf");
    const KeyValues read = ReadKeyValuesFile(manifest);
    launchers::NoteUnread(found.unread, manifest, read.read);
    // Only the first AppState block is used: each way through it returns. An unreadable manifest
    // has no entries, so the loop is skipped and the folder stays empty.
    for (const KeyValue& node : read.top) {
        if (!node.isBlock || node.key.CmpNoCase("AppState") != 0)
            continue;
        const wxString folder = node.ValueOf("installdir");
        // A plain folder name in steamapps/common, nothing that leads elsewhere.
        if (folder.empty() || folder.Contains("/") || folder == "." || folder == "..")
            return found;
        const wxString path = JoinPath(JoinPath(library, "steamapps/common"), folder);
        // A manifest can outlive its game's files; the folder then stays empty, and nothing is
        // noted as unread.
        if (wxDirExists(path))
            found.folder = path;
        return found;
    }
    return found;
}

// Tests for "pfx" but returns the folder above it, which is the one ProtonFor searches for
// config_info.
wxString CompatData(const wxString& library) {
    const wxString compat = JoinPath(JoinPath(library, "steamapps/compatdata"), GameAppId);
    return wxDirExists(JoinPath(compat, "pfx")) ? compat : wxString();
}

// Climbs from the end of the path to the nearest "steamapps" and returns its parent:
// "/mnt/g/steamapps/common/Game" gives "/mnt/g". The name must match in case; without one the
// result is empty.
wxString LibraryOf(const wxString& folder) {
    wxFileName name = wxFileName::DirName(folder);
    while (name.GetDirCount() > 0) {
        if (name.GetDirs().Last() == "steamapps") {
            name.RemoveLastDir();
            return name.GetPath();
        }
        name.RemoveLastDir();
    }
    return wxString();
}

// Prefers the build that the prefix's config_info points to, and falls back on the most recently
// modified one among `libraries` and `roots`. Empty when neither way finds a `proton` script.
wxString ProtonFor(const wxString& compatData, const std::vector<wxString>& libraries,
                   const std::vector<wxString>& roots) {
    // config_info: the Proton build's version on the first line, then files inside that build.
    wxTextFile info;
    if (wxFileName::FileExists(JoinPath(compatData, "config_info")) &&
        info.Open(JoinPath(compatData, "config_info"))) {
        // Starts at 1 to pass over the version line.
        for (size_t line = 1; line < info.GetLineCount(); ++line) {
            wxFileName inside(info.GetLine(line).Strip(wxString::both));
            // Climbs from the file named to the first folder that holds a `proton` script:
            // "/s/Proton 8/files/lib/" tries lib, then files, then "Proton 8". Blank or relative
            // lines never enter the loop.
            while (inside.IsAbsolute() && inside.GetDirCount() > 0) {
                if (wxFileName::FileExists(JoinPath(inside.GetPath(), "proton")))
                    return inside.GetPath();
                inside.RemoveLastDir();
            }
        }
    }
    // Else the newest Proton there is.
    std::vector<wxString> places;
    for (const wxString& library : libraries)
        places.push_back(JoinPath(library, "steamapps/common"));
    for (const wxString& root : roots)
        places.push_back(JoinPath(root, "compatibilitytools.d"));
    wxString newest;
    long long newestTime = 0;
    for (const wxString& place : places) {
        wxDir dir;
        if (!wxDirExists(place) || !dir.Open(place))
            continue;
        wxString name;
        for (bool more = dir.GetFirst(&name, wxEmptyString, wxDIR_DIRS); more;
             more = dir.GetNext(&name)) {
            const wxString candidate = JoinPath(place, name);
            // Both tests are needed: steamapps/common also holds games, and a folder with a
            // fitting name may lack the script. Lower() lets "GE-Proton" and "proton" match alike.
            if (!name.Lower().Contains("proton") ||
                !wxFileName::FileExists(JoinPath(candidate, "proton")))
                continue;
            // Age is the script's modification time; the version in the folder's name plays no
            // part.
            const long long when = platform::ModifiedMs(JoinPath(candidate, "proton"));
            // The first candidate is taken whatever its time. On equal times the earlier one
            // stays, so libraries go before compatibilitytools.d.
            if (newest.empty() || when > newestTime) {
                newest = candidate;
                newestTime = when;
            }
        }
    }
    return newest;
}

} // namespace steam
