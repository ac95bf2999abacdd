#include "core/platform/FileOps.h"
#include "core/platform/Processes.h"
#include "core/platform/WineProcesses_linux.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <map>
#include <poll.h>
#include <pthread.h>
#include <set>
#include <sstream>
#include <string>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <wx/filename.h>
#include <wx/tokenzr.h>
#include <wx/utils.h>

namespace platform {
namespace {

// Fields of /proc/PID/stat after the command name: state, ppid, pgrp, ... (man 5 proc).
bool ReadEntry(long pid, ProcessEntry& entry) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::ostringstream whole;
    whole << in.rdbuf();
    const std::string line = whole.str();
    if (line.empty())
        return false;
    // The command name is in parentheses and may itself hold spaces, parentheses or line ends.
    const auto close = line.rfind(')');
    if (close == std::string::npos)
        return false;
    std::istringstream rest(line.substr(close + 1));
    entry.pid = pid;
    rest >> entry.state >> entry.ppid >> entry.pgrp;
    // Field 22, the start time, tells a process from a later one with the same id.
    std::string skip;
    for (int field = 6; field < 22 && rest; ++field)
        rest >> skip;
    rest >> entry.start;
    return static_cast<bool>(rest);
}

bool ReadStat(long pid, char& state, long& pgrp) {
    ProcessEntry entry;
    if (!ReadEntry(pid, entry))
        return false;
    state = entry.state;
    pgrp = entry.pgrp;
    return true;
}

bool OpenForWriting(const std::string& fdinfo) {
    std::ifstream in(fdinfo);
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
    if (pid <= 0)
        return false;
    char state = 0;
    long pgrp = 0;
    if (!ReadStat(pid, state, pgrp))
        return false;
    return state != 'Z' && state != 'X' && state != 'x';
}

namespace {
// Calls `visit` with the pid of every live process of group `pgid` until it returns true.
bool AnyOfGroup(long pgid, const std::function<bool(long)>& visit) {
    DIR* proc = ::opendir("/proc");
    if (!proc)
        return false;
    bool found = false;
    while (!found) {
        const dirent* entry = ::readdir(proc);
        if (!entry)
            break;
        char* end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        if (pid <= 0 || *end != '\0')
            continue;
        char state = 0;
        long pgrp = 0;
        if (!ReadStat(pid, state, pgrp) || pgrp != pgid || state == 'Z' || state == 'X')
            continue;
        found = visit(pid);
    }
    ::closedir(proc);
    return found;
}
} // namespace

bool GroupIsAlive(long pgid) {
    return pgid > 0 && AnyOfGroup(pgid, [](long) { return true; });
}

namespace {
bool HoldsTarget(long pid, const struct stat& target) {
    const std::string base = "/proc/" + std::to_string(pid);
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

int NiceOfProcess(long pid) {
    errno = 0;
    const int nice = ::getpriority(PRIO_PROCESS, static_cast<id_t>(pid));
    return errno == 0 ? nice : 0;
}

wxString FindInPath(const wxString& program) {
    wxString path;
    if (!wxGetEnv("PATH", &path))
        return wxString();
    wxStringTokenizer folders(path, ":", wxTOKEN_STRTOK);
    while (folders.HasMoreTokens()) {
        const wxString candidate = folders.GetNextToken() + "/" + program;
        if (::access(candidate.fn_str(), X_OK) == 0 && !wxDirExists(candidate))
            return candidate;
    }
    return wxString();
}

std::vector<ProcessEntry> ListProcesses() {
    std::vector<ProcessEntry> entries;
    DIR* proc = ::opendir("/proc");
    if (!proc)
        return entries;
    while (const dirent* item = ::readdir(proc)) {
        char* end = nullptr;
        const long pid = std::strtol(item->d_name, &end, 10);
        ProcessEntry entry;
        if (pid > 0 && *end == '\0' && ReadEntry(pid, entry))
            entries.push_back(entry);
    }
    ::closedir(proc);
    return entries;
}

namespace {
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

std::string RealPath(const std::string& path) {
    char resolved[PATH_MAX];
    return ::realpath(path.c_str(), resolved) ? std::string(resolved) : std::string();
}
} // namespace

std::string ProcessName(long pid) {
    std::string name = ReadAll("/proc/" + std::to_string(pid) + "/comm");
    if (!name.empty() && name.back() == '\n')
        name.pop_back();
    return name;
}

namespace {
int PidfdOpen(long pid);
bool PidfdEnded(int pidfd);
} // namespace

// A descriptor that names the process only, and its start time (all there is where the system
// has no such descriptor).
class ProcessInHand {
public:
    ProcessInHand(int pidfd, unsigned long long start) : pidfd_(pidfd), start_(start) {}
    ~ProcessInHand() {
        if (pidfd_ >= 0)
            ::close(pidfd_);
    }
    ProcessInHand(const ProcessInHand&) = delete;
    ProcessInHand& operator=(const ProcessInHand&) = delete;
    int pidfd() const { return pidfd_; }
    unsigned long long start() const { return start_; }
    void SetStart(unsigned long long start) { start_ = start; }

private:
    int pidfd_;
    unsigned long long start_;
};

namespace {
// What a look tells of one process found by its name: read while the process is in hand, so
// that everything told is of that one process. False when it ended meanwhile.
bool Describe(long pid, RunningProgram& program) {
    const std::string base = "/proc/" + std::to_string(pid);
    auto inHand = std::make_shared<ProcessInHand>(PidfdOpen(pid), 0);
    const int pidfd = inHand->pidfd();
    program.pid = pid;
    program.executable = wxString(RealPath(base + "/exe").c_str(), wxConvFile);
    program.folder = wxString(RealPath(base + "/cwd").c_str(), wxConvFile);
    // The command line and the environment: NUL-separated entries.
    auto entries = [](const std::string& text) {
        std::vector<std::string> list;
        size_t from = 0;
        while (from < text.size()) {
            size_t to = text.find('\0', from);
            if (to == std::string::npos)
                to = text.size();
            list.push_back(text.substr(from, to - from));
            from = to + 1;
        }
        return list;
    };
    for (const std::string& argument : entries(ReadAll(base + "/cmdline")))
        program.arguments.push_back(wxString(argument.c_str(), wxConvFile));
    for (const std::string& variable : entries(ReadAll(base + "/environ"))) {
        if (variable.rfind("WINEPREFIX=", 0) == 0)
            program.winePrefix = wxString(variable.substr(11).c_str(), wxConvFile);
    }
    ProcessEntry entry;
    const bool read = ReadEntry(pid, entry);
    inHand->SetStart(entry.start);
    program.inHand = std::move(inHand);
    // Still the process first taken in hand (where the system has no descriptor for it, the
    // start time is all there is to tell).
    return read && (pidfd < 0 || !PidfdEnded(pidfd));
}

// Calls `visit` with every process id there is now.
template <typename Visit> void ForEachPid(Visit visit) {
    DIR* proc = ::opendir("/proc");
    if (!proc)
        return;
    while (const dirent* item = ::readdir(proc)) {
        char* end = nullptr;
        const long pid = std::strtol(item->d_name, &end, 10);
        if (pid > 0 && *end == '\0')
            visit(pid);
    }
    ::closedir(proc);
}

bool NamedAnyOf(long pid, const std::vector<wxString>& names) {
    const wxString name = wxString::FromUTF8(ProcessName(pid));
    return std::find(names.begin(), names.end(), name) != names.end() && ProcessIsAlive(pid);
}
} // namespace

struct ProgramLookout::Seen {
    // Processes seen under another name, by id (the system lists ids in rising order), with how
    // many more looks each gets while young.
    std::vector<std::pair<long, int>> others;
    int looks = 0;
};

ProgramLookout::ProgramLookout(std::vector<wxString> names)
    : names_(std::move(names)), seen_(std::make_unique<Seen>()) {}
ProgramLookout::~ProgramLookout() = default;

std::vector<RunningProgram> ProgramLookout::Look() {
    const bool first = seen_->looks == 0;
    const bool full = seen_->looks++ % FullLookEvery == 0;
    std::vector<RunningProgram> found;
    const std::vector<std::pair<long, int>>& before = seen_->others;
    std::vector<std::pair<long, int>> others;
    others.reserve(before.size() + 64);
    // What runs before the first look is no new process: it gets no looks of its own.
    const int young = first ? 0 : YoungLooks;
    auto next = before.begin();
    ForEachPid([&](long pid) {
        // (Ids no longer listed drop out here: a later process with the same id is new.)
        next = std::lower_bound(next, before.end(), std::make_pair(pid, -1));
        const bool known = next != before.end() && next->first == pid;
        const int looksLeft = known ? next->second : young;
        if (known && looksLeft == 0 && !full) {
            others.emplace_back(pid, 0);
            return;
        }
        if (NamedAnyOf(pid, names_)) {
            RunningProgram program;
            if (Describe(pid, program))
                found.push_back(program);
            return;
        }
        others.emplace_back(pid, known ? std::max(0, looksLeft - 1) : young);
    });
    // Kept in rising order whatever order the system listed them in.
    if (!std::is_sorted(others.begin(), others.end()))
        std::sort(others.begin(), others.end());
    seen_->others.swap(others);
    return found;
}

wxString ResolvedPath(const wxString& path) {
    return wxString(RealPath(std::string(path.fn_str())).c_str(), wxConvFile);
}

void ConfirmPriority(long, int) {}

void RemindOfEndedChildren() {
    ::raise(SIGCHLD);
}

namespace {
// The holder of the games started here, beside this program (as built) or in the folder for
// helper programs (as installed: BRIMVALE_LIBEXECDIR, below the prefix unless absolute); empty
// when there is none.
std::string ReaperPath() {
    const std::string self = RealPath("/proc/self/exe");
    const std::string folder = self.substr(0, self.rfind('/'));
    const std::string libexec = BRIMVALE_LIBEXECDIR;
    const std::string installed =
        (libexec.rfind('/', 0) == 0 ? libexec : folder + "/../" + libexec) +
        "/brimvale/brimvale-reaper";
    for (const std::string& candidate : {folder + "/brimvale-reaper", installed}) {
        if (::access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return std::string();
}

int PidfdOpen(long pid) {
    return static_cast<int>(::syscall(SYS_pidfd_open, static_cast<pid_t>(pid), 0));
}

bool PidfdSignal(int pidfd, int signal) {
    return ::syscall(SYS_pidfd_send_signal, pidfd, signal, nullptr, 0) == 0;
}

// True once the process behind `pidfd` has ended (a zombie counts as ended).
bool PidfdEnded(int pidfd) {
    pollfd ended{pidfd, POLLIN, 0};
    return ::poll(&ended, 1, 0) > 0;
}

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
        for (const ProcessEntry& entry : ListProcesses()) {
            if (entry.ppid == pid)
                children.push_back(entry.pid);
        }
        return children;
    }
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR* dir = ::opendir(tasks.c_str());
    if (!dir)
        return children;
    while (const dirent* task = ::readdir(dir)) {
        if (task->d_name[0] == '.')
            continue;
        std::istringstream list(ReadAll(tasks + "/" + task->d_name + "/children"));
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
    ProcessEntry entry;
    return ReadEntry(pid, entry) ? entry.ppid : 0;
}
} // namespace

namespace {
void IgnoreQuietly(int) {}
} // namespace

void StartChildrenWithDefaultSignals() {
    struct sigaction now {};
    if (::sigaction(SIGPIPE, nullptr, &now) != 0 || now.sa_handler != SIG_IGN)
        return;
    // A write to a closed pipe fails with EPIPE either way; the signal comes only to the thread
    // that wrote, in that write, so no other call is cut short by it.
    struct sigaction quiet {};
    quiet.sa_handler = IgnoreQuietly;
    quiet.sa_flags = SA_RESTART;
    sigemptyset(&quiet.sa_mask);
    ::sigaction(SIGPIPE, &quiet, nullptr);
}

// The thread's signal mask as it was; a child started meanwhile inherits SIGTERM blocked.
struct HoldEndRequests::Before {
    sigset_t mask;
};

HoldEndRequests::HoldEndRequests() : before_(std::make_unique<Before>()) {
    sigset_t end;
    sigemptyset(&end);
    sigaddset(&end, SIGTERM);
    ::pthread_sigmask(SIG_BLOCK, &end, &before_->mask);
}

HoldEndRequests::~HoldEndRequests() {
    ::pthread_sigmask(SIG_SETMASK, &before_->mask, nullptr);
}

namespace {
// Where a holder makes its game known to a later Brimvale of this user: a file in the user's
// runtime folder (a folder of the user's own that no one else may enter); empty where there is
// no such folder.
std::string RecordPath() {
    wxString runtime;
    if (!wxGetEnv("XDG_RUNTIME_DIR", &runtime) || !runtime.StartsWith("/"))
        return std::string();
    const std::string folder(runtime.fn_str());
    struct stat info {};
    if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) ||
        info.st_uid != ::getuid() || (info.st_mode & 077) != 0)
        return std::string();
    return folder + "/brimvale-game";
}

// What a holder's record says: the holder and its game, each by id and start time, and the
// game's wait status once the holder is about to end.
struct Record {
    long holder = 0;
    unsigned long long holderStart = 0;
    long game = 0;
    unsigned long long gameStart = 0;
    bool ended = false;
    int status = 0;
};

bool ReadRecord(const std::string& path, Record& record) {
    std::string text;
    if (path.empty() || !ReadSmallFile(wxString(path.c_str(), wxConvFile), 4096, text))
        return false;
    std::istringstream in(text);
    std::string word;
    int version = 0;
    if (!(in >> word >> version) || word != "brimvale-game" || version != 1)
        return false;
    if (!(in >> word >> record.holder >> record.holderStart) || word != "holder")
        return false;
    if (!(in >> word >> record.game >> record.gameStart) || word != "game")
        return false;
    record.ended = static_cast<bool>(in >> word >> record.status) && word == "status";
    return record.holder > 0;
}

// The exit code the toolkit tells for a wait status: the program's own, or minus the signal
// that ended it (-1 for a program that could not be run at all).
int ExitCodeOf(int status) {
    if (WIFSIGNALED(status))
        return -WTERMSIG(status);
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return code == 255 ? -1 : code;
}
} // namespace

std::vector<wxString> ContainedCommand(const std::vector<wxString>& argv, const WineOfTheGame& wine,
                                       bool& contained) {
    const std::string reaper = ReaperPath();
    contained = !reaper.empty() && !argv.empty();
    if (!contained)
        return argv;
    std::vector<wxString> command{wxString(reaper.c_str(), wxConvFile)};
    if (!wine.prefix.empty()) {
        command.insert(command.end(), {"--wine-prefix", wine.prefix});
        for (const wxString& folder : wine.folders)
            command.insert(command.end(), {"--wine-folder", folder});
    }
    if (const std::string record = RecordPath(); !record.empty())
        command.insert(command.end(), {"--record", wxString(record.c_str(), wxConvFile)});
    command.push_back("--");
    command.insert(command.end(), argv.begin(), argv.end());
    return command;
}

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
        ProcessEntry entry;
        return ReadEntry(pid, entry) && entry.start == game.start && entry.state != 'Z' &&
               entry.state != 'X' && entry.state != 'x';
    }
    static bool Signal(long pid, const Held& game, int signal) {
        if (game.pidfd >= 0)
            return !game.ended && PidfdSignal(game.pidfd, signal);
        return Same(pid, game) && ::kill(static_cast<pid_t>(pid), signal) == 0;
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
long ProcessProbe::StartOwned(const OwnedStart&) {
    return 0;
}

int ProcessProbe::OwnedExitCode(long pid) const {
    // A game taken back: its holder said how the game ended, just before it ended.
    const State::Held* game = state_->Find(pid);
    Record record;
    if (!game || !ReadRecord(RecordPath(), record) || record.holder != pid ||
        record.holderStart != game->start || !record.ended)
        return 0;
    return ExitCodeOf(record.status);
}

namespace {
// Whether the holder in hand as `pidfd` is the one `record` names: the same start time, a
// holder's program, this user's, and still running once all that was read.
bool IsRecordedHolder(int pidfd, const Record& record) {
    ProcessEntry entry;
    if (!ReadEntry(record.holder, entry) || entry.start != record.holderStart)
        return false;
    const std::string base = "/proc/" + std::to_string(record.holder);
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
    const std::string path = RecordPath();
    Record record;
    if (!ReadRecord(path, record))
        return 0;
    // In hand first, then believed.
    const int pidfd = PidfdOpen(record.holder);
    if (pidfd < 0 || !IsRecordedHolder(pidfd, record)) {
        if (pidfd >= 0)
            ::close(pidfd);
        // The holder it names is gone: the record is of a game long over.
        ::unlink(path.c_str());
        return 0;
    }
    // (Its holder is ending: nothing of the game is left to take back.)
    if (record.ended || state_->Find(record.holder)) {
        ::close(pidfd);
        return 0;
    }
    Hold(record.holder, Holding::Contained, nullptr, wine);
    State::Held* game = state_->FindToChange(record.holder);
    if (game->pidfd >= 0)
        ::close(game->pidfd);
    game->pidfd = pidfd;
    game->start = record.holderStart;
    return record.holder;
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
        ProcessEntry entry;
        if (ReadEntry(pid, entry))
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
    const std::string path = RecordPath();
    if (found->second.holding == Holding::Contained && ReadRecord(path, record) &&
        record.holder == pid && record.holderStart == found->second.start)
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

bool ProcessProbe::Kill(long pid) {
    const State::Held* game = state_->Find(pid);
    if (!game || game->ended)
        return false;
    // The holder ends everything below it, and itself last.
    if (game->holding == Holding::Contained && State::Same(pid, *game))
        return State::Signal(pid, *game, SIGTERM);
    if (game->holding == Holding::Contained) {
        // The holder was ended from outside: its processes are ended here, each by the
        // descriptor it was taken in hand with. First all are stopped, so that none starts
        // another while they go, then what they had started meanwhile is taken too.
        bool reached = false;
        for (const int signal : {SIGSTOP, SIGSTOP, SIGKILL}) {
            Refresh(pid);
            State::Held* members = state_->FindToChange(pid);
            for (const long member : State::LiveMembers(*members))
                reached = PidfdSignal(members->members.at(member)->pidfd(), signal) || reached;
        }
        return reached;
    }
    // Any other game: its processes as they are now, each checked to be still the child of the
    // process it was found under before it is signalled, then the game's own process.
    bool reached = false;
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
                reached = PidfdSignal(pidfd, SIGKILL) || reached;
            ::close(pidfd);
        }
    }
    // Started here as the leader of its group: the group too, while anything of it lives.
    if (State::GroupLives(pid, *game) && ::kill(static_cast<pid_t>(-pid), SIGKILL) == 0)
        reached = true;
    return State::Signal(pid, *game, SIGKILL) || reached;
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

bool KillGroupAndLeader(long pid) {
    if (pid <= 0)
        return false;
    const bool group = ::kill(static_cast<pid_t>(-pid), SIGKILL) == 0;
    const bool leader = ::kill(static_cast<pid_t>(pid), SIGKILL) == 0;
    return group || leader;
}

} // namespace platform
