// How long a new backup takes to reach an rclone remote on this machine (rclone's own WebDAV
// server on 127.0.0.1): brimvale_bench_rclone [count]. Each put is whole: the check that the
// name is free, the upload under a temporary name, the move into place and the reading back.
#include "core/saves/RclonePlace.h"
#include "tests/LoopbackRclone.h"
#include "tests/TestFiles.h"

#include <wx/init.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char** argv) {
    wxInitializer initializer;
    if (!initializer.IsOk())
        return 2;
    const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    testing_rclone::LoopbackRemote remote;
    wxString why;
    if (!remote.Start(&why)) {
        std::fprintf(stderr, "the loopback server did not start: %s\n",
                     static_cast<const char*>(why.utf8_str()));
        return 1;
    }
    const auto place = saves::MakeRclonePlace("loop:backups", remote.Config());
    const wxString local = remote.Local() + "/save.b";
    testing_files::WriteFile(local, testing_files::Pattern(202752));

    std::vector<double> ms;
    for (int i = 0; i < count; ++i) {
        const auto start = std::chrono::steady_clock::now();
        const platform::Result put = place->Put(local, wxString::Format("slot1/%03d.b", i));
        ms.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
        if (!put) {
            std::fprintf(stderr, "put %d failed: %s\n", i,
                         static_cast<const char*>(put.Words().utf8_str()));
            return 1;
        }
    }
    std::sort(ms.begin(), ms.end());
    std::printf("put of a 202,752-byte file to a loopback rclone remote (WebDAV), %d puts: "
                "fastest %.0f ms, median %.0f ms, slowest %.0f ms\n",
                count, ms.front(), ms[ms.size() / 2], ms.back());
    return 0;
}
