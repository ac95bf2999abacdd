/*
 * Reads stamps from the wall clock and deadlines from a steady one.
 */
#include "core/platform/Clock.h"

#include <chrono>

namespace platform {

wxDateTime SystemClock::Now() const {
    return wxDateTime::UNow();
}

// Only the difference between two readings has a meaning.
int64_t SystemClock::Milliseconds() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace platform
