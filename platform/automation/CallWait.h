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

// How long a wait for a host's reply goes on before it is given up. When the
// limit passes, `overdue` (given the seconds waited) says whether to wait as
// long again; without it the call fails at once. 0 seconds: no limit.
struct ReplyPatience {
    int seconds = 120;
    std::function<bool(int waited)> overdue;
};
// For the waits of this thread from now on.
void SetReplyPatience(ReplyPatience patience);
const ReplyPatience& CurrentReplyPatience();

}  // namespace vantora::automation
