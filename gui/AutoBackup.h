// The auto-backup timer: while a game started here runs, each tick lets the save watcher copy
// what the game has finished writing and reports what could not be backed up.
#pragma once

#include "core/saves/SaveWatcher.h"

#include <wx/timer.h>

#include <functional>
#include <vector>

class AutoBackup {
public:
    // Shows a desktop notification; false where no notification service answers.
    using Notify = std::function<bool(const wxString& title, const wxString& message)>;

    // The ticks are timer events with `timerId`, sent to `owner`; each looks at the saves of
    // `userFolder` and at the CLEO files of the game in `installFolder`. A tick whose backups
    // failed says so in the window and, for a player in a full-screen game, in one desktop
    // notification through `notify` (the desktop's own when none is given).
    AutoBackup(wxEvtHandler& owner, int timerId, saves::SaveWatcher& watcher,
               std::function<wxString()> userFolder, std::function<wxString()> installFolder,
               std::function<long()> gamePid, Notify notify = nullptr);
    ~AutoBackup();

    // Start ticking every `intervalMs`, unless already ticking.
    void Start(int intervalMs);
    // The game has ended: one last pass takes every save changed since the last backup; a save
    // still held open is waited for, a few seconds at most. Then the ticking stops and `done`
    // is called (at once when nothing was ticking).
    void Finish(std::function<void()> done = nullptr);
    bool IsRunning() const { return timer_.IsRunning(); }
    // Told the slots whose backups failed in a tick, after the window's message of each.
    void SetOnFailed(std::function<void(const std::vector<int>& slots)> onFailed) {
        onFailed_ = std::move(onFailed);
    }

    // How long the last pass waits for a save still held open, and how often it looks.
    static constexpr int LastPassLooks = 20;
    static constexpr int LastPassIntervalMs = 250;

private:
    void OnTimer(wxTimerEvent& event);
    void Tick();

    saves::SaveWatcher& watcher_;
    std::function<wxString()> userFolder_;
    std::function<wxString()> installFolder_;
    std::function<long()> gamePid_;
    Notify notify_;
    std::function<void()> finished_;
    std::function<void(const std::vector<int>& slots)> onFailed_;
    int lastPassLooksLeft_ = 0; // above zero while the last pass waits
    wxTimer timer_;
};
