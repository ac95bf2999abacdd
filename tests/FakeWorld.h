// A clock and a process probe that tests set by hand.
#pragma once

#include "core/platform/Clock.h"
#include "core/platform/Processes.h"

#include <functional>

namespace testing_world {

// Starts at a fixed local time; moves only when a test says so.
class FakeClock : public platform::Clock {
public:
    wxDateTime Now() const override { return start_ + wxTimeSpan::Milliseconds(ms_); }
    int64_t Milliseconds() const override { return ms_; }
    void Advance(int64_t ms) { ms_ += ms; }

private:
    wxDateTime start_{wxDateTime(27, wxDateTime::Feb, 2021, 9, 5, 7)};
    int64_t ms_ = 0;
};

// The system's answers, each of which a test may replace.
class FakeProbe : public platform::ProcessProbe {
public:
    std::function<bool(long)> isRunning;
    std::function<bool(long)> kill;
    int kills = 0;
    mutable int checks = 0;
    int refreshes = 0; // looks at what a running game is made of


    bool IsRunning(long pid) const override {
        ++checks;
        return isRunning ? isRunning(pid) : ProcessProbe::IsRunning(pid);
    }
    bool Kill(long pid) override {
        ++kills;
        return kill ? kill(pid) : ProcessProbe::Kill(pid);
    }
    void Refresh(long pid) override {
        ++refreshes;
        ProcessProbe::Refresh(pid);
    }
};

} // namespace testing_world
