/*
 * Turns the bottles on disk into KnownGame entries by reading YAML files and listing folders.
 * BottlesGames drives the rest: for each base folder it takes the custom bottles folder from
 * data.yml, lists the bottles there and in the base's own folder, then reads each bottle.yml. A
 * file that fails to load is handed to NoteUnread with its result, and the walk goes on. The
 * functions share no state.
 */
#include "core/game/launchers/Bottles.h"

#include "core/game/launchers/LauncherFiles.h"
#include "core/game/launchers/Yaml.h"
#include "core/platform/Folders.h"
#include "core/platform/Paths.h"

#include <wx/filefn.h>
#include <wx/filename.h>

#include <algorithm>

using platform::JoinPath;

namespace launchers {

BottlesData ReadBottlesCustomPath(const wxString& dataYml, const wxString& home) {
    BottlesData data;
    const YamlFile yaml = LoadYamlMapping(dataYml, BottlesFileLimit);
    wxString path;
    // A failed read leaves customPath empty, so BottlesGames still goes on to the base's own
    // bottles folder.
    if (!yaml.read)
        data.read = yaml.read;
    else if (YamlPath(Child(yaml.root, "custom_bottles_path"), path))
        data.customPath = ExpandHome(path, home);
    return data;
}

BottleFile ReadBottle(const wxString& bottleYml) {
    BottleFile file;
    const YamlFile yaml = LoadYamlMapping(bottleYml, BottlesFileLimit);
    // Filled apart from `file` and copied in only at the end, so that both early returns hand back
    // an empty bottle.
    Bottle read;
    if (!yaml.read) {
        file.read = yaml.read;
        return file;
    }
    // The programs are given up together with an unusable runner, yet file.read stays a success.
    if (!YamlPath(Child(yaml.root, "Runner"), read.runner))
        return file;
    const YAML::Node programs = Child(yaml.root, "External_Programs");
    if (programs.IsMap()) {
        for (const auto& entry : programs) {
            BottleProgram program;
            if (!YamlPath(Child(entry.second, "path"), program.path) || program.path.empty() ||
                !YamlPath(Child(entry.second, "folder"), program.folder))
                continue;
            read.programs.push_back(program);
        }
    }
    file.bottle = read;
    return file;
}

std::vector<wxString> BottlesPrefixes(const wxString& bottlesFolder) {
    std::vector<wxString> names;
    for (const platform::Subfolder& folder : platform::ListSubfolders(bottlesFolder)) {
        if (!folder.name.empty() && !folder.name.StartsWith("."))
            names.push_back(folder.name);
    }
    std::sort(names.begin(), names.end());
    const wxString base = bottlesFolder.EndsWith("/") ? bottlesFolder : bottlesFolder + "/";
    std::vector<wxString> prefixes;
    for (const wxString& name : names)
        prefixes.push_back(base + name);
    return prefixes;
}

Known BottlesGames(const wxString& home) {
    Known known;
    // Bottles' own folder: natively, and as the Flatpak keeps it.
    std::vector<wxString> bases;
    AddOnce(bases, JoinPath(XdgFolder("XDG_DATA_HOME", home, ".local/share"), "bottles"));
    AddOnce(bases, JoinPath(home, ".var/app/com.usebottles.bottles/data/bottles"));
    for (const wxString& base : bases) {
        std::vector<wxString> folders;
        const wxString dataYml = JoinPath(base, "data.yml");
        const BottlesData data = ReadBottlesCustomPath(dataYml, home);
        NoteUnread(known.unread, dataYml, data.read);
        const wxString& custom = data.customPath;
        if (!custom.empty() && wxDirExists(custom))
            folders.push_back(custom);
        // The custom folder is searched before the base's own, not instead of it; AddOnce is used
        // because both may be the same path.
        AddOnce(folders, JoinPath(base, "bottles"));
        for (const wxString& folder : folders) {
            for (const wxString& prefix : BottlesPrefixes(folder)) {
                const wxString bottleYml = JoinPath(prefix, "bottle.yml");
                const BottleFile read = ReadBottle(bottleYml);
                NoteUnread(known.unread, bottleYml, read.read);
                const Bottle& bottle = read.bottle;
                KnownGame game;
                game.prefix = prefix;
                // Runner "soda-9" gives base/runners/soda-9/bin/wine. For an empty name, one
                // starting with "sys-" or one holding "/", game.wine is left unset.
                if (!bottle.runner.empty() && !bottle.runner.StartsWith("sys-") &&
                    !bottle.runner.Contains("/"))
                    game.wine = ProgramIfThere(
                        JoinPath(JoinPath(base, "runners"), bottle.runner + "/bin/wine"));
                // The bottle is listed without an exe even when its bottle.yml could not be read,
                // since the prefix comes from the folder alone.
                known.games.push_back(game);
                for (const BottleProgram& program : bottle.programs) {
                    KnownGame added = game;
                    added.exe = ExpandHome(program.path, home);
                    added.workingDir = ExpandHome(program.folder, home);
                    // With home "/home/u", "~/g/a.exe" becomes "/home/u/g/a.exe" and is listed; a
                    // path such as "C:\g\a.exe" is left out.
                    if (added.exe.StartsWith("/"))
                        known.games.push_back(added);
                }
            }
        }
    }
    return known;
}

} // namespace launchers
