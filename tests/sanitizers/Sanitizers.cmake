# The tests of a build folder with sanitizers (BRIMVALE_SANITIZE): included at the end of
# tests/CMakeLists.txt, once every test is defined.
#
# Every program that a test runs (the test programs, the real program, the game's holder, a
# child a test forks) inherits the runtime's options from the test's environment, and writes its
# reports to one folder of the build, which a test before all others empties and a test after
# all others checks: a report of any of them fails the run, even one whose own test passed or
# that went to a standard error nobody reads. The first report ends its program
# (halt_on_error, and the code is built with -fno-sanitize-recover).
set(sanitizers ${CMAKE_CURRENT_SOURCE_DIR}/sanitizers)
set(reports ${CMAKE_BINARY_DIR}/sanitizer-reports)

# AddressSanitizer with its leak checker. The full unwinder (fast_unwind_on_malloc=0): the fast
# one stops at the first frame of a system library (built without frame pointers), and the
# leaks' suppressions need the frames beyond; 12 frames hold every frame they name (the deepest
# is the 7th) and cost half of the default 30.
set(asan_options halt_on_error=1 detect_leaks=1 check_initialization_order=1
    strict_init_order=1 detect_stack_use_after_return=1 fast_unwind_on_malloc=0
    malloc_context_size=12 log_path=${reports}/address log_exe_name=1)
set(lsan_options suppressions=${sanitizers}/lsan.supp print_suppressions=0)
# UndefinedBehaviorSanitizer. Its runtime sets AddressSanitizer's log_path to its own when it
# starts (the two share that setting), so both name the same; it writes its own text to standard
# error all the same, and tests/sanitizers/UndefinedReports.cpp copies each report to the folder.
set(ubsan_options halt_on_error=1 print_stacktrace=1 suppressions=${sanitizers}/ubsan.supp
    log_path=${reports}/address log_exe_name=1)
set(tsan_options halt_on_error=1 second_deadlock_stack=1 log_path=${reports}/thread
    log_exe_name=1)
string(REPLACE ";" ":" asan_options "${asan_options}")
string(REPLACE ";" ":" lsan_options "${lsan_options}")
string(REPLACE ";" ":" ubsan_options "${ubsan_options}")
string(REPLACE ";" ":" tsan_options "${tsan_options}")

get_property(tests DIRECTORY PROPERTY TESTS)
set_property(TEST ${tests} APPEND PROPERTY ENVIRONMENT
             ASAN_OPTIONS=${asan_options} LSAN_OPTIONS=${lsan_options}
             UBSAN_OPTIONS=${ubsan_options} TSAN_OPTIONS=${tsan_options}
             BRIMVALE_SANITIZER_REPORTS=${reports})
set_property(TEST ${tests} APPEND PROPERTY FIXTURES_REQUIRED sanitizer_reports)

add_test(NAME sanitizer_reports_cleared COMMAND sh ${sanitizers}/reports.sh clear ${reports})
add_test(NAME sanitizer_reports COMMAND sh ${sanitizers}/reports.sh check ${reports})
set_tests_properties(sanitizer_reports_cleared PROPERTIES FIXTURES_SETUP sanitizer_reports
                     TIMEOUT 60)
set_tests_properties(sanitizer_reports PROPERTIES FIXTURES_CLEANUP sanitizer_reports TIMEOUT 60)
