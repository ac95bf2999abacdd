// Reading a Wine or Proton prefix: the folder holding drive_c, the dosdevices links that give
// each drive letter its place, and the registry files system.reg and user.reg.
#pragma once

#include <wx/string.h>

#include <vector>

namespace wineprefix {

// A folder with drive_c and at least one of system.reg and user.reg.
bool IsPrefix(const wxString& folder);

// Where the Windows path "D:\Games\x" (or "d:/Games/x") lies: the place prefix/dosdevices/d:
// leads to, then the rest with '/' between the names. The drive letter is taken without case,
// "." and ".." in the rest are applied to the names as Windows does, and a name that does not
// exist as written but exists in another case (Windows ignores case) is taken as it exists.
// Empty for a drive without an entry there and for anything that is not a drive path ("C:x",
// "relative\path", ""). The result need not exist; links inside it are left as they are.
wxString ToLinuxPath(const wxString& prefix, const wxString& windowsPath);

// The two registry files of a prefix: HKEY_CURRENT_USER's (user.reg) and HKEY_LOCAL_MACHINE's
// (system.reg).
enum class Hive { User, Machine };

// The text value `name` of the key `key` (as Windows names it below the hive, such as
// "Software\Valve\Steam") in the prefix's registry file of `hive`, as written there. Names of
// keys and values are matched without case, as Windows does. Empty when the file, the key or
// the value is missing, the value is no plain string, or the file is over 64 MiB.
wxString RegistryString(const wxString& prefix, Hive hive, const wxString& key,
                        const wxString& name);

// The user's documents folder as prefix/user.reg names it (the "Personal" value of the Explorer
// shell folders), as a path here. Empty when the file or the value is missing, the file is over
// 64 MiB, or the drive is unknown.
wxString PersonalFolder(const wxString& prefix);

// The folders that exist among: PersonalFolder; or if that does not exist, Documents and
// My Documents under drive_c/users/ of "steamuser" (Proton's user), of `userName` (plain Wine's,
// the login name), then of every other user there but Public, by name. A folder reached twice
// through links is listed once, under its first path.
std::vector<wxString> DocumentsFolders(const wxString& prefix, const wxString& userName);

} // namespace wineprefix
