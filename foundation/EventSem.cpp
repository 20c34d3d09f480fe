#include "foundation/EventSem.h"

#include <chrono>

EventSem::EventSem() : postCount(0)
{
}

EventSem::~EventSem() = default;

int EventSem::Post()
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        ++postCount;
    }
    posted.notify_all();
    return 0;
}

int EventSem::Reset()
{
    std::lock_guard<std::mutex> lock(mutex);
    int posts = postCount;
    postCount = 0;
    return posts;
}

int EventSem::Wait(int timeoutMs)
{
    std::unique_lock<std::mutex> lock(mutex);
    auto isPosted = [this] { return postCount > 0; };
    if (timeoutMs < 0) {
        posted.wait(lock, isPosted);
        return 0;
    }
    return posted.wait_for(lock, std::chrono::milliseconds(timeoutMs), isPosted) ? 0 : SemTimeout;
}
