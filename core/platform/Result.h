// What a call to the system gives back: success, or the system's error code with its own words
// for it, both taken at the moment the call failed. A later call cannot overwrite them, so the
// cause travels with the result up to the message the player reads.
#pragma once

#include <wx/string.h>

namespace platform {

class [[nodiscard]] Result {
public:
    // A call that did what it was asked.
    static Result Success() { return Result(); }

    // A call that failed with the system's error `code`; `words` are the system's text for it
    // (or this program's own where the system gave no code).
    static Result Failure(unsigned long code, const wxString& words) {
        Result failed;
        failed.ok_ = false;
        failed.code_ = code;
        failed.words_ = words;
        return failed;
    }

    // A failure told by words alone, where no system call failed (a file too short to patch).
    static Result Failure(const wxString& words) { return Failure(0, words); }

    // A failure with the error code the calling thread's last system call left, read now.
    static Result LastSystemFailure();

    // True for a success.
    bool Ok() const { return ok_; }
    explicit operator bool() const { return ok_; }

    // The system's error code; 0 for a success, or a failure that had none.
    unsigned long Code() const { return code_; }

    // Why the call failed, in the system's words; empty for a success.
    const wxString& Words() const { return words_; }

private:
    Result() = default;

    bool ok_ = true;
    unsigned long code_ = 0;
    wxString words_;
};

} // namespace platform

// The program's message for a failure with, on a second line, why it happened when that is
// known: the player sees what failed and what to do about it.
inline wxString WithReason(const wxString& message, const wxString& why) {
    return why.empty() ? message : message + "\n" + why;
}
