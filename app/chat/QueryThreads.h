#pragma once

#include <mutex>
#include <vector>

class CNapsterServer;

// The request threads of the chat page and the user information dialogs
// (channel list, whois). They use the session and, for the channel list,
// the page's controls, so the page waits for them before it goes.
class CQueryThreads {
public:
    void Add(int threadId);
    // Threads still running when the page goes may be waiting up to three
    // minutes for a reply: the session is disconnected first so that the
    // waits end at once.
    void StopAll(CNapsterServer& server);
    // Waits for the threads that run now, each up to timeoutMs; false when
    // one did not end in time.
    bool WaitAll(int timeoutMs);

private:
    std::vector<int> Running();

    std::mutex lock;
    std::vector<int> threads;
};
