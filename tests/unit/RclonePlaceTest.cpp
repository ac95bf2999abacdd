// The second copy's place on an rclone remote, against a real rclone WebDAV server on
// 127.0.0.1 started by each test; and the running of rclone itself.
#include "core/saves/RclonePlace.h"
#include "core/platform/Rclone.h"
#include "tests/LoopbackRclone.h"
#include "tests/TestFiles.h"
#include "tests/TestProcesses.h"

#include <gtest/gtest.h>
#include <iterator>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/utils.h>

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using platform::RcloneRun;
using platform::Result;
using platform::RunRclone;
using saves::MakeRclonePlace;
using saves::PlaceFile;
using testing_files::Entries;
using testing_files::EnvGuard;
using testing_files::Exists;
using testing_files::Native;
using testing_files::Pattern;
using testing_files::ReadFile;
using testing_files::TempDir;
using testing_files::WriteFile;
using testing_rclone::LoopbackRemote;

// True once `pid` is no child of this program, running or ended: it was reaped.
bool Reaped(long pid) {
    int status = 0;
    return ::waitpid(static_cast<pid_t>(pid), &status, WNOHANG) < 0 && errno == ECHILD;
}

// The descendants of this program that are still running, other than `besides`, once those
// that were just ended have had up to 5 s to go.
std::vector<std::string> RunningBesides(long besides = -1) {
    std::vector<std::string> left;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    do {
        left.clear();
        for (const std::string& live : testing_processes::LiveDescendants())
            if (std::stol(live) != besides)
                left.push_back(live);
        if (!left.empty())
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } while (!left.empty() && std::chrono::steady_clock::now() < deadline);
    return left;
}

// What is in `now` and was not in `before`.
std::vector<long> NewSince(std::vector<long> before, std::vector<long> now) {
    std::sort(before.begin(), before.end());
    std::sort(now.begin(), now.end());
    std::vector<long> added;
    std::set_difference(now.begin(), now.end(), before.begin(), before.end(),
                        std::back_inserter(added));
    return added;
}

// A stand-in for rclone first on PATH while it lives: a shell script that runs `body` (the
// real rclone is "$real", the arguments "$@", a file of its own "$scratch") and then the real
// rclone with the same arguments.
class RcloneStandIn {
public:
    explicit RcloneStandIn(const std::string& body) : path_("PATH") {
        const std::string real(platform::RcloneProgram().fn_str());
        const wxString script = bin_ / "rclone";
        WriteFile(script, "#!/bin/sh\nreal='" + real + "'\nscratch='" + Native(bin_ / "scratch") +
                              "'\n" + body + "\nexec \"$real\" \"$@\"\n");
        ::chmod(Native(script).c_str(), 0755);
        wxString old;
        wxGetEnv("PATH", &old);
        path_.Set(bin_.path() + ":" + old);
    }

private:
    TempDir bin_;
    EnvGuard path_;
};

std::vector<PlaceFile> Sorted(std::vector<PlaceFile> files) {
    std::sort(files.begin(), files.end(),
              [](const PlaceFile& a, const PlaceFile& b) { return a.path < b.path; });
    return files;
}

// The names in `folder` that are copies still under their temporary name.
std::vector<std::string> Temporaries(const wxString& folder) {
    std::vector<std::string> found;
    for (const std::string& name : Entries(folder))
        if (wxString(name).EndsWith(saves::rcloneTemporaryEnding))
            found.push_back(name);
    return found;
}

class RclonePlaceTest : public ::testing::Test {
protected:
    void SetUp() override {
        wxString why;
        ASSERT_TRUE(remote.Start(&why)) << why;
        place = MakeRclonePlace("loop:backups", remote.Config());
    }

    // Where `path` of the place is on the server's disk.
    wxString Served(const wxString& path) const { return remote.Served() + "/backups/" + path; }
    wxString LocalFile(const wxString& name, const std::string& bytes) const {
        const wxString path = remote.Local() + "/" + name;
        WriteFile(path, bytes);
        return path;
    }

