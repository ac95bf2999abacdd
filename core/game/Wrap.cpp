#include "core/game/Wrap.h"

#include "core/saves/BackupCatalogue.h"
#include "core/saves/BackupOps.h"
#include "core/saves/SaveSlots.h"
#include "core/saves/SaveWatcher.h"

#include <wx/intl.h>

#include <algorithm>
#include <deque>
#include <memory>
#include <mutex>

namespace game {

namespace {

// What the catalogue's worker hands back, run on this thread between the sleeps.
class PostedSteps {
public:
    explicit PostedSteps(platform::Wakeups& wakeups) : wakeups_(wakeups) {}
    saves::BackupCatalogue::Post Poster() {
        return [this](std::function<void()> step) {
            {
                std::lock_guard<std::mutex> lock(mutex_);
                steps_.push_back(std::move(step));
            }
            wakeups_.Wake();
        };
    }
    void Run() {
        for (;;) {
            std::function<void()> step;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                if (steps_.empty())
                    return;
                step = std::move(steps_.front());
                steps_.pop_front();
            }
            step();
        }
    }

private:
    platform::Wakeups& wakeups_;
    std::mutex mutex_;
    std::deque<std::function<void()>> steps_;
};

// The saves of one user-files folder, backed up as the window's Auto-Backup backs them up.
class Backups {
public:
    Backups(const WrapPlan& plan, platform::Wakeups& wakeups, platform::ProcessProbe& probe,
            platform::Clock& clock, const WrapReports& reports)
        : folder_(plan.userFolder), installFolder_(plan.installFolder), reports_(reports),
          posted_(wakeups), files_(probe),
          catalogue_(saves::BackupCatalogue::Options{posted_.Poster(), plan.indexPath, nullptr}),
          watcher_(files_, clock, catalogue_) {
        if (const platform::Result made = saves::EnsureBackupsFolder(folder_); !made)
            reports_.failed(wxString::Format(_("Can't make the backups folder %s!"),
                                             saves::BackupsFolderPath(folder_)),
                            made.Words());
        // The saves there now are the ones the watching begins with; those no backup holds are
        // taken once the catalogue is read.
        watcher_.TakeBaseline(folder_);
        catalogue_.Load(folder_);
    }
    ~Backups() { catalogue_.Shutdown(); }

    // What the worker handed back is applied; once the catalogue is read, the watching begins.
    void Settle() {
        posted_.Run();
        if (!watching_ && !catalogue_.IsBusy()) {
            watcher_.StartWatching(folder_);
            watching_ = true;
        }
    }
    bool Watching() const { return watching_; }
    bool HasPending() const { return watcher_.HasPending(); }

    void Look(long gamePid, bool lastPass) {
        const saves::TickResult result = watcher_.Tick(folder_, installFolder_, gamePid, lastPass);
        wxString told;
        for (const saves::SlotFailure& failure : result.newFailures) {
            reports_.failed(wxString::Format(_("Can't backup the save of slot %s!"),
                                             saves::SlotText(failure.slot)),
                            failure.why);
            if (!told.empty())
                told += "\n";
            told += failure.why.empty()
                        ? wxString::Format(_("Slot %s could not be backed up."),
                                           saves::SlotText(failure.slot))
                        : wxString::Format(_("Slot %s could not be backed up: %s"),
                                           saves::SlotText(failure.slot), failure.why);
        }
        if (!told.empty())
            reports_.notify(_("Brimvale: a save was not backed up"), told);
        for (const saves::SlotFailure& note : result.notKept)
            reports_.failed(wxString::Format(_("The backup of slot %s holds the save's bytes, "
                                               "but not its file time or permissions."),
                                             saves::SlotText(note.slot)),
                            note.why);
        posted_.Run();
    }

private:
    wxString folder_;
    wxString installFolder_;
    const WrapReports& reports_;
    PostedSteps posted_;
    saves::SaveFileView files_;
    saves::BackupCatalogue catalogue_;
    saves::SaveWatcher watcher_;
    bool watching_ = false;
};

// How long the last pass waits for a save still held open, and how often it looks (as the
// window's last pass); how long a catalogue still being read is waited for then.
constexpr int LastPassLooks = 20;
constexpr int LastPassIntervalMs = 250;
constexpr int64_t LastReadingWaitMs = 3000;

} // namespace

namespace {
// Every save changed since the last backup, a save still held open waited for a few seconds at
// most.
void LastPass(Backups& backups, platform::Wakeups& wakeups, long pid) {
    for (int look = 0; look < LastPassLooks; ++look) {
        backups.Look(pid, true);
        if (!backups.HasPending())
            return;
        wakeups.Sleep(LastPassIntervalMs);
    }
}
} // namespace

platform::ProgramEnd RunWrapped(const WrapPlan& plan, platform::Wakeups& wakeups,
                                platform::ProcessProbe& probe, platform::Clock& clock,
                                const WrapReports& reports, const WrapHandOver& handOver) {
    // The game first: nothing of the backups stands before its start.
    long pid = 0;
    if (const platform::Result started = platform::StartWaitedGame(probe, plan.command, pid);
        !started) {
        reports.failed(_("Error during game execution!"), started.Words());
        platform::ProgramEnd failed;
        failed.code = 127;
        return failed;
    }
    if (reports.started)
        reports.started();
    std::unique_ptr<Backups> backups;
    if (!plan.userFolder.empty())
        backups = std::make_unique<Backups>(plan, wakeups, probe, clock, reports);

    bool windowOwns = plan.windowOwns;
    bool ending = false;
    int64_t nextLook = clock.Milliseconds() + plan.lookMs;
    platform::ProgramEnd end;
    for (;;) {
        if (backups)
            backups->Settle();
        if (const auto ended = platform::WaitedGameEnd(probe, pid)) {
            end = *ended;
            if (!windowOwns)
                probe.Release(pid);
            break;
        }
        if (wakeups.EndAsked() && !ending) {
            // The game ends first: then nothing writes while the last pass looks.
            ending = true;
            if (const platform::Result killed = probe.Kill(pid); !killed)
                reports.failed(_("Error killing the GTASA process! Aborting..."), killed.Words());
        }
        if (backups && !ending && handOver.asked && handOver.asked()) {
            // The window takes the game from here: what the game saved so far is backed up
            // first, then nothing more here.
            LastPass(*backups, wakeups, pid);
            backups.reset();
            windowOwns = true;
            handOver.letGo();
        }
        const int64_t now = clock.Milliseconds();
        if (backups && backups->Watching() && !ending && now >= nextLook) {
            backups->Look(pid, false);
            nextLook = now + plan.lookMs;
        }
        const int64_t longest = backups && handOver.asked ? HandOverLookMs : plan.lookMs;
        wakeups.Sleep(static_cast<int>(std::clamp<int64_t>(nextLook - now, 1, longest)));
    }

    if (backups) {
        // A catalogue still being read is waited for a little: without it, a save its newest
        // backup holds would be backed up again (never lost).
        const int64_t readBy = clock.Milliseconds() + LastReadingWaitMs;
        backups->Settle();
        while (!backups->Watching() && clock.Milliseconds() < readBy) {
            wakeups.Sleep(LastPassIntervalMs);
            backups->Settle();
        }
        // The last pass (a process of the game that outlived it may hold a save still).
        LastPass(*backups, wakeups, pid);
    }
    return end;
}

} // namespace game
