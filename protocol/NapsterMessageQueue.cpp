#include "protocol/NapsterMessageQueue.h"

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

bool CNapsterMessageQueue::TakeFirst(CNapsterMessage& out)
{
    MutexSemLock hold(mutex);
    if (messages.empty())
        return false;
    out.type = messages.front().type;
    out.payload = messages.front().payload;
    out.utf8 = messages.front().utf8;
    messages.pop_front();
    return true;
}

void CNapsterMessageQueue::Clear()
{
    MutexSemLock hold(mutex);
    messages.clear();
}

int CNapsterMessageQueue::Count()
{
    MutexSemLock hold(mutex);
    return static_cast<int>(messages.size());
}

void CNapsterMessageQueue::WaitForArrival(int ms)
{
    arrived.Reset();
    // A message appended just before the reset must not be slept over.
    if (Count() > 0)
        return;
    arrived.Wait(ms);
}

void CNapsterMessageQueue::Wake()
{
    arrived.Post();
}
