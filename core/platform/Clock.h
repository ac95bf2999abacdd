// The time as the program reads it. Tests give their own clock, so that waits and stamps need
// no real sleeps.
#pragma once

#include <wx/datetime.h>

#include <cstdint>

namespace platform {

class Clock {
public:
    virtual ~Clock() = default;
    // The local date and time now, to the millisecond.
    virtual wxDateTime Now() const = 0;
    // Milliseconds on a clock that only goes forward, for deadlines.
    virtual int64_t Milliseconds() const = 0;
};

class SystemClock : public Clock {
public:
    wxDateTime Now() const override;
    int64_t Milliseconds() const override;
};

} // namespace platform
