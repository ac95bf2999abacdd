// What the file operations share on every system: the names of temporary files.
#include "core/platform/FileOps.h"
#include "core/platform/SmallFiles.h"

#include <algorithm>
#include <atomic>
#include <iterator>

#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/utils.h>

namespace platform {
namespace {

// The word each purpose writes into a temporary's name. Names on disk outlive a run of the
// program, so a word never changes once used.
const struct {
    TemporaryPurpose purpose;
    // Must hold no dot: ParseTemporaryName takes what follows the last dot before the numbers as
    // the word.
    const char* word;
} PurposeWords[] = {
    {TemporaryPurpose::Copy, "copy"},       {TemporaryPurpose::Patch, "patch"},
    {TemporaryPurpose::Restore, "restore"}, {TemporaryPurpose::OldBakAside, "old"},
    {TemporaryPurpose::NoBakAside, "none"}, {TemporaryPurpose::CleoSide, "cleo"},
    {TemporaryPurpose::CleoKept, "kept"},   {TemporaryPurpose::NoCleoKept, "nocleo"},
};

// Empty for a purpose without an entry in the table; ParseTemporaryName would not know such a name
// again, so a new purpose needs its word there.
wxString WordOf(TemporaryPurpose purpose) {
    for (const auto& entry : PurposeWords) {
        if (entry.purpose == purpose)
            return entry.word;
    }
    return wxString();
}

} // namespace

// For "a.b", purpose Copy and process 812 the first name is ".a.b.copy-812-1". The process id
// keeps running programs apart, the counter the calls within one. The name is only looked up, not
// reserved: the caller creates the file in a way that fails if it exists.
wxString TemporaryNameBeside(const wxString& path, TemporaryPurpose purpose) {
    // Taken by the catalogue's worker and the window's thread alike: no two get the same number.
    static std::atomic<unsigned> counter{0};
    wxFileName name(path);
    for (;;) {
        wxFileName candidate(name.GetPath(),
                             wxString::Format(".%s.%s-%ld-%u", name.GetFullName(), WordOf(purpose),
                                              static_cast<long>(wxGetProcessId()), ++counter));
        // A file left by an earlier process with the same id only costs a number.
        if (!ExistsNoFollow(candidate.GetFullPath()))
            return candidate.GetFullPath();
    }
}

bool ExistsNoFollow(const wxString& path) {
    return wxFileName::Exists(path, wxFILE_EXISTS_ANY | wxFILE_EXISTS_NO_FOLLOW);
}

// The first try has no number and the second ends in "-2". As with temporary names, nothing holds
// the name for the caller.
wxString FreeNameLike(const wxString& path, const wxString& word) {
    for (int number = 1;; ++number) {
        const wxString candidate =
            path + "." + word + (number == 1 ? wxString() : wxString::Format("-%d", number));
        if (!ExistsNoFollow(candidate))
            return candidate;
    }
}

// Cuts from the right, since the original name may hold dots and dashes itself:
// ".my-save.b.copy-812-3" gives the counter 3, the process 812, the word "copy" and the original
// "my-save.b". Each of the three pointers may be null, and on false none is written to.
bool ParseTemporaryName(const wxString& name, wxString* original, TemporaryPurpose* purpose,
                        long* pid) {
    // ".<original>.<purpose>-<pid>-<counter>"
    if (!name.StartsWith("."))
        return false;
    const size_t lastDash = name.rfind('-');
    if (lastDash == wxString::npos || lastDash == 0)
        return false;
    const size_t pidDash = name.rfind('-', lastDash - 1);
    if (pidDash == wxString::npos)
        return false;
    const size_t purposeDot = name.rfind('.', pidDash);
    // A dot at 0 is the leading one, and a dot at 1 would leave an empty original.
    if (purposeDot == wxString::npos || purposeDot <= 1)
        return false;
    // Both numbers are plain digits, as TemporaryNameBeside writes them; a process id is
    // never 0.
    auto digits = [](const wxString& text) {
        return !text.empty() && text.find_first_not_of("0123456789") == wxString::npos;
    };
    const wxString pidText = name.Mid(pidDash + 1, lastDash - pidDash - 1);
    const wxString counterText = name.Mid(lastDash + 1);
    long number = 0;
    // The digit test turns away signs and spaces that ToLong would take; ToLong turns away a
    // process id too large for a long. The counter is never converted, so its length does not
    // matter.
    if (!digits(pidText) || !digits(counterText) || !pidText.ToLong(&number) || number <= 0)
        return false;
    const wxString word = name.Mid(purposeDot + 1, pidDash - purposeDot - 1);
    const auto known = std::find_if(std::begin(PurposeWords), std::end(PurposeWords),
                                    [&word](const auto& entry) { return word == entry.word; });
    if (known == std::end(PurposeWords))
        return false;
    if (original)
        *original = name.Mid(1, purposeDot - 1);
    if (purpose)
        *purpose = known->purpose;
    if (pid)
        *pid = number;
    return true;
}

bool IsTemporaryName(const wxString& name) {
    return ParseTemporaryName(name, nullptr, nullptr, nullptr);
}

// Shared by the check of a file's size before reading and the one in ReadInBlocks, so both give
// the same words.
Result TooLarge(size_t limit) {
    return Result::Failure(wxString::Format(_("It is larger than %llu bytes."),
                                            static_cast<unsigned long long>(limit)));
}

// `expected` only sizes the buffer; the end is where `read` gives no more bytes. The content is
// gathered apart from `file`, so a failure returns with `bytes` empty.
SmallFile ReadInBlocks(size_t limit, size_t expected,
                       const std::function<Block(char*, size_t)>& read) {
    SmallFile file;
    std::string content;
    content.reserve(expected);
    char block[65536];
    for (;;) {
        const Block got = read(block, sizeof block);
        if (!got.read) {
            file.read = got.read;
            return file;
        }
        // Zero means the end only because a failed block has already returned above.
        if (got.got == 0)
            break;
        content.append(block, got.got);
        // Checked after each block, as a file can grow while it is read. With a limit of 100000, a
        // full first block (65536) passes and a full second (131072) is refused; exactly the limit
        // is allowed.
        if (content.size() > limit) {
            file.read = TooLarge(limit);
            return file;
        }
    }
    file.bytes.swap(content);
    return file;
}

} // namespace platform
