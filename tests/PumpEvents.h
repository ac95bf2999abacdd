// Waiting in a test until something has happened: with a console event loop running, or, for
// what other threads and processes do, without one.
#pragma once

#include <wx/app.h>
#include <wx/evtloop.h>

#include <chrono>
#include <functional>
#include <thread>

namespace testing_events {

// How long a test waits for what must happen: long enough for a machine under heavy load. A wait
// that is met ends at once, so a passing run is no slower for it.
constexpr int WaitMs = 30000;

// Runs `loop` until `condition` holds or `timeoutMs` passed; true when it held.
inline bool PumpUntil(wxEventLoopBase& loop, const std::function<bool()>& condition,
                      int timeoutMs = WaitMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (condition())
            return true;
        if (std::chrono::steady_clock::now() >= end)
            return false;
        loop.DispatchTimeout(10);
        // The console's application object, as the core's tests have one (wxTheApp would take
        // it for a window program's, which it is not there).
        if (wxAppConsole* app = wxAppConsole::GetInstance())
            app->ProcessPendingEvents();
    }
}

// Asks `condition` every `everyMs` until it holds or `timeoutMs` passed, running no event loop;
// true when it held.
inline bool WaitUntil(const std::function<bool()>& condition, int timeoutMs = WaitMs,
                      int everyMs = 5) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (condition())
            return true;
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(everyMs));
    }
}

} // namespace testing_events
