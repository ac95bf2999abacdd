#include "core/platform/ProcessProbe.h"

#include "core/platform/HeldProcesses_linux.h"
#include "core/platform/ProcTable_linux.h"
#include "core/platform/WineProcesses_linux.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <wx/log.h>

namespace platform {

using held::PidfdEnded;
using held::PidfdOpen;
using held::PidfdSignal;
using held::ReadRecord;
using held::Record;
using held::RecordPaths;
using proc_table::RealPath;

namespace {

bool OpenForWriting(const std::string& fdinfo) {
    std::istringstream in(proc_table::ReadWhole(fdinfo));
    std::string key;
    while (in >> key) {
        if (key == "flags:") {
            std::string octal;
            in >> octal;
            const long flags = std::strtol(octal.c_str(), nullptr, 8);
            return (flags & 3) == 1 || (flags & 3) == 2; // O_WRONLY or O_RDWR
        }
        std::string skip;
        std::getline(in, skip);
    }
    return false;
}

} // namespace

bool ProcessIsAlive(long pid) {
    proc_table::Stat stat;
    return pid > 0 && proc_table::ReadStat(pid, stat) && stat.Live();
}

namespace {
// Calls `visit` with the pid of every live process of group `pgid` until it returns true.
bool AnyOfGroup(long pgid, const std::function<bool(long)>& visit) {
    bool found = false;
    proc_table::ForEachProcess([&](const proc_table::Stat& stat) {
        if (stat.pgrp == pgid && stat.Live())
            found = visit(stat.pid);
        return !found;
    });
    return found;
}
} // namespace

bool GroupIsAlive(long pgid) {
    return pgid > 0 && AnyOfGroup(pgid, [](long) { return true; });
}

namespace {
bool HoldsTarget(long pid, const struct stat& target) {
    const std::string base = proc_table::FolderOf(pid);
    DIR* fds = ::opendir((base + "/fd").c_str());
    if (!fds)
        return false;
    bool held = false;
    while (const dirent* fd = ::readdir(fds)) {
        if (fd->d_name[0] == '.')
            continue;
        struct stat opened {};
        if (::stat((base + "/fd/" + fd->d_name).c_str(), &opened) != 0)
            continue;
        if (opened.st_dev == target.st_dev && opened.st_ino == target.st_ino &&
            OpenForWriting(base + "/fdinfo/" + fd->d_name)) {
            held = true;
            break;
        }
    }
    ::closedir(fds);
    return held;
}
} // namespace

bool ProcessHoldsFileForWriting(long pid, const wxString& path) {
    struct stat target {};
    return pid > 0 && ::stat(path.fn_str(), &target) == 0 && HoldsTarget(pid, target);
}

bool GroupHoldsFileForWriting(long pgid, const wxString& path) {
    struct stat target {};
    if (pgid <= 0 || ::stat(path.fn_str(), &target) != 0)
        return false;
    return AnyOfGroup(pgid, [&target](long pid) { return HoldsTarget(pid, target); });
}
std::string ProcessName(long pid) {
    proc_table::Stat stat;
    return pid > 0 && proc_table::ReadStat(pid, stat) ? stat.command : std::string();
}

namespace {
// Whether the system keeps a list of each thread's children (it may be built without).
bool HasChildrenLists() {
    static const bool has =
        ::access(("/proc/self/task/" + std::to_string(::getpid()) + "/children").c_str(), R_OK) ==
        0;
    return has;
}

// The children of process `pid`, from the lists of each of its threads (or, without them, from
// every process's parent).
std::vector<long> ChildrenOf(long pid) {
    std::vector<long> children;
    if (!HasChildrenLists()) {
        proc_table::ForEachProcess([&](const proc_table::Stat& stat) {
            if (stat.ppid == pid)
                children.push_back(stat.pid);
            return true;
        });
        return children;
    }
    const std::string tasks = proc_table::FolderOf(pid) + "/task";
    DIR* dir = ::opendir(tasks.c_str());
    if (!dir)
        return children;
    while (const dirent* task = ::readdir(dir)) {
        if (task->d_name[0] == '.')
            continue;
        std::istringstream list(proc_table::ReadWhole(tasks + "/" + task->d_name + "/children"));
        long child = 0;
        while (list >> child)
            children.push_back(child);
    }
    ::closedir(dir);
    return children;
}

// `pid` and every process below it, parents before their children.
std::vector<long> TreeOf(long pid) {
    std::vector<long> tree{pid};
    for (size_t next = 0; next < tree.size() && tree.size() < 100000; ++next) {
        for (const long child : ChildrenOf(tree[next]))
            tree.push_back(child);
    }
    return tree;
}

long ParentOf(long pid) {
    proc_table::Stat stat;
    return proc_table::ReadStat(pid, stat) ? stat.ppid : 0;
}

// The exit code the toolkit tells for a wait status: the program's own, or minus the signal
// that ended it (-1 for a program that could not be run at all).
int ExitCodeOf(int status) {
    if (WIFSIGNALED(status))
        return -WTERMSIG(status);
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return code == 255 ? -1 : code;
}

// What the signals of a kill came to: a success once one reached a process; otherwise the
// reason the first refusal gave, taken as it happened (no process at all: none to reach).
class KillOutcome {
public:
    void Sent(const Result& sent) {
        if (sent)
            reached_ = true;
        else if (refusal_.Ok())
            refusal_ = sent;
    }
    Result Get() const {
        if (reached_)
            return Result::Success();
        return !refusal_.Ok() ? refusal_ : Result::Failure(ESRCH, wxSysErrorMsgStr(ESRCH));
    }

private:
    bool reached_ = false;
    Result refusal_ = Result::Success(); // the first signal the system refused, and why
};

// A signal sent to a number, as the system answered it.
Result SentByNumber(pid_t pid, int signal) {
    if (::kill(pid, signal) != 0)
        return Result::LastSystemFailure();
    return Result::Success();
}
} // namespace

// A game held: its process by a descriptor that names that process only (never a later one
// with the same id), or by its id and start time where the system has no such descriptor.
struct ProcessProbe::State {
    struct Held {
        int pidfd = -1;
        unsigned long long start = 0;
        Holding holding = Holding::Followed;
        bool ended = false; // released: its end was told, nothing of it is asked for any more
        // A contained game's processes in its holder's care, as last noted, each in hand; not
        // Wine's own processes of its prefix, which serve the prefix and are left alone.
        std::map<long, std::shared_ptr<ProcessInHand>> members;
        wine_processes::Wine wine;
    };
    std::map<long, Held> held;

