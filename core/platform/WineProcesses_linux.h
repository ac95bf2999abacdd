// Wine's own processes of a prefix (its server, its services), told by what they are: shared by
// the game's holder and the program, so that both leave the same processes alone. Only the
// system's C++ library: the holder is built without the toolkit.
#pragma once

#include "ProcTable_linux.h"

#include <cctype>
#include <string>
#include <sys/types.h>
#include <vector>

namespace wine_processes {

using proc_table::ReadWhole;
using proc_table::RealPath;

// The Wine a game runs under: its prefix and the folders of its own programs, links resolved.
struct Wine {
    std::string prefix;
    std::vector<std::string> folders;
};

// The value of `name` in a NUL-separated environment, or empty.
inline std::string Variable(const std::string& environment, const std::string& name) {
    const std::string key = name + "=";
    for (size_t from = 0; from < environment.size();) {
        size_t to = environment.find('\0', from);
        if (to == std::string::npos)
            to = environment.size();
        if (environment.compare(from, key.size(), key) == 0)
            return environment.substr(from + key.size(), to - from - key.size());
        from = to + 1;
    }
    return std::string();
}

inline bool StartsWith(const std::string& text, const std::string& start) {
    return text.size() > start.size() && text.compare(0, start.size(), start) == 0 &&
           text[start.size()] == '/';
}

inline std::string Lower(std::string text) {
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Whether `pid` is one of Wine's own processes of the game's prefix (its server, its services),
// by what it is, whatever its name: it runs in the game's prefix, and its program lies in Wine's
// own folders or, for a program under Wine (which shows the Windows path it was started by), in
// the prefix's Windows folder.
inline bool IsWinesOwn(pid_t pid, const Wine& wine) {
    if (wine.prefix.empty())
        return false;
    const std::string base = proc_table::FolderOf(pid);
    const std::string environment = ReadWhole(base + "/environ");
    std::string prefix = Variable(environment, "WINEPREFIX");
    if (prefix.empty())
        prefix = Variable(environment, "HOME") + "/.wine";
    if (RealPath(prefix) != wine.prefix)
        return false;
    const std::string commandLine = ReadWhole(base + "/cmdline");
    const std::string first = commandLine.substr(0, commandLine.find('\0'));
    if (first.size() > 3 && std::isalpha(static_cast<unsigned char>(first[0])) && first[1] == ':' &&
        (first[2] == '\\' || first[2] == '/')) {
        // A Windows path: through the prefix's drive to the Windows folder, letters in any case.
        const std::string drive =
            RealPath(wine.prefix + "/dosdevices/" + Lower(first.substr(0, 2)));
        const std::string windows = RealPath(wine.prefix + "/drive_c/windows");
        if (drive.empty() || windows.empty())
            return false;
        std::string rest = first.substr(2);
        for (char& c : rest) {
            if (c == '\\')
                c = '/';
        }
        return StartsWith(Lower(drive + rest), Lower(windows));
    }
    const std::string program = RealPath(base + "/exe");
    // Wine's loader runs every Windows program, the game's too: a process of it is judged by
    // the Windows program it runs (above), never by the loader (as it shows a moment after it
    // starts, before it has taken the Windows program's name).
    const std::string name = program.substr(program.rfind('/') + 1);
    if (name == "wine" || name == "wine64" || name == "wine-preloader" ||
        name == "wine64-preloader")
        return false;
    for (const std::string& folder : wine.folders) {
        if (!program.empty() && StartsWith(program, folder))
            return true;
    }
    return false;
}

} // namespace wine_processes
