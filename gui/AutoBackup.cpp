/*
 * Drives a save watcher from a timer: Start sets it ticking, Tick has the watcher look at the
 * folders and reports what failed, and Finish turns the ticking into a countdown that ends in the
 * caller's callback. lastPassLooksLeft_ tells the two modes apart, zero for plain ticking and
 * above zero for the last pass. The ticks are events sent to the owner, which has to outlive this
 * object because the destructor unbinds from it.
 */
#include "gui/AutoBackup.h"

#include "gui/Reasons.h"

#include <wx/intl.h>
#include <wx/log.h>
#include <wx/notifmsg.h>

namespace {

bool ShowDesktopNotification(const wxString& title, const wxString& message) {
    wxNotificationMessage notification(title, message, nullptr, wxICON_WARNING);
    return notification.Show(wxNotificationMessage::Timeout_Auto);
}

} // namespace

AutoBackup::AutoBackup(wxEvtHandler& owner, int timerId, saves::SaveWatcher& watcher,
                       std::function<wxString()> userFolder,
                       std::function<wxString()> installFolder, std::function<long()> gamePid,
                       Notify notify)
    : watcher_(watcher), userFolder_(std::move(userFolder)),
      installFolder_(std::move(installFolder)), gamePid_(std::move(gamePid)),
      notify_(notify ? std::move(notify) : Notify(ShowDesktopNotification)),
      timer_(&owner, timerId) {
    owner.Bind(wxEVT_TIMER, &AutoBackup::OnTimer, this, timerId);
}

AutoBackup::~AutoBackup() {
    timer_.Stop();
    timer_.GetOwner()->Unbind(wxEVT_TIMER, &AutoBackup::OnTimer, this, timer_.GetId());
}

void AutoBackup::OnTimer(wxTimerEvent&) {
    Tick();
}

void AutoBackup::Start(int intervalMs) {
    // A Start during the last pass gets past this check: it drops the countdown and goes back to
    // plain ticking at the new interval.
    if (timer_.IsRunning() && lastPassLooksLeft_ == 0)
        return;
    lastPassLooksLeft_ = 0;
    watcher_.StartWatching(userFolder_());
    timer_.Start(intervalMs, wxTIMER_CONTINUOUS);
}

void AutoBackup::Finish(std::function<void()> done) {
    if (!timer_.IsRunning()) {
        if (done)
            done();
        return;
    }
    // A second Finish during the last pass replaces the callback but does not restart the
    // countdown.
    if (done)
        finished_ = std::move(done);
    if (lastPassLooksLeft_ > 0)
        return; // already on its last pass
    lastPassLooksLeft_ = LastPassLooks;
    timer_.Start(LastPassIntervalMs, wxTIMER_CONTINUOUS);
    // The first look comes at once, so 20 looks 250 ms apart wait about 4.75 seconds at most (19
    // intervals).
    Tick();
}

void AutoBackup::Tick() {
    const bool lastPass = lastPassLooksLeft_ > 0;
    const saves::TickResult result =
        watcher_.Tick(userFolder_(), installFolder_(), gamePid_(), lastPass);
    wxString told;
    for (const saves::SlotFailure& failure : result.newFailures) {
        wxLogError("%s", WithReason(wxString::Format(_("Can't backup the save of slot %s!"),
                                                     saves::SlotText(failure.slot)),
                                    failure.why));
        if (!told.empty())
            told += "\n";
        told += failure.why.empty() ? wxString::Format(_("Slot %s could not be backed up."),
                                                       saves::SlotText(failure.slot))
                                    : wxString::Format(_("Slot %s could not be backed up: %s"),
                                                       saves::SlotText(failure.slot), failure.why);
    }
    // One notification a tick at most, and none when nothing failed. Where no notification
    // service answers, the window's message is all there is.
    if (!told.empty())
        notify_(_("Brimvale: a save was not backed up"), told);
    if (onFailed_ && !result.newFailures.empty()) {
        std::vector<int> slots;
        for (const saves::SlotFailure& failure : result.newFailures)
            slots.push_back(failure.slot);
        onFailed_(slots);
    }
    // These copies were made, so they are only logged as warnings and reach neither the
    // notification nor onFailed_.
    for (const saves::SlotFailure& note : result.notKept)
        wxLogWarning("%s", WithReason(wxString::Format(_("The backup of slot %s holds the save's "
                                                         "bytes, but not its file time or "
                                                         "permissions."),
                                                       saves::SlotText(note.slot)),
                                      note.why));
    // The count goes down only while something is still pending; the pass ends early once nothing
    // is, or at the look that brings the count to zero.
    if (lastPass && (!watcher_.HasPending() || --lastPassLooksLeft_ == 0)) {
        lastPassLooksLeft_ = 0;
        timer_.Stop();
        // Taken out and cleared after the timer has stopped, so that done may call Start or Finish
        // again without this code overwriting the new state.
        auto done = std::move(finished_);
        finished_ = nullptr;
        if (done)
            done();
    }
}
