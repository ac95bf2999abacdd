// Running the player's own rclone program and waiting for it, from any thread (Linux).
#pragma once

#include "core/platform/Result.h"

#include <wx/string.h>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace platform {

// One run of rclone.
struct RcloneRun {
    // What follows the program's name, each argument passed whole (no shell reads them).
    std::vector<wxString> arguments;
    // How long rclone may take in all; after that it is ended and the run fails.
    int timeoutMs = 120000;
    // Given what rclone writes on its standard output, piece by piece as it comes; returning
    // false ends rclone there and fails the run. Without it the output is kept whole.
    std::function<bool(const char* bytes, size_t size)> takeOutput;
    // Told the process id of rclone as soon as it runs (for whoever wants to see it gone).
    std::function<void(long pid)> started;
};

// The rclone this user runs: the first on PATH, else /usr/bin/rclone; empty when neither is
// there to be run.
wxString RcloneProgram();

// Runs rclone and waits until it ends, or until the run's time is up or its output is no longer
// wanted (rclone is then ended); in every case rclone has been reaped when this returns.
// Success when rclone exits with status 0; `output`, when given, then holds its standard output
// (unless the run takes it piece by piece). Otherwise a failure in rclone's words: the exit
// status as the code and "rclone failed (exit status N): " followed by the last line rclone
// wrote on its standard error; or why rclone could not run (not installed), or was ended.
Result RunRclone(const RcloneRun& run, std::string* output = nullptr);

} // namespace platform