    LoopbackRemote remote;
    std::unique_ptr<saves::CopyPlace> place;
};

TEST_F(RclonePlaceTest, PutsListsFetchesAndRemoves) {
    // (Earlier tests may have left ended processes of theirs unreaped.)
    const std::vector<long> zombies = testing_processes::ZombieDescendants();
    const std::string first = Pattern(202752);
    const std::string second = Pattern(1001);
    EXPECT_EQ(place->Describe(), "rclone:loop:backups");
    Result put = place->Put(LocalFile("a.b", first), "slot1/a.b");
    ASSERT_TRUE(put) << put.Words();
    put = place->Put(LocalFile("b.b", second), "slot2/b.b");
    ASSERT_TRUE(put) << put.Words();
    EXPECT_TRUE(ReadFile(Served("slot1/a.b")) == first);
    EXPECT_TRUE(ReadFile(Served("slot2/b.b")) == second);
    EXPECT_EQ(Entries(Served("slot1")), std::set<std::string>{"a.b"}); // no temporary left

    std::vector<PlaceFile> files;
    Result listed = place->List("", &files);
    ASSERT_TRUE(listed) << listed.Words();
    files = Sorted(files);
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0].path, "slot1/a.b");
    EXPECT_EQ(files[0].size, 202752);
    EXPECT_EQ(files[1].path, "slot2/b.b");
    EXPECT_EQ(files[1].size, 1001);
    ASSERT_TRUE(place->List("slot2/", &files));
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].path, "slot2/b.b");
    // A folder not made yet holds nothing.
    listed = place->List("slot9", &files);
    EXPECT_TRUE(listed) << listed.Words();
    EXPECT_TRUE(files.empty());

    const wxString fetched = remote.Local() + "/fetched.b";
    Result fetch = place->Fetch("slot1/a.b", fetched);
    ASSERT_TRUE(fetch) << fetch.Words();
    EXPECT_TRUE(ReadFile(fetched) == first);
    // Never over a file that is there; a file the place lacks leaves nothing behind.
    EXPECT_FALSE(place->Fetch("slot2/b.b", fetched));
    EXPECT_TRUE(ReadFile(fetched) == first);
    fetch = place->Fetch("slot1/none.b", remote.Local() + "/none.b");
    EXPECT_FALSE(fetch);
    EXPECT_TRUE(fetch.Words().StartsWith("rclone failed (exit status 3): ")) << fetch.Words();
    EXPECT_EQ(Entries(remote.Local()), (std::set<std::string>{"a.b", "b.b", "fetched.b"}));

    Result removed = place->Remove("slot1/a.b");
    ASSERT_TRUE(removed) << removed.Words();
    EXPECT_FALSE(Exists(Served("slot1/a.b")));
    EXPECT_TRUE(Exists(Served("slot2/b.b")));
    removed = place->Remove("slot1/a.b");
    EXPECT_FALSE(removed);
    EXPECT_TRUE(removed.Words().StartsWith("rclone failed (exit status ")) << removed.Words();

    // Every rclone started on the way has been reaped.
    EXPECT_EQ(RunningBesides(remote.Pid()), std::vector<std::string>{});
    EXPECT_EQ(NewSince(zombies, testing_processes::ZombieDescendants()), std::vector<long>{});
}

TEST_F(RclonePlaceTest, NeverReplacesAFileThatIsThere) {
    const std::string ours = Pattern(5000);
    ASSERT_TRUE(place->Put(LocalFile("a.b", ours), "a.b"));
    std::string other = ours;
    other[100] ^= 1; // the same size: rclone would take it for the same file by size and time
    Result again = place->Put(LocalFile("other.b", other), "a.b");
    EXPECT_FALSE(again);
    EXPECT_EQ(again.Code(), static_cast<unsigned long>(EEXIST)) << again.Words();
    EXPECT_TRUE(ReadFile(Served("a.b")) == ours);
    again = place->Put(LocalFile("longer.b", ours + "more"), "a.b");
    EXPECT_EQ(again.Code(), static_cast<unsigned long>(EEXIST)) << again.Words();
    EXPECT_TRUE(ReadFile(Served("a.b")) == ours);
    EXPECT_EQ(Entries(Served("")), std::set<std::string>{"a.b"});
}

