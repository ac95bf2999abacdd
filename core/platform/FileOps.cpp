// What the file operations share on every system: the names of temporary files and waiting.
#include "core/platform/FileOps.h"

#include <chrono>
#include <thread>

#include <wx/filename.h>
#include <wx/utils.h>

namespace platform {

wxString TemporaryNameBeside(const wxString& path, const wxString& purpose) {
    static unsigned counter = 0;
    wxFileName name(path);
    for (;;) {
        wxFileName candidate(name.GetPath(),
                             wxString::Format(".%s.%s-%ld-%u", name.GetFullName(), purpose,
                                              static_cast<long>(wxGetProcessId()), ++counter));
        if (!wxFileName::Exists(candidate.GetFullPath(),
                                wxFILE_EXISTS_ANY | wxFILE_EXISTS_NO_FOLLOW))
            return candidate.GetFullPath();
    }
}

wxString FreeNameLike(const wxString& path, const wxString& word) {
    for (int number = 1;; ++number) {
        const wxString candidate =
            path + "." + word + (number == 1 ? wxString() : wxString::Format("-%d", number));
        if (!wxFileName::Exists(candidate, wxFILE_EXISTS_ANY | wxFILE_EXISTS_NO_FOLLOW))
            return candidate;
    }
}

bool ParseTemporaryName(const wxString& name, wxString* original, wxString* purpose, long* pid) {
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
    if (!digits(pidText) || !digits(counterText) || !pidText.ToLong(&number) || number <= 0)
        return false;
    if (original)
        *original = name.Mid(1, purposeDot - 1);
    if (purpose)
        *purpose = name.Mid(purposeDot + 1, pidDash - purposeDot - 1);
    if (pid)
        *pid = number;
    return true;
}

bool IsTemporaryName(const wxString& name) {
    wxString purpose;
    return ParseTemporaryName(name, nullptr, &purpose, nullptr) &&
           (purpose == "copy" || purpose == "restore" || purpose == "old" || purpose == "none" ||
            purpose == "patch");
}

void SleepMilliseconds(int milliseconds) {
    // std::this_thread::sleep_for resumes after a signal until the whole time has passed.
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

} // namespace platform
