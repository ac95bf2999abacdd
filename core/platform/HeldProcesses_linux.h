// What the Linux process files share (ProcessProbe, ProgramLookout, OwnedGame): a process taken
// in hand by a pidfd, and the record a game's holder leaves for a later Brimvale.
#pragma once

#include "core/platform/Result.h"

#include <string>
#include <vector>

namespace platform {

// A descriptor that names the process only, and its start time (all there is where the system
// has no such descriptor).
class ProcessInHand {
public:
    ProcessInHand(int pidfd, unsigned long long start);
    ~ProcessInHand();
    ProcessInHand(const ProcessInHand&) = delete;
    ProcessInHand& operator=(const ProcessInHand&) = delete;
    int pidfd() const { return pidfd_; }
    unsigned long long start() const { return start_; }
    void SetStart(unsigned long long start) { start_ = start; }

private:
    int pidfd_;
    unsigned long long start_;
};

namespace held {

// A pidfd of process `pid`, or -1 where the system gives none.
int PidfdOpen(long pid);
// Sends `signal` through `pidfd`; a failure says why, in the system's words.
Result PidfdSignal(int pidfd, int signal);
// True once the process behind `pidfd` has ended (a zombie counts as ended).
bool PidfdEnded(int pidfd);

// Where a holder makes its game known to a later Brimvale of this user, in the order they are
// looked in: a file in the user's runtime folder (XDG_RUNTIME_DIR), then one in a folder of the
// program's data kept for it (ProgramDataFolder()/running), for sessions that set no runtime
// folder (it outlives a reboot). Each counts only while it is a folder of this user's own, not
// a link, that no one else may enter; the others are left out.
std::vector<std::string> RecordPaths();
// Where the holder of a game started now leaves its record: the first of those places, the
// program's folder made when missing (mode 0700); empty where neither is to be had.
std::string RecordPathForNewGame();

// What a holder's record says: the holder and its game, each by id and start time, the boot of
// the system they ran in, and the game's wait status once the holder is about to end.
struct Record {
    std::string boot;
    long holder = 0;
    unsigned long long holderStart = 0;
    long game = 0;
    unsigned long long gameStart = 0;
    bool ended = false;
    int status = 0;
};

bool ReadRecord(const std::string& path, Record& record);

} // namespace held
} // namespace platform
