// The file work of a folder that keeps a second copy of the backups (another disk, a stick, a
// folder a sync client keeps): copies put in place only whole and checked, the room left, and
// the name of this computer.
#pragma once

#include "core/platform/Result.h"

#include <wx/string.h>

#include <optional>

namespace platform {

// Copy `from` to `to` as CopyFileNoReplace does (a temporary name beside `to`, flushed, renamed
// into place without ever replacing a file there), then read `to` back from the disk and compare
// it byte for byte with `from`. Where they differ, `to` is removed and the copy fails; a file
// that was at `to` before is never touched.
Result CopyFileChecked(const wxString& from, const wxString& to);

// The bytes free for this user on the file system of `folder`; none when the system cannot tell.
std::optional<long long> FreeBytesIn(const wxString& folder);

// This computer's name as the system gives it (empty when it gives none).
wxString ComputerName();

} // namespace platform