TEST_F(RclonePlaceTest, AFileThatArrivesDuringTheCopyIsNotReplaced) {
    // Someone else's file takes the name (through the server) after the check and before the
    // move into place.
    const wxString theirs = LocalFile("theirs.b", "theirs");
    const RcloneStandIn arrives("case \" $* \" in *\" moveto \"*) \"$real\" --config '" +
                                Native(remote.Config()) + "' -q copyto '" + Native(theirs) +
                                "' loop:backups/a.b;; esac");
    const Result put = place->Put(LocalFile("a.b", Pattern(5000)), "a.b");
    EXPECT_FALSE(put);
    EXPECT_EQ(put.Code(), static_cast<unsigned long>(EEXIST)) << put.Words();
    EXPECT_EQ(ReadFile(Served("a.b")), "theirs");
    EXPECT_EQ(Entries(Served("")), std::set<std::string>{"a.b"});
}

TEST_F(RclonePlaceTest, ACopyCutShortLeavesNoTemporary) {
    // The upload fails after part (here all) of it has arrived, the server still up.
    const RcloneStandIn cut(
        "case \" $* \" in *\" copyto \"*) \"$real\" \"$@\"; echo 'cut short' >&2; "
        "exit 5;; esac");
    const Result put = place->Put(LocalFile("a.b", Pattern(5000)), "a.b");
    EXPECT_FALSE(put);
    EXPECT_EQ(put.Code(), 5u);
    EXPECT_EQ(put.Words(), "rclone failed (exit status 5): cut short");
    EXPECT_EQ(Entries(Served("")), std::set<std::string>{});
}

TEST_F(RclonePlaceTest, ACopyThatReadsBackOtherwiseIsRemoved) {
    // The remote gives back other bytes than it was given (the stand-in changes what cat says).
    const struct {
        const char* what;
        const char* readBack;
    } cases[] = {
        {"changed", "exec tr 'a-y' 'b-z' < \"$scratch\""},
        {"shorter", "exec head -c 1000 \"$scratch\""},
        {"longer", "printf x >> \"$scratch\"; exec cat \"$scratch\""},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const RcloneStandIn garbles(
            std::string("case \" $* \" in *\" cat \"*) \"$real\" \"$@\" > \"$scratch\" || exit; ") +
            c.readBack + ";; esac");
        const wxString name = wxString::Format("g%d.b", ++n);
        const Result put = place->Put(LocalFile(name, Pattern(200000) + "abcdefgh"), name);
        EXPECT_FALSE(put);
        EXPECT_EQ(put.Code(), static_cast<unsigned long>(EIO)) << put.Words();
        EXPECT_FALSE(Exists(Served(name)));
        EXPECT_EQ(Temporaries(Served("")), std::vector<std::string>{});
    }
    EXPECT_EQ(RunningBesides(remote.Pid()), std::vector<std::string>{});
}

TEST_F(RclonePlaceTest, AServerGoneDuringACopyLeavesNothingUnderTheFinalName) {
    const std::string bytes = Pattern(4 << 20);
    const wxString local = LocalFile("big.b", bytes);
    Result put = Result::Success();
    {
        // Slow enough to be caught in the middle.
        EnvGuard slow("RCLONE_BWLIMIT");
        slow.Set("512k");
        std::thread putting([&] { put = place->Put(local, "slot1/big.b"); });
        const wxString temporary = Served("slot1/.big.b.brimvale-tmp");
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!(Exists(temporary) && wxFileName::GetSize(temporary) > 0) &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_TRUE(Exists(temporary));
        remote.Stop();
        putting.join();
    }
    EXPECT_FALSE(put);
    EXPECT_NE(put.Code(), 0u);
    EXPECT_TRUE(put.Words().StartsWith("rclone failed (exit status ")) << put.Words();
    EXPECT_FALSE(Exists(Served("slot1/big.b")));

    wxString why;
    ASSERT_TRUE(remote.Start(&why)) << why;
    // What the cut copy left is no file of the place, and is written over by the next copy.
    std::vector<PlaceFile> files;
    ASSERT_TRUE(place->List("", &files));
    EXPECT_TRUE(files.empty());
    put = place->Put(local, "slot1/big.b");
    ASSERT_TRUE(put) << put.Words();
    EXPECT_TRUE(ReadFile(Served("slot1/big.b")) == bytes);
    EXPECT_EQ(Entries(Served("slot1")), std::set<std::string>{"big.b"});
}