    Held* FindToChange(long pid) {
        const auto found = held.find(pid);
        return found == held.end() ? nullptr : &found->second;
    }
    static bool InHandAlive(const ProcessInHand& process) {
        return process.pidfd() >= 0 && !PidfdEnded(process.pidfd());
    }
    // The members that still live.
    static std::vector<long> LiveMembers(const Held& game) {
        std::vector<long> live;
        for (const auto& [pid, process] : game.members) {
            if (InHandAlive(*process))
                live.push_back(pid);
        }
        return live;
    }
    static bool AnyMemberLives(const Held& game) {
        return !game.ended && !LiveMembers(game).empty();
    }
    // Adds every process below `root` (alive, in hand as `rootInHand` where it is a member) to
    // the game's members: each is taken in hand first, then checked to be the child of the
    // process it was found under, so that no id gone to another process is taken.
    static void NoteBelow(Held& game, long root, const ProcessInHand* rootInHand) {
        const std::vector<long> tree = TreeOf(root);
        // The root read was of the process in hand: it has not ended since.
        if (rootInHand && !InHandAlive(*rootInHand))
            return;
        for (size_t i = 1; i < tree.size(); ++i) {
            const auto known = game.members.find(tree[i]);
            if (known != game.members.end() && InHandAlive(*known->second))
                continue;
            auto process = std::make_shared<ProcessInHand>(PidfdOpen(tree[i]), 0);
            if (process->pidfd() < 0)
                continue;
            const long parent = ParentOf(tree[i]);
            bool below = false;
            for (size_t up = 0; up < i && !below; ++up)
                below = parent == tree[up];
            if (below && InHandAlive(*process) && !wine_processes::IsWinesOwn(tree[i], game.wine))
                game.members[tree[i]] = std::move(process);
        }
    }

