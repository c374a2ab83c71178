/*
 * Keeps, for each thread, a stack of ScopedCallWait instances linked through outer_, with the
 * innermost one in `current`, plus a ReplyPatience; reply waits ask Interval and RunIdle about the
 * innermost instance.
 */
#include "CallWait.h"

#include <QScopeGuard>

#include <utility>

namespace vantora::automation {

namespace {
thread_local ScopedCallWait* current = nullptr;
thread_local ReplyPatience patience;
}  // namespace

void SetReplyPatience(ReplyPatience p) {
    patience = std::move(p);
}

const ReplyPatience& CurrentReplyPatience() {
    return patience;
}

ScopedCallWait::ScopedCallWait(std::function<void()> idle, int intervalMs)
    : idle_(std::move(idle)), interval_(intervalMs > 0 ? intervalMs : 1), outer_(current) {
    current = this;
}

ScopedCallWait::~ScopedCallWait() {
    current = outer_;
}

int ScopedCallWait::Interval() {
    return current && current->idle_ && !current->running_ ? current->interval_ : -1;
}

void ScopedCallWait::RunIdle() {
    ScopedCallWait* wait = current;
    if (!wait || !wait->idle_ || wait->running_) return;
    // running_ makes a nested wait see Interval -1 and wait plainly; the guard clears it even when
    // idle_ throws.
    wait->running_ = true;
    const auto done = qScopeGuard([wait] { wait->running_ = false; });
    wait->idle_();
}

}  // namespace vantora::automation
