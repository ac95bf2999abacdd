// Tests of the logic that needs no window: no display is opened.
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