    ~State() {
        for (const auto& [pid, game] : held) {
            if (game.pidfd >= 0)
                ::close(game.pidfd);
        }
    }
    const Held* Find(long pid) const {
        const auto found = held.find(pid);
        return found == held.end() ? nullptr : &found->second;
    }
    // Whether process `pid` is still the one held.
    static bool Same(long pid, const Held& game) {
        if (game.ended)
            return false;
        if (game.pidfd >= 0)
            return !PidfdEnded(game.pidfd);
        proc_table::Stat stat;
        return proc_table::ReadStat(pid, stat) && stat.start == game.start && stat.Live();
    }
    static Result Signal(long pid, const Held& game, int signal) {
        // A process held that has ended: nothing to reach.
        if ((game.pidfd >= 0 && game.ended) || (game.pidfd < 0 && !Same(pid, game)))
            return Result::Failure(ESRCH, wxSysErrorMsgStr(ESRCH));
        if (game.pidfd >= 0)
            return PidfdSignal(game.pidfd, signal);
        return SentByNumber(static_cast<pid_t>(pid), signal);
    }
    // The process group the game leads (started here as its leader), while anything of it
    // lives: its id cannot go to another group before then.
    static bool GroupLives(long pid, const Held& game) {
        return !game.ended && game.holding == Holding::OwnGroup && GroupIsAlive(pid);
    }
};

ProcessProbe::ProcessProbe() : state_(std::make_unique<State>()) {}
ProcessProbe::~ProcessProbe() = default;

// The toolkit starts the game here, through the holder.
Result ProcessProbe::StartOwned(const OwnedStart&, long& pid) {
    pid = 0;
    return Result::Success();
}

namespace {
// The record of the holder `pid` that started at `start` in this boot of the system, and
// where it lies; false when there is none.
bool RecordOf(long pid, unsigned long long start, Record& record, std::string& where) {
    for (const std::string& path : RecordPaths()) {
        if (ReadRecord(path, record) && record.holder == pid && record.holderStart == start &&
            record.boot == proc_table::BootId()) {
            where = path;
            return true;
        }
    }
    return false;
}
} // namespace

int ProcessProbe::OwnedExitCode(long pid) const {
    // A game taken back: its holder said how the game ended, just before it ended.
    const State::Held* game = state_->Find(pid);
    Record record;
    std::string path;
    if (!game || !RecordOf(pid, game->start, record, path) || !record.ended)
        return 0;
    return ExitCodeOf(record.status);
}

namespace {
// Whether the holder in hand as `pidfd` is the one `record` names: started in this boot of the
// system at the same time, a holder's program, this user's, and still running once all that
// was read. (A record that outlived a reboot names an id and a start time that may have come
// to any process since.)
bool IsRecordedHolder(int pidfd, const Record& record) {
    if (record.boot != proc_table::BootId())
        return false;
    proc_table::Stat entry;
    if (!proc_table::ReadStat(record.holder, entry) || entry.start != record.holderStart)
        return false;
    const std::string base = proc_table::FolderOf(record.holder);
    const std::string program = RealPath(base + "/exe");
    struct stat info {};
    const std::string name = "/brimvale-reaper";
    if (program.size() < name.size() ||
        program.compare(program.size() - name.size(), name.size(), name) != 0 ||
        ::stat(base.c_str(), &info) != 0 || info.st_uid != ::getuid())
        return false;
    return !PidfdEnded(pidfd);
}
} // namespace

long ProcessProbe::TakeBack(const WineOfTheGame& wine) {
    for (const std::string& path : RecordPaths()) {
        Record record;
        if (!ReadRecord(path, record))
            continue;
        // In hand first, then believed.
        const int pidfd = PidfdOpen(record.holder);
        if (pidfd < 0 || !IsRecordedHolder(pidfd, record)) {
            if (pidfd >= 0)
                ::close(pidfd);
            // The holder it names is gone: the record is of a game long over.
            ::unlink(path.c_str());
            continue;
        }
        // (Its holder is ending: nothing of the game is left to take back.)
        if (record.ended || state_->Find(record.holder)) {
            ::close(pidfd);
            continue;
        }
        Hold(record.holder, Holding::Contained, nullptr, wine);
        State::Held* game = state_->FindToChange(record.holder);
        if (game->pidfd >= 0)
            ::close(game->pidfd);
        game->pidfd = pidfd;
        game->start = record.holderStart;
        return record.holder;
    }
    return 0;
}

bool ProcessProbe::Hold(long pid, Holding holding, const std::shared_ptr<ProcessInHand>& found,
                        const WineOfTheGame& wine) {
    if (pid <= 0)
        return false;
    // Games whose end was told are let go of: only the newest is kept.
    for (auto it = state_->held.begin(); it != state_->held.end();) {
        if (it->second.ended || it->first == pid) {
            if (it->second.pidfd >= 0)
                ::close(it->second.pidfd);
            it = state_->held.erase(it);
        } else {
            ++it;
        }
    }
    // In hand first, then looked at: what is read after the descriptor is open is of the
    // process it names, or tells that the id has gone to another.
    State::Held game;
    game.holding = holding;
    if (!wine.prefix.empty()) {
        game.wine.prefix = RealPath(std::string(wine.prefix.fn_str()));
        for (const wxString& folder : wine.folders)
            game.wine.folders.push_back(RealPath(std::string(folder.fn_str())));
    }
    if (found && found->pidfd() >= 0) {
        // The descriptor taken when it was found: the process it names, which has not ended.
        if (PidfdEnded(found->pidfd()))
            return false;
        game.pidfd = ::fcntl(found->pidfd(), F_DUPFD_CLOEXEC, 0);
        game.start = found->start();
    } else {
        game.pidfd = PidfdOpen(pid);
        proc_table::Stat entry;
        if (proc_table::ReadStat(pid, entry))
            game.start = entry.start;
        // Without a descriptor from the look, its start time is all that tells.
        if (found && game.start != found->start()) {
            if (game.pidfd >= 0)
                ::close(game.pidfd);
            return false;
        }
    }
    state_->held.emplace(pid, game);
    return true;
}

void ProcessProbe::Release(long pid) {
    const auto found = state_->held.find(pid);
    if (found == state_->held.end())
        return;
    // The game's end has been told: its holder's record (if this is the holder it names) is
    // no longer needed by anyone.
    Record record;
    std::string path;
    if (found->second.holding == Holding::Contained &&
        RecordOf(pid, found->second.start, record, path))
        ::unlink(path.c_str());
    if (found->second.pidfd >= 0)
        ::close(found->second.pidfd);
    found->second.pidfd = -1;
    found->second.ended = true;
    found->second.members.clear();
}

void ProcessProbe::Refresh(long pid) {
    State::Held* game = state_->FindToChange(pid);
    if (!game || game->ended || game->holding != Holding::Contained)
        return;
    for (auto it = game->members.begin(); it != game->members.end();) {
        if (State::InHandAlive(*it->second))
            ++it;
        else
            it = game->members.erase(it);
    }
    if (State::Same(pid, *game)) {
        State::NoteBelow(*game, pid, nullptr);
        // (The holder read was of the holder itself: it lives on, or what it had is noted.)
        return;
    }
    // The holder is gone: what its processes start from now on is below them.
    for (const long member : State::LiveMembers(*game)) {
        const auto process = game->members.at(member);
        State::NoteBelow(*game, member, process.get());
    }
}

bool ProcessProbe::IsRunning(long pid) const {
    const State::Held* game = state_->Find(pid);
    if (!game)
        return ProcessIsAlive(pid);
    // A game started without a holder may leave its group behind; one whose holder was ended
    // from outside leaves the processes that were in its care.
    return State::Same(pid, *game) || State::GroupLives(pid, *game) || State::AnyMemberLives(*game);
}

Result ProcessProbe::Kill(long pid) {
    KillOutcome outcome;
    const State::Held* game = state_->Find(pid);
    if (!game || game->ended)
        return outcome.Get();
    // The holder ends everything below it, and itself last.
    if (game->holding == Holding::Contained && State::Same(pid, *game)) {
        outcome.Sent(State::Signal(pid, *game, SIGTERM));
        return outcome.Get();
    }
    if (game->holding == Holding::Contained) {
        // The holder was ended from outside: its processes are ended here, each by the
        // descriptor it was taken in hand with. First all are stopped, so that none starts
        // another while they go, then what they had started meanwhile is taken too.
        for (const int signal : {SIGSTOP, SIGSTOP, SIGKILL}) {
            Refresh(pid);
            State::Held* members = state_->FindToChange(pid);
            for (const long member : State::LiveMembers(*members))
                outcome.Sent(PidfdSignal(members->members.at(member)->pidfd(), signal));
        }
        return outcome.Get();
    }
    // Any other game: its processes as they are now, each checked to be still the child of the
    // process it was found under before it is signalled, then the game's own process.
    if (State::Same(pid, *game)) {
        const std::vector<long> tree = TreeOf(pid);
        for (size_t i = tree.size(); i-- > 1;) {
            const int pidfd = PidfdOpen(tree[i]);
            if (pidfd < 0)
                continue;
            bool below = false;
            for (size_t parent = 0; parent < i && !below; ++parent)
                below = ParentOf(tree[i]) == tree[parent];
            if (below)
                outcome.Sent(PidfdSignal(pidfd, SIGKILL));
            ::close(pidfd);
        }
    }
    // Started here as the leader of its group: the group too, while anything of it lives.
    if (State::GroupLives(pid, *game))
        outcome.Sent(SentByNumber(static_cast<pid_t>(-pid), SIGKILL));
    outcome.Sent(State::Signal(pid, *game, SIGKILL));
    return outcome.Get();
}

bool ProcessProbe::HoldsForWriting(long pid, const wxString& path) const {
    struct stat target {};
    if (pid <= 0 || ::stat(path.fn_str(), &target) != 0)
        return false;
    // Only read, never signalled: a process not held is asked about as its id and group stand.
    const State::Held* game = state_->Find(pid);
    if (!game || State::Same(pid, *game)) {
        for (const long process : TreeOf(pid)) {
            if (HoldsTarget(process, target))
                return true;
        }
    } else if (!game->ended) {
        // The holder is gone: the processes that were in its care.
        for (const long member : State::LiveMembers(*game)) {
            if (HoldsTarget(member, target))
                return true;
        }
    }
    // Started here as the leader of its group: what left the tree is still in its group.
    return (!game || State::GroupLives(pid, *game)) && GroupHoldsFileForWriting(pid, path);
}

} // namespace platform
