#pragma once

// Lets a window repaint while a call to the CAD host waits for its reply.
// A call into the CAD program is synchronous; a long one (a selection over a
// big drawing, a regeneration) would freeze the window for its whole length.

#include <functional>

namespace vantora::automation {

// While an instance lives on a thread, every wait of that thread for a
// host's reply runs `idle` each `intervalMs` milliseconds it waits. The
// innermost instance counts. `idle` is not run again from a call it makes
// itself: such calls wait plainly.
class ScopedCallWait {
public:
    explicit ScopedCallWait(std::function<void()> idle, int intervalMs = 25);
    ~ScopedCallWait();
    ScopedCallWait(const ScopedCallWait&) = delete;
    ScopedCallWait& operator=(const ScopedCallWait&) = delete;

    // The interval of the wait now in force; -1 when waits are plain.
    static int Interval();
    // Runs the idle work of the wait in force, unless it is already running.
    static void RunIdle();

private:
    std::function<void()> idle_;
    int interval_;
    bool running_ = false;
    ScopedCallWait* outer_;
};

}  // namespace vantora::automation
