/*
 * Gives tests real files to work on: temporary folders, reading and writing, file times, locks,
 * lookups in the run's trash, and made-up save files with a valid or deliberately wrong sum. Guard
 * objects undo their change when they go, so a test's folder and environment do not leak into the
 * next test. On Linux it also runs work in a forked child, which is the place for
 * RefuseSystemCall, as that cannot be undone. The save builders fill the body first, then lay the
 * fixed fields over it, and write the sum last because it covers everything before it.
 */
#include "tests/TestFiles.h"

#include "core/saves/SaveSlots.h"

#include <wx/utils.h>

#include <algorithm>
#include <cctype>
#include <cstdint>

#include "core/platform/Folders.h"
#include "core/saves/BackupOps.h"
#include "tests/TestProcesses.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#ifdef __WINDOWS__
#include <windows.h>
#else
#include <cerrno>
#include <cstddef>
#include <fcntl.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <wx/filename.h>

namespace testing_files {
namespace {
std::filesystem::path SystemPath(const wxString& path) {
#ifdef __WINDOWS__
    return std::filesystem::path(path.ToStdWstring());
#else
    return std::filesystem::path(std::string(path.fn_str()));
#endif
}
} // namespace

TempDir::TempDir() {
#ifdef __WINDOWS__
    // The system's folder for temporary files, in the form its own calls give.
    static unsigned counter = 0;
    const std::filesystem::path base = std::filesystem::temp_directory_path();
    for (;;) {
        const std::filesystem::path candidate =
            base / (L"brimvale-test-" + std::to_wstring(wxGetProcessId()) + L"-" +
                    std::to_wstring(++counter));
        std::error_code error;
        // An existing folder gives false without an error, so the loop tries the next number; a
        // real error throws below instead of looping for ever.
        if (std::filesystem::create_directory(candidate, error)) {
            path_ = wxString(candidate.wstring());
            if (path_.EndsWith("\\"))
                path_.RemoveLast();
            return;
        }
        if (error)
            throw std::runtime_error("cannot make a temporary folder");
    }
#else
    // A writable array, not a pointer to a literal: mkdtemp puts the name it chose in place of the
    // X characters.
    char name[] = "/tmp/brimvale-test-XXXXXX";
    if (!::mkdtemp(name))
        throw std::runtime_error("mkdtemp failed");
    path_ = name;
#endif
}

TempDir::~TempDir() {
#ifndef __WINDOWS__
    // Files made immutable by a test would stay: clear the flag first.
    std::system(("chattr -R -i '" + std::string(path_.fn_str()) + "' 2>/dev/null").c_str());
#endif
    (void)platform::RemoveFolderTree(path_);
}

void WriteFile(const wxString& path, const std::string& bytes) {
    std::ofstream out(SystemPath(path), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A file that could not be opened leaves the stream failed, so this check covers the opening
    // as well as the write.
    if (!out)
        throw std::runtime_error("cannot write " + std::string(path.utf8_str()));
}

std::string ReadFile(const wxString& path) {
    std::ifstream in(SystemPath(path), std::ios::binary);
    std::ostringstream content;
    // An empty file and a missing one both come back as an empty string; Exists tells them apart.
    content << in.rdbuf();
    return content.str();
}

bool Exists(const wxString& path) {
    return wxFileName::Exists(path, wxFILE_EXISTS_ANY | wxFILE_EXISTS_NO_FOLLOW);
}

void MakeDirs(const wxString& path) {
    wxFileName::Mkdir(path, 0777, wxPATH_MKDIR_FULL);
}

std::set<std::string> Entries(const wxString& folder) {
    std::set<std::string> names;
    std::error_code error;
    // A folder that is missing or cannot be read gives an empty set, as the error code form does
    // not throw. An error on the way ends the walk with the names found so far.
    for (std::filesystem::directory_iterator entry(SystemPath(folder), error), end;
         !error && entry != end; entry.increment(error))
        names.insert(entry->path().filename().u8string());
    return names;
}

namespace {
// %XX sequences turned back into their bytes, as a .trashinfo's Path= is written.
std::string PercentDecoded(const std::string& text) {
    std::string bytes;
    for (size_t i = 0; i < text.size(); ++i) {
        // Both digits must lie inside the text: "a%20b" becomes "a b", while a "%2" at the end is
        // kept as it stands. The casts matter because isxdigit must not be given a negative char.
        if (text[i] == '%' && i + 2 < text.size() &&
            std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
            bytes.push_back(static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16)));
            i += 2;
        } else {
            bytes.push_back(text[i]);
        }
    }
    return bytes;
}

// The Path= of a .trashinfo's [Trash Info] group, decoded; empty when it has none.
std::string TrashInfoPath(const std::string& info) {
    std::istringstream lines(info);
    std::string line;
    bool inGroup = false;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // Every group header sets the flag anew, so a Path= line under another group is passed
        // over.
        if (!line.empty() && line[0] == '[')
            inGroup = line == "[Trash Info]";
        else if (inGroup && line.rfind("Path=", 0) == 0)
            return PercentDecoded(line.substr(5));
    }
    return std::string();
}

