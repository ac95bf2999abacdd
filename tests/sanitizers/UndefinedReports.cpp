// Linked into every program of a build folder with UndefinedBehaviorSanitizer
// (BRIMVALE_SANITIZE, see CMakeLists.txt): each of its reports is also written to the folder
// where the tests' sanitizer reports are collected (BRIMVALE_SANITIZER_REPORTS), beside
// AddressSanitizer's. Debian's gcc links the two runtimes apart, and this one writes its text to
// standard error alone, whatever log_path it is given; a program the tests start may have its
// standard error in a file that goes with its test (the real program's, in the app tests) or
// share it with a test that passes all the same (the game's holder), and its report would be
// lost there.
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

extern "C" {

// The runtime's: the report it is making.
void __ubsan_get_current_report_data(const char** kind, const char** message, const char** file,
                                     unsigned* line, unsigned* column, char** address);

// Called by the runtime for each report, before it prints it. Only what needs no allocation.
void __ubsan_on_report() {
    const char* folder = getenv("BRIMVALE_SANITIZER_REPORTS");
    if (!folder || !folder[0])
        return;
    const char* kind = "";
    const char* message = "";
    const char* file = "";
    unsigned line = 0;
    unsigned column = 0;
    char* address = nullptr;
    __ubsan_get_current_report_data(&kind, &message, &file, &line, &column, &address);
    char program[PATH_MAX] = "?";
    const ssize_t length = readlink("/proc/self/exe", program, sizeof program - 1);
    if (length > 0)
        program[length] = '\0';
    const char* name = strrchr(program, '/');
    char path[PATH_MAX];
    snprintf(path, sizeof path, "%s/undefined.%s.%ld", folder, name ? name + 1 : program,
             static_cast<long>(getpid()));
    const int fd = open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    dprintf(fd,
            "%s: %s:%u:%u: runtime error: %s (%s); its stack is on that program's standard "
            "error\n",
            program, file, line, column, message, kind);
    close(fd);
}

} // extern "C"
