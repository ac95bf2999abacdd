// File operations with the guarantees the save backups rely on. Those that change files return
// a platform::Result: success, or the system's error code and words taken when the call failed,
// for the player's message. None of them shows anything.
#pragma once

#include "core/platform/Result.h"

#include <wx/string.h>

#include <cstddef>
#include <string>
#include <vector>

namespace platform {

// Copy `from` to `to` without ever replacing an existing `to`. The copy is written to a
// temporary file in the target folder and only linked into place once it is complete and on
// disk, so a failure (disk full, source gone) leaves no partial target behind. The target keeps
// the source's modification time and permission bits. Where the file system refuses them (a FAT
// stick keeps no permission bits) the copy of the bytes still succeeds, and `kept`, when given,
// is told why they could not be kept (a success when they were).
Result CopyFileNoReplace(const wxString& from, const wxString& to, Result* kept = nullptr);

// Write `value` at `offset` of the file `path` (or of the file a link there names) by writing a
// patched copy beside it and putting that in place in one step: a failure leaves the file as it
// was, and another name of the same file (a hard link) keeps the old bytes. The file keeps its
// permission bits: where they cannot be given to the patched copy, nothing changes. A failure
// for a file without that offset, or one that may not be written.
Result PatchByteByCopy(const wxString& path, long offset, unsigned char value);

// Rename `from` to `to`, failing if `to` exists. Atomic: never replaces anything.
Result MoveFileNoReplace(const wxString& from, const wxString& to);

// Give the file `from` the second name `to` (a hard link), or where the file system cannot,
// copy it there (keeping what CopyFileNoReplace keeps where it can); never replaces an existing
// `to`. On Windows always a copy.
Result LinkOrCopyNoReplace(const wxString& from, const wxString& to, Result* kept = nullptr);

// Rename the file `from` to `to` in one step, replacing what `to` was.
Result MoveReplacing(const wxString& from, const wxString& to);

// Create a file at `path` holding `contents` (none: an empty file), failing if anything is there;
// it is on disk when this returns, and where it could not be written whole it is not there.
Result CreateMarker(const wxString& path, const std::string& contents = std::string());

// True when anything is at `path`, a link that leads nowhere included.
bool ExistsNoFollow(const wxString& path);

// For a symbolic link, the file it leads to (empty when it leads nowhere); otherwise `path`.
wxString FileLinkLeadsTo(const wxString& path);

// True when `a` and `b` are the same file (two names of it) or files with the same bytes.
bool SameFileOrBytes(const wxString& a, const wxString& b);

// A name beside `path` that is free: "<path>.<word>", then "<path>.<word>-2" and so on.
wxString FreeNameLike(const wxString& path, const wxString& word);

// What a temporary file beside another is for. Its word is part of its name, so that whoever
// finds it after a crash knows what was under way.
enum class TemporaryPurpose {
    Copy,        // "copy": a copy being written, linked into place once whole
    Patch,       // "patch": a patched copy of an executable, put in place once whole
    Restore,     // "restore": a backup's save waiting to take its slot
    OldBakAside, // "old": the slot's .bak moved aside during a restore
    NoBakAside,  // "none": marks that the slot had no .bak before a restore
    CleoSide,    // "cleo": marks that a restore changes the slot's CLEO file too (holds where)
    CleoKept,    // "kept": the slot's CLEO file under a second name during a restore
    NoCleoKept,  // "nocleo": marks that the slot had no CLEO file before a restore
};
// Take a name TemporaryNameBeside made apart: the name it stands beside, its purpose and the
// process that made it. False for any other name, one with a word no purpose has included.
bool ParseTemporaryName(const wxString& name, wxString* original, TemporaryPurpose* purpose,
                        long* pid);

// True for the names TemporaryNameBeside makes.
bool IsTemporaryName(const wxString& name);

// Up to `most` bytes of the regular file `path` from `offset` on; empty when it cannot be read.
// Never waits on something that is not a file (a pipe in the place of a save).
std::vector<unsigned char> ReadFilePart(const wxString& path, long offset, size_t most);

// The whole of the regular file `path` when it holds at most `limit` bytes. A failure, with the
// system's reason or the program's, for anything else: a missing file, a folder, a pipe or device
// (never waited on), a larger file, or one that grows past the limit while it is read; `bytes`
// is then empty.
struct SmallFile {
    Result read = Result::Success();
    std::string bytes;
};
SmallFile ReadSmallFile(const wxString& path, size_t limit);

// Whether the file `path` can be opened to be read: success, or the system's reason (it is not
// there, it is a folder, it is not this user's to read).
Result CanRead(const wxString& path);

// Delete one file (not a folder).
Result RemoveFile(const wxString& path);

// A name for a temporary file beside `path` that does not exist yet (hidden, unique per call).
wxString TemporaryNameBeside(const wxString& path, TemporaryPurpose purpose);

} // namespace platform