TEST_F(RclonePlaceTest, ReachSaysWhetherTheRemoteAnswers) {
    EXPECT_FALSE(Exists(remote.Served() + "/backups"));
    Result reached = place->Reach();
    ASSERT_TRUE(reached) << reached.Words();
    EXPECT_TRUE(wxDirExists(remote.Served() + "/backups")); // made on first use
    reached = place->Reach();
    EXPECT_TRUE(reached) << reached.Words();

    const Result unknown = MakeRclonePlace("nowhere:backups", remote.Config())->Reach();
    EXPECT_FALSE(unknown);
    EXPECT_TRUE(unknown.Words().StartsWith("rclone failed (exit status 1): ")) << unknown.Words();
    EXPECT_TRUE(unknown.Words().EndsWith("didn't find section in config file")) << unknown.Words();

    remote.Stop();
    const Result gone = place->Reach();
    EXPECT_FALSE(gone);
    EXPECT_TRUE(gone.Words().StartsWith("rclone failed (exit status ")) << gone.Words();
    EXPECT_NE(gone.Words().Find("connection refused"), wxNOT_FOUND) << gone.Words();
}

TEST_F(RclonePlaceTest, FreeBytesWhereTheRemoteCanTell) {
    // rclone's WebDAV server tells no free space; the local disk does.
    EXPECT_EQ(place->FreeBytes(), std::nullopt);
    const std::optional<long long> free =
        MakeRclonePlace("disk:" + remote.Local(), remote.Config())->FreeBytes();
    wxLongLong system = 0;
    ASSERT_TRUE(wxGetDiskSpace(remote.Local(), nullptr, &system));
    ASSERT_TRUE(free.has_value());
    // Others write to the same disk meanwhile.
    EXPECT_NEAR(static_cast<double>(*free), static_cast<double>(system.GetValue()), 2e9);
}

TEST_F(RclonePlaceTest, RefusesWhatIsNoRemoteOrNoPathInsideIt) {
    // rclone would take each of these for a folder on this machine.
    for (const char* text : {"", "gdrive", "/home/me/GTA backups", "/home/me/a:b", "-v:x"}) {
        SCOPED_TRACE(text);
        const Result reached = MakeRclonePlace(text, remote.Config())->Reach();
        EXPECT_FALSE(reached);
        EXPECT_EQ(reached.Code(), static_cast<unsigned long>(EINVAL)) << reached.Words();
    }
    const wxString local = LocalFile("a.b", Pattern(100));
    for (const char* path : {"", "/a.b", "../a.b", "slot1/../../a.b", "slot1//a.b", "./a.b"}) {
        SCOPED_TRACE(path);
        const Result put = place->Put(local, path);
        EXPECT_FALSE(put);
        EXPECT_EQ(put.Code(), static_cast<unsigned long>(EINVAL)) << put.Words();
        EXPECT_EQ(place->Remove(path).Code(), static_cast<unsigned long>(EINVAL));
    }
    EXPECT_EQ(Entries(remote.Served()), std::set<std::string>{});
}

