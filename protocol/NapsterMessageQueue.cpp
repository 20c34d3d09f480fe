// The queue of received messages that requests wait on.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "protocol/NapsterMessageQueue.h"

#include <utility>

void CNapsterMessageQueue::Append(const CNapsterMessage& message)
{
    bool wasEmpty;
    {
        MutexSemLock hold(mutex);
        wasEmpty = messages.empty();
        messages.push_back(message);
    }
    // A waiting request sleeps only on an empty queue.
    if (wasEmpty)
        arrived.Post();
}

void CNapsterMessageQueue::AppendQuietly(CNapsterMessage&& message)
{
    MutexSemLock hold(mutex);
    messages.push_back(std::move(message));
}

bool CNapsterMessageQueue::TakeFirst(CNapsterMessage& out)
{
    MutexSemLock own(takenMutex);
    if (taken.empty()) {
        MutexSemLock hold(mutex);
        taken.swap(messages);
    }
    if (taken.empty())
        return false;
    out.type = taken.front().type;
    out.payload = std::move(taken.front().payload);
    out.utf8 = taken.front().utf8;
    taken.pop_front();
    return true;
}

void CNapsterMessageQueue::Clear()
{
    MutexSemLock own(takenMutex);
    MutexSemLock hold(mutex);
    taken.clear();
    messages.clear();
}

int CNapsterMessageQueue::Count()
{
    MutexSemLock own(takenMutex);
    MutexSemLock hold(mutex);
    return static_cast<int>(taken.size() + messages.size());
}

void CNapsterMessageQueue::WaitForArrival(int ms)
{
    arrived.Reset();
    // A message appended just before the reset must not be slept over.
    if (Count() > 0)
        return;
    arrived.Wait(ms);
}

void CNapsterMessageQueue::Wake() { arrived.Post(); }
