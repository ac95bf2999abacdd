// A real rclone remote for tests and benchmarks: rclone's own WebDAV server on 127.0.0.1,
// serving a folder of the test's, and an rclone configuration file of the test's naming it as
// the remote "loop" (and the local disk as "disk"). The server is held by its process id and
// ended and reaped when the object goes.
#pragma once

#include "tests/TestFiles.h"

#include <wx/string.h>

namespace testing_rclone {

// Brings the loopback interface up where it is down: a test program run as root has a network
// space of its own (tests/TestProcesses.h), whose loopback starts down. False when it stays
// down.
bool LoopbackUp();

class LoopbackRemote {
public:
    LoopbackRemote();
    ~LoopbackRemote();
    LoopbackRemote(const LoopbackRemote&) = delete;
    LoopbackRemote& operator=(const LoopbackRemote&) = delete;

    // Starts the server: on a free port the first time, on the same port again after Stop.
    // False (with the server's own output in `why`) when it did not start within 20 s.
    bool Start(wxString* why = nullptr);
    // Ends the server at once (SIGKILL, as a machine or network that goes away) and reaps it.
    void Stop();
    bool Running() const { return pid_ > 0; }
    long Pid() const { return pid_; }

    // The folder the server serves: the remote "loop:" is this folder.
    wxString Served() const { return home_ / "served"; }
    // The configuration file defining "loop" (and "disk", the local disk).
    wxString Config() const { return home_ / "rclone.conf"; }
    // A folder of the test's own for its local files.
    wxString Local() const { return home_ / "local"; }

private:
    testing_files::TempDir home_;
    long pid_ = -1;
    int port_ = 0;
};

} // namespace testing_rclone