// The name a trash's .trashinfo gives `path`.
std::string TrashName(const wxString& path) {
#ifdef __WINDOWS__
    // Wine's own call for the Unix name of a Windows path (kernel32, Wine only).
    using UnixName = char*(CDECL*)(const wchar_t*);
    const auto unixName = reinterpret_cast<UnixName>(reinterpret_cast<void (*)()>(
        ::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    // Where kernel32 has no such function the pointer is null and the name stays empty, which
    // makes TrashedItemsFrom find nothing. A name that is returned is on the process heap and is
    // freed here once copied.
    char* name = unixName ? unixName(path.wc_str()) : nullptr;
    if (!name)
        return std::string();
    std::string text = name;
    ::HeapFree(::GetProcessHeap(), 0, name);
    return text;
#else
    return std::string(path.fn_str());
#endif
}
} // namespace

std::vector<wxString> TrashedItemsFrom(const wxString& original) {
    const wxString trash = testing_processes::RunTrashFolder();
    const std::string wanted = TrashName(original);
    std::vector<wxString> items;
    if (trash.empty() || wanted.empty())
        return items;
    const std::string suffix = ".trashinfo";
    for (const std::string& name : Entries(trash + "/info")) {
        // The length check comes first: for a shorter name the subtraction would wrap round. A
        // name that is nothing but the suffix is skipped too, as it would leave no item name.
        if (name.size() <= suffix.size() ||
            name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
            continue;
        if (TrashInfoPath(ReadFile(trash + "/info/" + wxString::FromUTF8(name))) != wanted)
            continue;
        // The item shares its name with the info file, less the suffix: info/a.sav.trashinfo
        // belongs to files/a.sav. The original's own name is no guide, since a trash renames an
        // item whose name is already taken.
        const wxString item =
            trash + "/files/" + wxString::FromUTF8(name.substr(0, name.size() - suffix.size()));
        // An info file whose item has gone does not count as a trashed item.
        if (Exists(item))
            items.push_back(item);
    }
    return items;
}

wxString TrashedItemFrom(const wxString& original) {
    const std::vector<wxString> items = TrashedItemsFrom(original);
    return items.size() == 1 ? items.front() : wxString();
}

bool SetModificationTime(const wxString& path, long long seconds, long ms) {
#ifdef __WINDOWS__
    // 100 ns steps since 1601.
    const unsigned long long ticks = (seconds * 1000ULL + ms + 11644473600000ULL) * 10000ULL;
    // The 64-bit count is split into its low and high halves. For 1 s and 500 ms after 1970 it is
    // (1500 + 11644473600000) * 10000.
    FILETIME time{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
    // The backup flag is what lets CreateFileW open a folder, so folders can be given a time too.
    HANDLE file = ::CreateFileW(path.wc_str(), FILE_WRITE_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    // The null leaves the creation time alone; access and modification time both get the new
    // value.
    const bool set = ::SetFileTime(file, nullptr, &time, &time) != 0;
    ::CloseHandle(file);
    return set;
#else
    // Access time first, then modification time. The milliseconds become nanoseconds, which must
    // stay below one second, so ms has to be 0 to 999.
    const struct timespec times[2] = {{static_cast<time_t>(seconds), ms * 1000000},
                                      {static_cast<time_t>(seconds), ms * 1000000}};
    return ::utimensat(AT_FDCWD, path.fn_str(), times, 0) == 0;
#endif
}

#ifdef __WINDOWS__
InUse::InUse(const wxString& path) {
    HANDLE handle = ::CreateFileW(path.wc_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    // A failed open returns INVALID_HANDLE_VALUE, which is not null. Leaving handle_ null instead
    // is what makes ok() false and keeps the destructor from closing anything.
    if (handle != INVALID_HANDLE_VALUE)
        handle_ = handle;
}

InUse::~InUse() {
    if (handle_)
        ::CloseHandle(static_cast<HANDLE>(handle_));
}

bool HasRootPowers() {
    return true;
}

bool SetImmutable(const wxString& path, bool immutable) {
    // The present attributes are read first so that just the read-only bit changes and the others
    // are kept.
    const DWORD attributes = ::GetFileAttributesW(path.wc_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return false;
    return ::SetFileAttributesW(path.wc_str(), immutable ? attributes | FILE_ATTRIBUTE_READONLY
                                                         : attributes & ~FILE_ATTRIBUTE_READONLY);
}
#else
bool HasRootPowers() {
    return ::geteuid() == 0;
}

bool SetImmutable(const wxString& path, bool immutable) {
    // Quoted for the shell, a name with an apostrophe ("Quenlyn's Lab") too.
    std::string quoted = "'";
    // An apostrophe cannot be escaped inside single quotes, so the quote is closed, an escaped
    // apostrophe added and the quote opened again: it's becomes 'it'\''s'.
    for (const char c : std::string(path.fn_str()))
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    quoted += "'";
    const std::string command =
        std::string("chattr ") + (immutable ? "+i" : "-i") + " " + quoted + " 2>/dev/null";
    // Zero means chattr ran and succeeded. Without the right to set the flag, or on a file system
    // without it, the result is false.
    return std::system(command.c_str()) == 0;
}

// The result travels through a pipe, so changes the work makes to memory stay in the child. The
// child leaves through _exit, which skips the exit handlers and the flushing of stdio buffers
// copied from the parent.
std::optional<std::string> RunInChild(const std::function<std::string()>& work) {
    int fds[2];
    if (::pipe(fds) != 0)
        return std::nullopt;
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return std::nullopt;
    }
    if (pid == 0) {
        ::close(fds[0]);
        const std::string out = work();
        const bool written =
            ::write(fds[1], out.data(), out.size()) == static_cast<ssize_t>(out.size());
        ::_exit(written ? 0 : 4);
    }
    ::close(fds[1]);
    // With the parent's own write end closed, the read below sees the end of the data once the
    // child is gone. Reading comes before waitpid: a child with more output than the pipe holds
    // would otherwise wait for a reader while the parent waited for it.
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        text.append(buffer, static_cast<size_t>(n));
    }
    ::close(fds[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A child killed by a signal counts as failed, whatever text it had already sent.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    return text;
}

bool RefuseSystemCall(long number) {
    // Loads the call's number and compares it: a match falls through to the EPERM answer, anything
    // else jumps over that one instruction to the allow.
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<unsigned>(number), 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (EPERM & SECCOMP_RET_DATA)),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog program{static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
    // The first prctl has to come first: without it the kernel refuses a filter from an
    // unprivileged process. Programs the process starts later inherit the filter.
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

void WriteScript(const wxString& path, const std::string& body) {
    // The file must exist before its mode can be set, and chmod, unlike the mode given at
    // creation, is not cut down by the umask.
    WriteFile(path, body);
    ::chmod(path.fn_str(), 0755);
}
#endif

// Relies on the order the members are declared in: old_ must be constructed before wxGetEnv fills
// it while had_ is being set.
EnvGuard::EnvGuard(const wxString& name) : name_(name), had_(wxGetEnv(name, &old_)) {}

EnvGuard::~EnvGuard() {
    // A variable that was set to an empty value is set again, not removed; had_ keeps the two
    // cases apart.
    if (had_)
        wxSetEnv(name_, old_);
    else
        wxUnsetEnv(name_);
}

void EnvGuard::Set(const wxString& value) {
    wxSetEnv(name_, value);
}

void EnvGuard::Unset() {
    wxUnsetEnv(name_);
}

std::string Pattern(size_t size) {
    std::string bytes(size, '\0');
    // The i / 251 term breaks the repeat every 256 bytes that i * 131 alone would have: byte 0 is
    // 0, but byte 256 is 1.
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 131 + i / 251) & 0xFF);
    return bytes;
}

// The size must be at least 34 to hold a full name: 20 bytes from 9 on, a zero at 29, then the
// four sum bytes. Longer names are cut to 20 bytes. The same name, seed and size give the same
// bytes.
std::string CompleteSave(const std::string& name, unsigned seed, size_t size) {
    std::string bytes(size, '\0');
    uint32_t state = seed * 2654435761u + 7;
    for (size_t i = 0; i + 4 < bytes.size(); ++i) {
        state = state * 1664525u + 1013904223u;
        // The top byte is used because the low bits of a generator like this repeat after a few
        // steps.
        bytes[i] = static_cast<char>(state >> 24);
    }
    bytes.replace(0, 5, "BLOCK");
    const std::string field = name.substr(0, 20);
    std::copy(field.begin(), field.end(), bytes.begin() + 9);
    bytes[9 + field.size()] = '\0';
    uint32_t sum = 0;
    // Summed after the marker and name are in place, as both count towards it.
    for (size_t i = 0; i + 4 < bytes.size(); ++i)
        sum += static_cast<unsigned char>(bytes[i]);
    for (int i = 0; i < 4; ++i)
        bytes[bytes.size() - 4 + i] = static_cast<char>(sum >> (8 * i));
    return bytes;
}

namespace {
// The default 28 blocks fit the default size: the last begins at 27 * 7000 = 189000, below the sum
// at 202748.
constexpr size_t BlockSpacing = 7000;

void PutLittleEndian(std::string& bytes, size_t at, uint32_t value) {
    // Lowest byte first whatever the machine's own order: 0x35DA8175 is stored as 75 81 DA 35.
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<char>(value >> (8 * i));
}

} // namespace

// `bytes` with the sum of all bytes before the last four, plus `offBy`, in them.
std::string WithSum(std::string bytes, uint32_t offBy) {
    uint32_t sum = 0;
    for (size_t i = 0; i + 4 < bytes.size(); ++i)
        sum += static_cast<unsigned char>(bytes[i]);
    // Needs at least four bytes. With offBy 0 the sum is right; another value gives a save whose
    // only flaw is its sum.
    PutLittleEndian(bytes, bytes.size() - 4, sum + offBy);
    return bytes;
}

static void PutFloat(std::string& bytes, size_t at, float value) {
    uint32_t bits;
    // Copies the float's bits; a plain conversion would store 64.7 as the integer 64.
    std::memcpy(&bits, &value, sizeof bits);
    PutLittleEndian(bytes, at, bits);
}

std::string SaveLayout::Bytes() const {
    std::string bytes(size, '\0');
    const size_t body = size - 4;
    for (size_t i = 0; i < body; ++i)
        bytes[i] = static_cast<char>((i * 131 + i / 251) & 0x3F);
    // With padding: the spacing at which `markers` markers, the last one whole, fill the body.
    const size_t spacing = markers > blocks ? (body - 5) / (markers - 1) : BlockSpacing;
    // With 34 markers in the default size the spacing is 202743 / 33 = 6143, so the last marker
    // begins at 202719 and ends before the sum at 202748.
    for (size_t block = 0; block < blocks; ++block) {
        const size_t at = block * spacing;
        bytes.replace(at, 5, "BLOCK");
        PutFloat(bytes, at + 5, block == 16 ? made : static_cast<float>(block));
        PutFloat(bytes, at + 9, block == 16 ? total : 187.0f);
    }
    // The padding repeats the blocks from the second on: a marker at every `spacing` bytes.
    if (markers > blocks) {
        // Copying from blocks - 1 spacings back makes position 28 repeat block 1, 29 repeat block
        // 2 and so on, block 0 being left out. This needs at least two blocks, and going upwards
        // lets long padding repeat bytes already copied.
        for (size_t i = blocks * spacing; i < body; ++i)
            bytes[i] = bytes[i - (blocks - 1) * spacing];
    }
    // Must follow the block loop, which also wrote its two numbers into the first block at 5 and
    // 9, where the version and name belong.
    PutLittleEndian(bytes, 5, version);
    bytes.replace(9, 100, std::string(100, '\0'));
    // Replaces as many bytes as it writes, so nothing after it shifts. The name must fit the 100
    // bytes just cleared.
    bytes.replace(9, name.size(), name);
    bytes[0x89] = static_cast<char>(month);
    bytes[0x8A] = static_cast<char>(day);
    bytes[0x8B] = static_cast<char>(hour);
    bytes[0x8C] = static_cast<char>(minute);
    return WithSum(bytes, sumOffBy);
}

platform::Result RestoreFromBackups(const wxString& userFolder, const wxString& stamp,
                                    const wxString& slot,
                                    const std::function<void(saves::RestoreStep)>& afterStep,
                                    const wxString& installFolder) {
    // The install folder is last in this helper but third in RestoreBackupFrom. As all these
    // arguments are strings, a swap would still compile.
    return saves::RestoreBackupFrom(saves::BackupsFolderPath(userFolder), userFolder, installFolder,
                                    stamp, slot, afterStep);
}

} // namespace testing_files
