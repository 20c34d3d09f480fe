// The event semaphore: post, reset, wait with a bound.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "foundation/EventSem.h"

#include <chrono>

EventSem::EventSem() = default;

EventSem::~EventSem() { delete waiting.load(); }

EventSem::Waiting& EventSem::Waiters()
{
    Waiting* w = waiting.load();
    if (w)
        return *w;
    auto* made = new Waiting;
    if (waiting.compare_exchange_strong(w, made))
        return *made;
    delete made;  // another waiter was first
    return *w;
}

int EventSem::Post()
{
    postCount.fetch_add(1);
    // A waiter publishes its Waiting before it looks at the count: either it
    // sees this post, or this sees it and wakes it under its mutex.
    if (Waiting* w = waiting.load()) {
        {
            std::lock_guard<std::mutex> lock(w->mutex);
        }
        w->posted.notify_all();
    }
    return 0;
}

int EventSem::Reset() { return postCount.exchange(0); }

int EventSem::Wait(int timeoutMs)
{
    if (postCount.load() > 0)
        return 0;
    Waiting& w = Waiters();
    std::unique_lock<std::mutex> lock(w.mutex);
    auto isPosted = [this] { return postCount.load() > 0; };
    if (timeoutMs < 0) {
        w.posted.wait(lock, isPosted);
        return 0;
    }
    return w.posted.wait_for(lock, std::chrono::milliseconds(timeoutMs), isPosted) ? 0 : SemTimeout;
}
