// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <deque>

#include "foundation/EventSem.h"
#include "foundation/MutexSem.h"
#include "protocol/NapsterMessage.h"

// Replies waiting for the request in progress, oldest first. Every operation
// takes the queue's own mutex. A deque rather than a pointer array: a browse
// of a large share queues many thousands of replies, and taking the head of
// an array would move all the others each time.
class CNapsterMessageQueue {
public:
    CNapsterMessageQueue() = default;
    CNapsterMessageQueue(const CNapsterMessageQueue&) = delete;
    CNapsterMessageQueue& operator=(const CNapsterMessageQueue&) = delete;

    // Appends a copy and wakes a waiting request.
    void Append(const CNapsterMessage& message);
    // Appends without waking: the caller calls Wake once for a run of them,
    // so a request that drains the queue faster than it fills is not woken
    // for every message.
    void AppendQuietly(CNapsterMessage&& message);
    // Moves the oldest message into out; false when the queue is empty.
    bool TakeFirst(CNapsterMessage& out);
    void Clear();
    int Count();

    // Waits up to ms for an Append (or Wake); returns at once when a message
    // is already queued.
    void WaitForArrival(int ms);
    void Wake();

    MutexSem& Mutex() { return mutex; }

private:
    MutexSem mutex;
    EventSem arrived;
    std::deque<CNapsterMessage> messages;
    // The request's side: it takes all that arrived in one step and then
    // its messages one by one without touching the appenders' mutex.
    MutexSem takenMutex;
    std::deque<CNapsterMessage> taken;
};
