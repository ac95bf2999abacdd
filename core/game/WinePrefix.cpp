#include "core/game/WinePrefix.h"

#include "core/platform/FileOps.h"
#include "core/platform/Links.h"

#include <wx/arrstr.h>
#include <wx/dir.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/log.h>

#include <algorithm>
#include <set>
#include <string>

namespace wineprefix {
namespace {

// user.reg grows with every program run in the prefix, but stays at a few MiB.
constexpr size_t MaxRegistrySize = 64u * 1024 * 1024;

// Where the user's shell folders are named, in user.reg.
const char ShellFoldersKey[] =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

bool IsLink(const wxString& path) {
    return wxFileName::Exists(path, wxFILE_EXISTS_SYMLINK | wxFILE_EXISTS_NO_FOLLOW);
}

// The names in `folder`, hidden ones and links included.
std::vector<wxString> NamesIn(const wxString& folder) {
    std::vector<wxString> names;
    wxLogNull quiet;
    wxDir dir;
    if (!wxDirExists(folder) || !dir.Open(folder))
        return names;
    wxString name;
    for (bool more = dir.GetFirst(&name, wxEmptyString, wxDIR_FILES | wxDIR_DIRS | wxDIR_HIDDEN);
         more; more = dir.GetNext(&name))
        names.push_back(name);
    return names;
}

// "/a/b" -> "/a", "/a" -> "/", "/" -> "/".
wxString Parent(const wxString& path) {
    const size_t slash = path.rfind('/');
    if (slash == wxString::npos || slash == 0)
        return "/";
    return path.Left(slash);
}

wxString Child(const wxString& folder, const wxString& name) {
    return folder == "/" ? "/" + name : folder + "/" + name;
}

// The absolute path `from`, then the relative path `relative`, the way the system walks them:
// ".." after a link goes up from where the link leads, not from the link's own name. Other
// names are kept as written, links included.
wxString Walk(wxString from, const wxString& relative) {
    for (const wxString& name : wxSplit(relative, '/', '\0')) {
        if (name.empty() || name == ".")
            continue;
        if (name != "..") {
            from = Child(from, name);
            continue;
        }
        if (IsLink(from)) {
            from = platform::ResolvedPath(from);
            if (from.empty())
                return from;
        }
        from = Parent(from);
    }
    return from;
}

wxString Absolute(const wxString& path) {
    return Walk("/", path.StartsWith("/") ? path : wxGetCwd() + "/" + path);
}

// Where prefix/dosdevices/<letter>: leads; the entry is looked for in both cases.
wxString DriveRoot(const wxString& prefix, wxUniChar letter) {
    const wxString devices = Child(Absolute(prefix), "dosdevices");
    const wxString names[] = {wxString(letter).Lower() + ":", wxString(letter).Upper() + ":"};
    for (const wxString& name : names) {
        const wxString entry = Child(devices, name);
        if (!IsLink(entry)) {
            if (wxFileName::DirExists(entry))
                return entry;
            continue;
        }
        const wxString to = platform::LinkText(entry);
        if (to.empty())
            continue;
        return Walk(to.StartsWith("/") ? wxString("/") : devices, to);
    }
    return wxString();
}

// `name` when it is in `folder` as written; otherwise the one entry there that equals it
// ignoring case, if there is exactly one.
wxString NameAsItExists(const wxString& folder, const wxString& name) {
    if (platform::ExistsNoFollow(Child(folder, name)))
        return name;
    wxString found;
    int matches = 0;
    for (const wxString& entryName : NamesIn(folder)) {
        if (entryName.IsSameAs(name, false)) {
            found = entryName;
            ++matches;
        }
    }
    return matches == 1 ? found : name;
}

int HexDigit(wxUniChar c) {
    if (c >= '0' && c <= '9')
        return static_cast<int>(c.GetValue() - '0');
    if (c >= 'a' && c <= 'f')
        return static_cast<int>(c.GetValue() - 'a' + 10);
    if (c >= 'A' && c <= 'F')
        return static_cast<int>(c.GetValue() - 'A' + 10);
    return -1;
}

// UTF-16 units to text, each surrogate pair made one character again.
wxString FromUnits(const std::vector<unsigned>& units) {
    wxString text;
    for (size_t i = 0; i < units.size(); ++i) {
        const unsigned unit = units[i];
        if (unit >= 0xD800 && unit < 0xDC00 && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
            units[i + 1] < 0xE000) {
            text += wxUniChar(0x10000 + ((unit - 0xD800) << 10) + (units[i + 1] - 0xDC00));
            ++i;
        } else {
            text += wxUniChar(unit);
        }
    }
    return text;
}

// A quoted string of the registry file from `at`, just past its opening quote, to its closing
// quote, which `at` is left after. Wine writes '\' and '"' escaped and anything outside ASCII as
// \x and up to four hex digits of a UTF-16 unit. False when the string does not close.
bool ReadQuoted(const wxString& line, size_t& at, wxString& text) {
    std::vector<unsigned> units;
    while (at < line.length()) {
        const wxUniChar c = line[at++];
        if (c == '"') {
            text = FromUnits(units);
            return true;
        }
        if (c != '\\' || at >= line.length()) {
            units.push_back(c.GetValue());
            continue;
        }
        const wxUniChar escaped = line[at++];
        if (escaped == 'x') {
            unsigned value = 0;
            int digits = 0;
            for (; digits < 4 && at < line.length() && HexDigit(line[at]) >= 0; ++digits)
                value = value * 16 + static_cast<unsigned>(HexDigit(line[at++]));
            units.push_back(digits > 0 ? value : 'x');
        } else if (escaped == 'n') {
            units.push_back('\n');
        } else if (escaped == 'r') {
            units.push_back('\r');
        } else if (escaped == 't') {
            units.push_back('\t');
        } else {
            units.push_back(escaped.GetValue());
        }
    }
    return false;
}

// The name in a "[name] timestamp" line, escapes kept; empty when the bracket does not close.
wxString SectionName(const wxString& line, size_t open) {
    for (size_t at = open + 1; at < line.length(); ++at) {
        if (line[at] == '\\')
            ++at;
        else if (line[at] == ']')
            return line.Mid(open + 1, at - open - 1);
    }
    return wxString();
}

// The string value `name` of `key` ("Software\\Valve\\Steam") in the registry file `regFile`,
// read a line at a time; empty when absent. Names of keys and values are compared without case,
// as Windows does.
wxString ReadStringValue(const wxString& regFile, const wxString& key, const wxString& name) {
    const platform::SmallFile read = platform::ReadSmallFile(regFile, MaxRegistrySize);
    if (!read.read)
        return wxString();
    const std::string& file = read.bytes;
    // The section's name as Wine writes it, backslashes doubled.
    wxString section = key;
    section.Replace("\\", "\\\\");
    wxString value;
    bool inSection = false;
    for (size_t begin = 0, end = 0; begin < file.size(); begin = end + 1) {
        end = file.find('\n', begin);
        if (end == std::string::npos)
            end = file.size();
        // Only section lines and, in the section, value lines are looked at; anything else (the
        // long hex values, junk) is not even converted.
        const size_t first = file.find_first_not_of(" \t", begin);
        if (first >= end || !(file[first] == '[' || (inSection && file[first] == '"')))
            continue;
        size_t last = end;
        while (last > begin && file[last - 1] == '\r')
            --last;
        const char* bytes = file.data() + begin;
        wxString line = wxString::FromUTF8(bytes, last - begin);
        if (line.empty())
            line = wxString(bytes, wxConvISO8859_1, last - begin);
        const size_t start = line.find_first_not_of(" \t");
        if (line[start] == '[') {
            inSection = SectionName(line, start).IsSameAs(section, false);
            continue;
        }
        size_t at = start + 1;
        wxString valueName;
        if (!ReadQuoted(line, at, valueName) || !valueName.IsSameAs(name, false))
            continue;
        // Only a plain string ("name"="text") is taken; other types leave it unknown.
        if (line.compare(at, 2, "=\"") == 0) {
            at += 2;
            if (!ReadQuoted(line, at, value))
                value.clear();
        }
        break;
    }
    return value;
}

} // namespace

bool IsPrefix(const wxString& folder) {
    return wxDirExists(Child(folder, "drive_c")) &&
           (wxFileExists(Child(folder, "system.reg")) || wxFileExists(Child(folder, "user.reg")));
}

wxString ToLinuxPath(const wxString& prefix, const wxString& windowsPath) {
    if (windowsPath.length() < 2 || windowsPath[1] != ':')
        return wxString();
    const wxUniChar letter = windowsPath[0];
    if (!((letter >= 'a' && letter <= 'z') || (letter >= 'A' && letter <= 'Z')))
        return wxString();
    wxString rest = windowsPath.Mid(2);
    rest.Replace("\\", "/");
    // "C:x" is relative to the drive's current folder, which only a running program has.
    if (!rest.empty() && rest[0] != '/')
        return wxString();
    std::vector<wxString> names;
    for (const wxString& name : wxSplit(rest, '/', '\0')) {
        if (name.empty() || name == ".")
            continue;
        if (name == "..") {
            if (!names.empty())
                names.pop_back();
            continue;
        }
        names.push_back(name);
    }
    wxString path = DriveRoot(prefix, letter);
    if (path.empty())
        return path;
    for (const wxString& name : names)
        path = Child(path, NameAsItExists(path, name));
    return path;
}

wxString RegistryString(const wxString& prefix, Hive hive, const wxString& key,
                        const wxString& name) {
    return ReadStringValue(Child(prefix, hive == Hive::User ? "user.reg" : "system.reg"), key,
                           name);
}

wxString PersonalFolder(const wxString& prefix) {
    const wxString value = RegistryString(prefix, Hive::User, ShellFoldersKey, "Personal");
    return value.empty() ? value : ToLinuxPath(prefix, value);
}

std::vector<wxString> DocumentsFolders(const wxString& prefix, const wxString& userName) {
    std::vector<wxString> found;
    std::set<wxString> seen;
    auto add = [&](const wxString& folder) {
        if (!wxDirExists(folder))
            return;
        const wxString real = platform::ResolvedPath(folder);
        if (seen.insert(real.empty() ? folder : real).second)
            found.push_back(folder);
    };

    const wxString personal = PersonalFolder(prefix);
    if (!personal.empty()) {
        add(personal);
        if (!found.empty())
            return found;
    }

    const wxString users = Child(Child(Absolute(prefix), "drive_c"), "users");
    std::vector<wxString> names{"steamuser"};
    if (!userName.empty() && userName != "." && userName != ".." && !userName.Contains("/") &&
        userName != "steamuser")
        names.push_back(userName);
    std::vector<wxString> others;
    for (const wxString& name : NamesIn(users)) {
        if (!name.IsSameAs("Public", false) &&
            std::find(names.begin(), names.end(), name) == names.end())
            others.push_back(name);
    }
    std::sort(others.begin(), others.end());
    names.insert(names.end(), others.begin(), others.end());

    for (const wxString& name : names) {
        add(Child(Child(users, name), "Documents"));
        add(Child(Child(users, name), "My Documents"));
    }
    return found;
}

} // namespace wineprefix
