// The auto-backup timer: while a game started here runs, each tick lets the save watcher copy
// what the game has finished writing and reports what could not be backed up.
#pragma once

#include "core/saves/SaveWatcher.h"

#include <wx/timer.h>

#include <functional>

class AutoBackup {
public:
    AutoBackup(saves::SaveWatcher& watcher, std::function<wxString()> userFolder,
               std::function<long()> gamePid);
    ~AutoBackup();

    // Start ticking every `intervalMs`, unless already ticking.
    void Start(int intervalMs);
    void Stop();
    bool IsRunning() const { return timer_.IsRunning(); }
    int Interval() const { return timer_.GetInterval(); }

    // One tick now.
    void Tick();

    // Told once for every backup taken.
    void SetOnBackup(std::function<void()> handler) { onBackup_ = std::move(handler); }

private:
    saves::SaveWatcher& watcher_;
    std::function<wxString()> userFolder_;
    std::function<long()> gamePid_;
    std::function<void()> onBackup_;
    wxTimer timer_;
};
