// IdentifyGameExe's checksum on a 15 MB file against reading the same file once into memory.
//   brimvale_bench_identify
#include "core/game/ExeIdentity.h"
#include "tests/TestFiles.h"

#include <wx/init.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <vector>

// Writes one patterned temporary file, then times two passes over it in each of nine runs: a plain
// read into a fresh vector, then exe::AddChecksum. The medians and their ratio are printed; a
// failed checksum read ends the program with 1.
int main() {
    wxInitializer init;
    testing_files::TempDir dir;
    const wxString path = dir / "gta_sa.exe";
    // The 1234 extra bytes leave a short last chunk after 1920 full ones of 8192, so AddChecksum's
    // tail handling runs too.
    std::string bytes(15 * 1024 * 1024 + 1234, '\0');
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i * 2654435761u >> 13);
    testing_files::WriteFile(path, bytes);

    using Clock = std::chrono::steady_clock;
    auto ms = [](Clock::duration d) {
        return std::chrono::duration<double, std::milli>(d).count();
    };
    std::vector<double> readTimes, sumTimes;
    unsigned char buffer[32768] = {};
    for (int run = 0; run < 9; ++run) {
        auto start = Clock::now();
        std::ifstream in(std::string(path.fn_str()), std::ios::binary);
        // Allocating and zero-filling the vector counts towards the read time.
        std::vector<char> all(bytes.size());
        in.read(all.data(), static_cast<std::streamsize>(all.size()));
        readTimes.push_back(ms(Clock::now() - start));

        start = Clock::now();
        // AddChecksum adds to what it is given, so each run starts from zero.
        uint32_t sum = 0;
        const platform::Result read = exe::AddChecksum(path, buffer, sum);
        sumTimes.push_back(ms(Clock::now() - start));
        if (!read) {
            std::printf("the file could not be read: %s\n",
                        static_cast<const char*>(read.Words().utf8_str()));
            return 1;
        }
        if (exe::BuildOfSum(sum) != exe::Build::Unknown)
            std::printf("(unexpectedly recognised)\n");
    }
    std::sort(readTimes.begin(), readTimes.end());
    std::sort(sumTimes.begin(), sumTimes.end());
    // Index 4 is the middle of nine sorted times; it must follow the run count.
    const double read = readTimes[4], sum = sumTimes[4];
    std::printf("identify, 15 MB file, median of 9: checksum %.1f ms, one read into memory %.1f "
                "ms, ratio %.2fx (target at most 3x)\n",
                sum, read, sum / read);
    return 0;
}
