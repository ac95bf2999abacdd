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

wxString ReadBottlesCustomPath(const wxString& dataYml, const wxString& home) {
    YAML::Node root;
    wxString path;
    if (!LoadYamlMapping(dataYml, BottlesFileLimit, root) ||
        !YamlPath(Child(root, "custom_bottles_path"), path))
        return wxString();
    return ExpandHome(path, home);
}

bool ReadBottle(const wxString& bottleYml, Bottle& out) {
    YAML::Node root;
    Bottle read;
    if (!LoadYamlMapping(bottleYml, BottlesFileLimit, root) ||
        !YamlPath(Child(root, "Runner"), read.runner))
        return false;
    const YAML::Node programs = Child(root, "External_Programs");
    if (programs.IsMap()) {
        for (const auto& entry : programs) {
            BottleProgram program;
            if (!YamlPath(Child(entry.second, "path"), program.path) || program.path.empty() ||
                !YamlPath(Child(entry.second, "folder"), program.folder))
                continue;
            read.programs.push_back(program);
        }
    }
    out = read;
    return true;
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

std::vector<KnownGame> BottlesGames(const wxString& home) {
    std::vector<KnownGame> known;
    // Bottles' own folder: natively, and as the Flatpak keeps it.
    std::vector<wxString> bases;
    AddOnce(bases, JoinPath(XdgFolder("XDG_DATA_HOME", home, ".local/share"), "bottles"));
    AddOnce(bases, JoinPath(home, ".var/app/com.usebottles.bottles/data/bottles"));
    for (const wxString& base : bases) {
        std::vector<wxString> folders;
        const wxString custom = ReadBottlesCustomPath(JoinPath(base, "data.yml"), home);
        if (!custom.empty() && wxDirExists(custom))
            folders.push_back(custom);
        AddOnce(folders, JoinPath(base, "bottles"));
        for (const wxString& folder : folders) {
            for (const wxString& prefix : BottlesPrefixes(folder)) {
                Bottle bottle;
                KnownGame game;
                game.prefix = prefix;
                if (ReadBottle(JoinPath(prefix, "bottle.yml"), bottle) && !bottle.runner.empty() &&
                    !bottle.runner.StartsWith("sys-") && !bottle.runner.Contains("/"))
                    game.wine = ProgramIfThere(
                        JoinPath(JoinPath(base, "runners"), bottle.runner + "/bin/wine"));
                known.push_back(game);
                for (const BottleProgram& program : bottle.programs) {
                    KnownGame added = game;
                    added.exe = ExpandHome(program.path, home);
                    added.workingDir = ExpandHome(program.folder, home);
                    if (added.exe.StartsWith("/"))
                        known.push_back(added);
                }
            }
        }
    }
    return known;
}

} // namespace launchers
