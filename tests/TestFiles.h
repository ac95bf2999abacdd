// Small helpers for tests that work on real files in their own temporary folders.
#pragma once

#include "core/platform/Result.h"
#include "core/saves/BackupOps.h"

#include <wx/string.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

// Readable wxString values in test failure messages.
inline void PrintTo(const wxString& text, std::ostream* out) {
    *out << '"' << text.utf8_str() << '"';
}

namespace testing_files {

// A fresh folder under /tmp (the system's temporary folder on Windows), removed with everything in
// it when the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const wxString& path() const { return path_; }
    // path() + "/" + name
    wxString operator/(const wxString& name) const { return path_ + "/" + name; }

private:
    wxString path_;
};

// Keeps an environment variable's value and puts it back when it goes; Set and Unset change it
// meanwhile.
class EnvGuard {
public:
    explicit EnvGuard(const wxString& name);
    ~EnvGuard();
    EnvGuard(const EnvGuard&) = delete;
    EnvGuard& operator=(const EnvGuard&) = delete;
    void Set(const wxString& value);
    void Unset();

private:
    wxString name_;
    wxString old_;
    bool had_;
};

#ifndef __WINDOWS__
// The path as the system's calls take it.
inline std::string Native(const wxString& path) {
    return std::string(path.fn_str());
}
#endif

void WriteFile(const wxString& path, const std::string& bytes);
std::string ReadFile(const wxString& path); // empty when missing
bool Exists(const wxString& path);          // anything, links not followed
void MakeDirs(const wxString& path);
// The names in `folder`, without "." and "..".
std::set<std::string> Entries(const wxString& folder);
// Give `path` this modification time (seconds since 1970 and milliseconds).
bool SetModificationTime(const wxString& path, long long seconds, long ms = 0);
// `size` bytes that are not all alike, so that a byte at the wrong place shows.
std::string Pattern(size_t size);

// A whole save: `size` bytes (the game's own size unless a mod's is given) beginning with the
// first block's marker "BLOCK" and ending with the sum of the bytes before, named `name` (bytes 9
// on), its other bytes made from `seed`.
std::string CompleteSave(const std::string& name, unsigned seed = 1, size_t size = 202752);

// A restore of the backup `stamp` from the user-files folder's own backups folder (with its CLEO
// file into the game of `installFolder`, where given).
platform::Result
RestoreFromBackups(const wxString& userFolder, const wxString& stamp, const wxString& slot,
                   const std::function<void(saves::RestoreStep)>& afterStep = nullptr,
                   const wxString& installFolder = wxString());

// `bytes` with the sum of all bytes before the last four, plus `offBy`, in them.
std::string WithSum(std::string bytes, uint32_t offBy = 0);

// A save made to the game's layout, `size` bytes: `blocks` blocks 7,000 bytes apart, each
// beginning with "BLOCK"; the version id at 5, the name at 9 (a 100-byte field), month, day, hour
// and minute at 0x89 to 0x8C; the 17th block beginning with progress made and total progress,
// every other block with numbers of its own (so that the wrong block shows as a wrong
// completion); the sum of all bytes before the last four in them. The other bytes are below
// 0x40, so no "BLOCK" comes about by chance. With `markers` (more than `blocks`), as real saves
// are: the blocks are closer together, and the padding after them up to the sum repeats the
// save's bytes from its second block on, markers and all, so that the file holds `markers`
// markers in all (real saves: 34 and 54).
struct SaveLayout {
    std::string name = "Grove Street";
    uint32_t version = 0x35DA8175;
    int month = 6, day = 14, hour = 21, minute = 37;
    float made = 64.7f, total = 187;
    size_t blocks = 28;
    size_t markers = 0; // 0: no padding that repeats the blocks
    size_t size = 202752;
    uint32_t sumOffBy = 0;

    std::string Bytes() const;
};

// The items in this run's trash (testing_processes::RunTrashFolder()) whose .trashinfo says they
// came from `original` (its Path=, percent-decoded, against the system's name for `original`;
// on Windows the Unix name Wine gives it): their places in the trash's files/, in name order.
std::vector<wxString> TrashedItemsFrom(const wxString& original);
// The one item that came from `original`; empty when there is none, or more than one.
wxString TrashedItemFrom(const wxString& original);

// Make a file or folder unchangeable even for root (chattr +i), or changeable again. On
// Windows: the read-only attribute, which keeps a file (not a folder) from being changed.
bool SetImmutable(const wxString& path, bool immutable = true);

// Whether this run may take the steps only root may take on Linux: make a file unchangeable
// (chattr +i), give a file to another owner, run a command as another user. Always on Windows,
// where the tests need no such right.
bool HasRootPowers();

// A step only root may take: where `done` is false, the test is skipped without root, saying
// that `what` needs it (and what came before it in the test has run); as root it fails.
#define ASSERT_ROOT_STEP(done, what)                                                               \
    do {                                                                                           \
        if (!(done)) {                                                                             \
            if (!testing_files::HasRootPowers())                                                   \
                GTEST_SKIP() << (what) << " needs root: the rest of this test was not run";        \
            FAIL() << #done << " failed";                                                          \
        }                                                                                          \
    } while (false)

#ifdef __WINDOWS__
// Holds `path` open with no sharing while it lives, as a program using the file does: no one
// else may then open, move or delete it.
class InUse {
public:
    explicit InUse(const wxString& path);
    ~InUse();
    InUse(const InUse&) = delete;
    InUse& operator=(const InUse&) = delete;
    bool ok() const { return handle_ != nullptr; }

private:
    void* handle_ = nullptr;
};
#else
// A script written to `path` with the execute bits set.
void WriteScript(const wxString& path, const std::string& body);

// From now on the system refuses the call `number` (a syscall number; -1 for none) to this
// process with EPERM, as a file system refuses what it cannot keep (a FAT stick, permission
// bits). It cannot be undone: for a child process of a test only. False when it could not be set.
bool RefuseSystemCall(long number);

// Run `work` in a child process of its own and give back what it returned; nothing when the
// child did not end with status 0 (`work` ends it with another status, through _exit, to say it
// could not do its part).
std::optional<std::string> RunInChild(const std::function<std::string()>& work);
#endif

} // namespace testing_files
