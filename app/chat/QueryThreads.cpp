/*
 * Keeps the ids of request threads under a mutex and drops those that have ended whenever Add or
 * Running goes through the list. StopAll and WaitAll wait on a copy of it, so the lock is free
 * while they block.
 */
#include "app/chat/QueryThreads.h"

#include <algorithm>

#include "foundation/Thread.h"
#include "protocol/NapsterServer.h"

void CQueryThreads::Add(int threadId)
{
    // A negative id never enters the list, so nothing waits on it.
    if (threadId < 0)
        return;
    std::lock_guard<std::mutex> guard(lock);
    // Ended threads are forgotten here, so the list stays short.
    std::erase_if(threads, [](int id) { return WaitThread(id, 0) == 0; });
    threads.push_back(threadId);
}

std::vector<int> CQueryThreads::Running()
{
    std::lock_guard<std::mutex> guard(lock);
    std::erase_if(threads, [](int id) { return WaitThread(id, 0) == 0; });
    return threads;
}

void CQueryThreads::StopAll(CNapsterServer& server)
{
    std::vector<int> running = Running();
    if (running.empty())
        return;
    server.Disconnect();
    for (int id : running)
        WaitThread(id);
}

bool CQueryThreads::WaitAll(int timeoutMs)
{
    for (int id : Running())
        if (WaitThread(id, timeoutMs) != 0)
            return false;
    return true;
}
