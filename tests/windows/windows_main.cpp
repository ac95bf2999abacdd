// The Windows tests: the core's logic and the system's own calls, on real files and real
// processes, run through Wine here.
#include "tests/TestProcesses.h"

#include <gtest/gtest.h>
#include <wx/init.h>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    testing_processes::InstallProcessGuard();
    wxInitializer initializer;
    if (!initializer.IsOk())
        return 2;
    return RUN_ALL_TESTS();
}
