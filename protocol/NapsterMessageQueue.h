// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "foundation/EventSem.h"
#include "protocol/NapsterMessage.h"

// Replies waiting for the request in progress, oldest first. Every operation
// takes the queue's own mutex. A browse of a large share queues many
// thousands of replies from the reader thread: their bytes are copied into
// one growing buffer, which the request takes whole and hands back empty,
// so a message costs no allocation on either thread (a block allocated on
// one thread and freed on the other makes both wait on the heap's lock).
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
    void AppendQuietly(const CNapsterMessage& message);
    // Moves the oldest message into out; false when the queue is empty.
    bool TakeFirst(CNapsterMessage& out);
    void Clear();
    int Count();

    // Waits up to ms for an Append (or Wake); returns at once when a message
    // is already queued.
    void WaitForArrival(int ms);
    void Wake();

private:
    // Messages in arrival order, their payloads one after another in bytes.
    struct Batch {
        struct Entry {
            uint16_t type;
            bool utf8;
            bool cut;
            uint32_t offset;
            uint32_t length;
        };
        std::vector<Entry> entries;
        std::string bytes;
        size_t next = 0;  // the first entry not taken yet

        void Add(const CNapsterMessage& message);
        size_t Waiting() const { return entries.size() - next; }
        // Empties the batch; a very large one gives its memory back.
        void Reset();
    };

    // Plain mutexes: taken for every message of a browse.
    std::mutex mutex;
    EventSem arrived;
    Batch messages;
    // The request's side: it takes all that arrived in one step and then
    // its messages one by one without touching the appenders' mutex.
    std::mutex takenMutex;
    Batch taken;
};
