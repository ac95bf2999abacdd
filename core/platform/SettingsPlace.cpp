// Writing the settings store, the same on every system: the toolkit's store says why it failed
// only through its log, so what it logs meanwhile is caught and turned into the result.
#include "core/platform/SettingsPlace.h"

#include <wx/config.h>
#include <wx/intl.h>
#include <wx/log.h>

namespace platform {
namespace {

// Keeps what the toolkit reports instead of showing it: the first system error code (which the
// toolkit takes at the moment the call failed) and the first message.
class FailureCatcher : public wxLog {
public:
    Result Failure() const {
        if (code_ != 0)
            return Result::Failure(code_, wxSysErrorMsgStr(code_));
        return Result::Failure(first_);
    }

protected:
    void DoLogRecord(wxLogLevel level, const wxString& message,
                     const wxLogRecordInfo& info) override {
        if (level > wxLOG_Error)
            return;
        wxUIntPtr code = 0;
        if (code_ == 0 && info.GetNumValue(wxLOG_KEY_SYS_ERROR_CODE, &code))
            code_ = static_cast<unsigned long>(code);
        if (first_.empty())
            first_ = message;
    }

private:
    unsigned long code_ = 0;
    wxString first_;
};

} // namespace

Result FlushSettingsStore(wxConfigBase& store, const std::function<void()>& writes) {
    FailureCatcher catcher;
    wxLog* const shown = wxLog::SetActiveTarget(&catcher);
    const bool wasLogging = wxLog::EnableLogging(true);
    if (writes)
        writes();
    const bool flushed = store.Flush();
    wxLog::EnableLogging(wasLogging);
    wxLog::SetActiveTarget(shown);
    const Result failure = catcher.Failure();
    // A write the store refused (the registry's key deleted meanwhile) is a failure too.
    if (flushed && failure.Words().empty())
        return Result::Success();
    return failure.Words().empty() ? Result::Failure(_("The settings could not be written."))
                                   : failure;
}

} // namespace platform
