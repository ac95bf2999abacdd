/*
 * Runs a real rclone process that serves a temporary folder over WebDAV on 127.0.0.1. Start brings
 * the loopback interface up if needed, spawns the server, learns its port from its log and only
 * then writes the remotes into the config file. Stop, also called by the destructor, kills and
 * reaps the child; `pid_` is -1 once it is gone.
 */
#include "tests/LoopbackRclone.h"

#include "core/platform/Rclone.h"

#include <wx/utils.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <net/if.h>
#include <spawn.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace testing_rclone {

using testing_files::MakeDirs;
using testing_files::Native;
using testing_files::ReadFile;
using testing_files::WriteFile;

bool LoopbackUp() {
    const int probe = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (probe < 0)
        return false;
    ifreq request{};
    std::snprintf(request.ifr_name, sizeof request.ifr_name, "lo");
    bool up = ::ioctl(probe, SIOCGIFFLAGS, &request) == 0;
    // An interface that is already up is left alone, so the privileges for changing flags are
    // needed only when it is down.
    if (up && !(request.ifr_flags & IFF_UP)) {
        request.ifr_flags |= IFF_UP;
        up = ::ioctl(probe, SIOCSIFFLAGS, &request) == 0;
    }
    ::close(probe);
    return up;
}

LoopbackRemote::LoopbackRemote() {
    MakeDirs(Served());
    MakeDirs(Local());
    WriteFile(Config(), "");
}

LoopbackRemote::~LoopbackRemote() {
    Stop();
}

// `port_` outlives Stop, so a second start asks for the port that the first one got.
bool LoopbackRemote::Start(wxString* why) {
    if (Running())
        return true;
    if (!LoopbackUp()) {
        if (why)
            *why = "the loopback interface is down and could not be brought up";
        return false;
    }
    const wxString log = home_ / "server.log";
    // Emptied so that the marker of an earlier run cannot be found, and created because the child
    // opens it without O_CREAT.
    WriteFile(log, "");
    const std::string program(platform::RcloneProgram().fn_str());
    std::vector<std::string> texts = {
        program,  "--config",       Native(Config()), "serve",
        "webdav", Native(Served()), "--addr",         "127.0.0.1:" + std::to_string(port_)};
    // These pointers lead into `texts`, which must stay unchanged until the spawn.
    std::vector<char*> argv;
    for (std::string& text : texts)
        argv.push_back(text.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, Native(log).c_str(), O_WRONLY | O_APPEND, 0);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = -1;
    const int error = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
        if (why)
            *why = wxSysErrorMsgStr(error);
        return false;
    }
    pid_ = pid;

    // "… WebDav Server started on http://127.0.0.1:40123/"
    const std::string marker = "started on http://127.0.0.1:";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    bool started = false;
    while (!started && std::chrono::steady_clock::now() < deadline) {
        const std::string said = ReadFile(log);
        const size_t at = said.find(marker);
        // The slash after the port proves that the number is complete: a log read at ":401" would
        // otherwise give 401 instead of 40123.
        if (at != std::string::npos && said.find('/', at + marker.size()) != std::string::npos) {
            port_ = std::stoi(said.substr(at + marker.size()));
            started = true;
            break;
        }
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            // The child has been reaped here, so its id may be reused and Stop must not signal it.
            pid_ = -1;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (!started || !Running()) {
        if (why)
            *why = wxString::FromUTF8(ReadFile(log));
        Stop();
        return false;
    }
    WriteFile(Config(), "[loop]\ntype = webdav\nurl = http://127.0.0.1:" + std::to_string(port_) +
                            "/\nvendor = other\n\n[disk]\ntype = local\n");
    return true;
}

void LoopbackRemote::Stop() {
    if (!Running())
        return;
    ::kill(static_cast<pid_t>(pid_), SIGKILL);
    int status = 0;
    // A signal may interrupt the wait, which is then repeated so that no zombie is left.
    while (::waitpid(static_cast<pid_t>(pid_), &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
}

} // namespace testing_rclone
