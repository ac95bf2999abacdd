#include "gui/AutoBackup.h"

#include <wx/intl.h>
#include <wx/log.h>

AutoBackup::AutoBackup(saves::SaveWatcher& watcher, std::function<wxString()> userFolder,
                       std::function<long()> gamePid)
    : watcher_(watcher), userFolder_(std::move(userFolder)), gamePid_(std::move(gamePid)) {
    timer_.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Tick(); });
}

AutoBackup::~AutoBackup() {
    timer_.Stop();
}

void AutoBackup::Start(int intervalMs) {
    if (!timer_.IsRunning())
        timer_.Start(intervalMs, wxTIMER_CONTINUOUS);
}

void AutoBackup::Stop() {
    if (timer_.IsRunning())
        timer_.Stop();
}

void AutoBackup::Tick() {
    const saves::TickResult result = watcher_.Tick(userFolder_(), gamePid_());
    for (const int slot : result.newFailures)
        wxLogError(_("Can't backup the save of slot %s!"), saves::SlotText(slot));
    for (size_t i = 0; i < result.copied.size(); ++i) {
        if (onBackup_)
            onBackup_();
    }
}
