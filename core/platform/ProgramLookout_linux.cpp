#include "core/platform/ProgramLookout.h"

#include "core/platform/HeldProcesses_linux.h"
#include "core/platform/ProcTable_linux.h"

#include <algorithm>
#include <string>
#include <utility>

namespace platform {

namespace {
// What a look tells of one process found by its name: read while the process is in hand, so
// that everything told is of that one process. False when it ended meanwhile.
bool Describe(long pid, RunningProgram& program) {
    const std::string base = proc_table::FolderOf(pid);
    auto inHand = std::make_shared<ProcessInHand>(held::PidfdOpen(pid), 0);
    const int pidfd = inHand->pidfd();
    program.pid = pid;
    program.executable = wxString(proc_table::RealPath(base + "/exe").c_str(), wxConvFile);
    program.folder = wxString(proc_table::RealPath(base + "/cwd").c_str(), wxConvFile);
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
    for (const std::string& argument : entries(proc_table::ReadWhole(base + "/cmdline")))
        program.arguments.push_back(wxString(argument.c_str(), wxConvFile));
    for (const std::string& variable : entries(proc_table::ReadWhole(base + "/environ"))) {
        if (variable.rfind("WINEPREFIX=", 0) == 0)
            program.winePrefix = wxString(variable.substr(11).c_str(), wxConvFile);
    }
    proc_table::Stat entry;
    const bool read = proc_table::ReadStat(pid, entry);
    inHand->SetStart(entry.start);
    program.inHand = std::move(inHand);
    // Still the process first taken in hand (where the system has no descriptor for it, the
    // start time is all there is to tell).
    return read && (pidfd < 0 || !held::PidfdEnded(pidfd));
}

// The live process `pid` when its name is one of `names`.
bool NamedAnyOf(long pid, const std::vector<wxString>& names) {
    proc_table::Stat stat;
    if (!proc_table::ReadStat(pid, stat) || !stat.Live())
        return false;
    const wxString name = wxString::FromUTF8(stat.command);
    return std::find(names.begin(), names.end(), name) != names.end();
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
    proc_table::ForEachPid([&](long pid) {
        // (Ids no longer listed drop out here: a later process with the same id is new.)
        next = std::lower_bound(next, before.end(), std::make_pair(pid, -1));
        const bool known = next != before.end() && next->first == pid;
        const int looksLeft = known ? next->second : young;
        if (known && looksLeft == 0 && !full) {
            others.emplace_back(pid, 0);
            return true;
        }
        if (NamedAnyOf(pid, names_)) {
            RunningProgram program;
            if (Describe(pid, program))
                found.push_back(program);
            return true;
        }
        others.emplace_back(pid, known ? std::max(0, looksLeft - 1) : young);
        return true;
    });
    // Kept in rising order whatever order the system listed them in.
    if (!std::is_sorted(others.begin(), others.end()))
        std::sort(others.begin(), others.end());
    seen_->others.swap(others);
    return found;
}

} // namespace platform
