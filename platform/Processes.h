// What the program asks the system about the game's processes.
#pragma once

#include <wx/string.h>

namespace platform {

// True while `pid` names a live process. A process that has ended but is not reaped yet
// (a zombie) counts as gone, and so does one that never was.
bool ProcessIsAlive(long pid);

// True while any process of process group `pgid` is alive (zombies count as gone).
bool GroupIsAlive(long pgid);

// True if any live process of process group `pgid` holds `path` open for writing.
bool GroupHoldsFileForWriting(long pgid, const wxString& path);

// The nice value that the game's process group currently has, or 0 when it cannot be read.
int NiceOfProcess(long pid);

// Give every process of group `pgid` the nice value `nice`. Returns false when the system
// refuses (raising the priority needs privileges); the group then keeps its priority.
bool SetGroupNice(long pgid, int nice);

// Give process `pid` the nice value `nice`; false when the system refuses.
bool SetProcessNice(long pid, int nice);

// Full path of `program` found in the folders of the PATH variable, or empty.
wxString FindInPath(const wxString& program);

} // namespace platform