TEST(Rclone, AFailureCarriesTheExitStatusAndRclonesLastLine) {
    TempDir dir;
    WriteFile(dir / "rclone.conf", "");
    std::vector<long> pids;
    RcloneRun run;
    run.arguments = {"--config", dir / "rclone.conf", "-q", "lsjson", "nowhere:x"};
    run.started = [&pids](long pid) { pids.push_back(pid); };
    const Result ran = RunRclone(run);
    EXPECT_FALSE(ran);
    EXPECT_EQ(ran.Code(), 1u);
    // Its own words, without the date and time its lines begin with.
    EXPECT_TRUE(ran.Words().StartsWith("rclone failed (exit status 1): Failed to create file "
                                       "system for \"nowhere:x\": "))
        << ran.Words();
    ASSERT_EQ(pids.size(), 1u);
    EXPECT_TRUE(Reaped(pids[0]));
}

TEST(Rclone, KeepsTheOutputAndPassesEachArgumentWhole) {
    TempDir dir;
    WriteFile(dir / "rclone.conf", "");
    const wxString folder = dir / "it's a \"folder\" $HOME; *";
    testing_files::MakeDirs(folder);
    WriteFile(folder + "/a b.b", "12345");
    RcloneRun run;
    run.arguments = {"--config", dir / "rclone.conf", "-q", "lsjson", "--", folder};
    std::string output;
    const Result ran = RunRclone(run, &output);
    ASSERT_TRUE(ran) << ran.Words();
    EXPECT_NE(output.find("\"Path\":\"a b.b\""), std::string::npos) << output;
    EXPECT_NE(output.find("\"Size\":5"), std::string::npos) << output;
}

TEST(Rclone, TheFirstOnPathIsRun) {
    const RcloneStandIn standIn("echo stand-in; exit 0");
    std::string output;
    ASSERT_TRUE(RunRclone(RcloneRun(), &output));
    EXPECT_EQ(output, "stand-in\n");
}

TEST(Rclone, ARunPastItsTimeIsEndedWithWhatItStartedAndReaped) {
    // A server that takes connections and never answers: the kernel accepts them for it.
    ASSERT_TRUE(testing_rclone::LoopbackUp());
    const int silent = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(silent, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(silent, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(silent, 16), 0);
    ASSERT_EQ(::getsockname(silent, reinterpret_cast<sockaddr*>(&address), &length), 0);
    TempDir dir;
    WriteFile(dir / "rclone.conf", "[silent]\ntype = webdav\nurl = http://127.0.0.1:" +
                                       std::to_string(ntohs(address.sin_port)) + "/\n");

    // Also a process of rclone's own that would outlive it.
    const RcloneStandIn leaves("sleep 60 &");
    std::vector<long> pids;
    RcloneRun run;
    run.arguments = {"--config", dir / "rclone.conf", "-q", "--timeout",
                     "60s",      "--retries",         "1",  "lsjson",
                     "silent:"};
    run.timeoutMs = 1000;
    run.started = [&pids](long pid) { pids.push_back(pid); };
    const Result ran = RunRclone(run);
    ::close(silent);
    EXPECT_FALSE(ran);
    EXPECT_TRUE(ran.Words().StartsWith("rclone did not finish within 1 s and was stopped"))
        << ran.Words();
    ASSERT_EQ(pids.size(), 1u);
    EXPECT_TRUE(Reaped(pids[0]));
    EXPECT_EQ(RunningBesides(), std::vector<std::string>{});
}

TEST(Rclone, OutputNoLongerWantedEndsTheRun) {
    TempDir dir;
    WriteFile(dir / "rclone.conf", "");
    WriteFile(dir / "big.b", Pattern(16 << 20));
    std::vector<long> pids;
    size_t pieces = 0;
    RcloneRun run;
    run.arguments = {"--config", dir / "rclone.conf", "-q", "cat", "--", dir / "big.b"};
    run.started = [&pids](long pid) { pids.push_back(pid); };
    run.takeOutput = [&pieces](const char*, size_t) { return ++pieces < 2; };
    const Result ran = RunRclone(run);
    EXPECT_FALSE(ran);
    EXPECT_EQ(pieces, 2u);
    ASSERT_EQ(pids.size(), 1u);
    EXPECT_TRUE(Reaped(pids[0]));
}

} // namespace
