// File operations with the guarantees the save backups rely on. Each returns whether it
// succeeded; none of them shows anything.
#pragma once

#include <wx/string.h>

namespace platform {

// Copy `from` to `to` without ever replacing an existing `to`. The copy is written to a
// temporary file in the target folder and only linked into place once it is complete and on
// disk, so a failure (disk full, source gone) leaves no partial target behind. The target keeps
// the source's modification time and permission bits.
bool CopyFileNoReplace(const wxString& from, const wxString& to);

// Rename `from` to `to`, failing if `to` exists. Atomic: never replaces anything.
bool MoveFileNoReplace(const wxString& from, const wxString& to);

// Swap two existing files in one step, so that neither name is ever missing. False where the
// file system cannot do that (the caller then takes another way) or either file is missing.
bool ExchangeFiles(const wxString& a, const wxString& b);

// True for the names TemporaryNameBeside makes.
bool IsTemporaryName(const wxString& name);

// Delete one file (not a folder).
bool RemoveFile(const wxString& path);

// Block the calling thread for `milliseconds`, however often a signal interrupts the sleep.
void SleepMilliseconds(int milliseconds);

// A name for a temporary file beside `path` that does not exist yet (hidden, unique per call).
wxString TemporaryNameBeside(const wxString& path, const wxString& purpose);

} // namespace platform
