// The one-instance lock on Linux: held whatever lies at its path, and where it cannot be taken
// at all, saying why.
#include "core/platform/InstanceLock.h"
#include "tests/TestFiles.h"

#include <gtest/gtest.h>

#include <wx/filename.h>
#include <wx/log.h>
#include <wx/utils.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <functional>
#include <grp.h>
#include <memory>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using testing_files::Native;
using testing_files::TempDir;

namespace {

// HOME set to `home` while it lives.
class HomeAt {
public:
    explicit HomeAt(const wxString& home) : had_(wxGetEnv("HOME", &old_)) {
        wxSetEnv("HOME", home);
    }
    ~HomeAt() {
        if (had_)
            wxSetEnv("HOME", old_);
        else
            wxUnsetEnv("HOME");
    }

private:
    wxString old_;
    bool had_;
};

// Another user's process (nobody's) that holds the name the lock takes in the abstract socket
// space (as anyone may bind any free name there), until it goes, in one of the ways a name can
// be held.
class NameTakenByAnotherUser {
public:
    enum class How {
        BoundOnly, // bound, not listening: a connect is refused
        QueueFull, // listening, accepting nobody, its queue full: a connect is not answered
        Accepting, // listening and accepting: a connect succeeds
    };

    NameTakenByAnotherUser(const wxString& lockName, How how) {
        int ready[2];
        if (::pipe(ready) != 0 || ::pipe(hold_) != 0)
            return;
        const std::string text = "lab.quenlyn.Brimvale/" + std::to_string(::getuid()) + "/" +
                                 std::string(lockName.utf8_str());
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(ready[0]);
            ::close(hold_[1]);
            if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)
                ::_exit(1);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            std::memcpy(address.sun_path + 1, text.data(), text.size());
            const auto size =
                static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + text.size());
            const auto* at = reinterpret_cast<const sockaddr*>(&address);
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            if (::bind(fd, at, size) != 0)
                ::_exit(2);
            if (how != How::BoundOnly && ::listen(fd, how == How::QueueFull ? 0 : 8) != 0)
                ::_exit(3);
            if (how == How::QueueFull) {
                // Asking until the queue takes no more (the askers stay, and so do they).
                bool full = false;
                for (int asked = 0; asked < 64 && !full; ++asked) {
                    const int asker = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
                    full = ::connect(asker, at, size) != 0 && errno == EAGAIN;
                }
                if (!full)
                    ::_exit(4);
            }
            (void)!::write(ready[1], "r", 1);
            // Until the test closes its end; accepting whoever asks meanwhile, if it does.
            for (;;) {
                pollfd wait[2] = {{hold_[0], POLLIN, 0}, {fd, POLLIN, 0}};
                if (::poll(wait, how == How::Accepting ? 2 : 1, -1) < 0 && errno != EINTR)
                    ::_exit(5);
                if (wait[0].revents != 0)
                    ::_exit(0);
                if (wait[1].revents != 0) {
                    const int asker = ::accept(fd, nullptr, nullptr);
                    if (asker >= 0)
                        ::close(asker);
                }
            }
        }
        ::close(ready[1]);
        ::close(hold_[0]);
        char answer = 0;
        ready_ = ::read(ready[0], &answer, 1) == 1;
        ::close(ready[0]);
    }
    ~NameTakenByAnotherUser() {
        ::close(hold_[1]);
        if (pid_ > 0)
            ::waitpid(pid_, nullptr, 0);
    }
    bool ready() const { return ready_; }

private:
    int hold_[2] = {-1, -1};
    pid_t pid_ = -1;
    bool ready_ = false;
};

} // namespace

TEST(InstanceLock, OneHolderWhateverLiesAtThePath) {
    struct Case {
        const char* what;
        std::function<bool(const wxString& path)> make;
    };
    const Case cases[] = {
        {"nothing yet", [](const wxString&) { return true; }},
        {"a folder", [](const wxString& path) { return wxFileName::Mkdir(path, 0700); }},
        {"a dangling link",
         [](const wxString& path) {
             return ::symlink("/nonexistent/brimvale-lock", Native(path).c_str()) == 0;
         }},
        {"a file this user may not write",
         [](const wxString& path) {
             testing_files::WriteFile(path, "1\n");
             // Root may write any file but an unchangeable one; another user not one of mode
             // 0444.
             return testing_files::HasRootPowers() ? testing_files::SetImmutable(path, true)
                                                   : ::chmod(Native(path).c_str(), 0444) == 0;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir home;
        const HomeAt at(home.path());
        const wxString name = "BrimvaleInstanceLockTest_Guard";
        ASSERT_TRUE(c.make(home / name));
        auto first = std::make_unique<platform::InstanceLock>(name);
        EXPECT_FALSE(first->IsAnotherRunning());
        EXPECT_TRUE(first->Taken()) << first->Taken().Words();
        const platform::InstanceLock second(name);
        EXPECT_TRUE(second.IsAnotherRunning());
        EXPECT_FALSE(second.Taken());
        // Let go of, it is free again.
        first->Release();
        const platform::InstanceLock third(name);
        EXPECT_FALSE(third.IsAnotherRunning());
        testing_files::SetImmutable(home / name, false);
    }
}

TEST(InstanceLock, ANameAnotherUserHoldsLocksNobodyOutAndWhereNothingHoldsItSaysWhy) {
    if (!testing_files::HasRootPowers())
        GTEST_SKIP() << "holding the name as another user (a process that becomes nobody) needs "
                        "root";
    using How = NameTakenByAnotherUser::How;
    struct Case {
        const char* what;
        How how;
    };
    const Case cases[] = {
        {"bound, not listening", How::BoundOnly},
        {"listening with a full queue", How::QueueFull},
        {"listening and accepting", How::Accepting},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const wxString name = "BrimvaleInstanceSquattedTest_Guard";
        NameTakenByAnotherUser squatter(name, c.how);
        ASSERT_TRUE(squatter.ready());
        {
            // The file in the home folder holds the lock; a second instance of this user is
            // still refused.
            TempDir home;
            const HomeAt at(home.path());
            const platform::InstanceLock lock(name);
            EXPECT_FALSE(lock.IsAnotherRunning());
            EXPECT_TRUE(lock.Taken()) << lock.Taken().Words();
            const platform::InstanceLock second(name);
            EXPECT_TRUE(second.IsAnotherRunning());
        }
        {
            // No home folder either: nothing tells whether another instance runs, and it says
            // why.
            TempDir root;
            const HomeAt at(root / "no such home");
            const platform::InstanceLock lock(name);
            EXPECT_FALSE(lock.IsAnotherRunning());
            ASSERT_FALSE(lock.Taken());
            const wxString why = lock.Taken().Words();
            EXPECT_NE(wxNOT_FOUND, why.Find("no such home")) << why;
            EXPECT_NE(wxNOT_FOUND, why.Find(wxSysErrorMsgStr(ENOENT))) << why;
            EXPECT_EQ(static_cast<unsigned long>(ENOENT), lock.Taken().Code());
        }
    }
}
