// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "foundation/MutexSem.h"

#include <atomic>
#include <condition_variable>
#include <mutex>

// Manual-reset event: once posted it stays posted until Reset.
class EventSem {
public:
    EventSem();
    ~EventSem();

    EventSem(const EventSem&) = delete;
    EventSem& operator=(const EventSem&) = delete;

    int Post();   // 0
    int Reset();  // number of posts since the last reset
    // 0 when posted; SemTimeout when timeoutMs ran out (-1 waits without limit).
    int Wait(int timeoutMs = -1);

private:
    // What a waiter sleeps on, made by the first Wait: most events (one per
    // search result) are never waited for and then cost two words.
    struct Waiting {
        std::mutex mutex;
        std::condition_variable posted;
    };
    Waiting& Waiters();

    std::atomic<int> postCount{0};
    std::atomic<Waiting*> waiting{nullptr};
};
