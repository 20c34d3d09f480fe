// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

#include "foundation/Thread.h"

// The worker threads of one owner: started through the group, asked to stop
// together and waited for, with or without a bound. The group's destructor
// asks them to stop and waits for all of them, so the owner, which destroys
// its group before anything the workers use, is never used after it went.
// How a worker is made to notice the request is the owner's business: it
// polls StopRequested, waits on WaitForStop, or the owner ends the worker's
// waits (disconnecting the session, shutting a socket) after RequestStop.
class CThreadGroup {
public:
    CThreadGroup();
    ~CThreadGroup();
    CThreadGroup(const CThreadGroup&) = delete;
    CThreadGroup& operator=(const CThreadGroup&) = delete;

    // Runs body on a new thread of the group. Its id (see Thread.h), or -1
    // when a stop was requested or no thread could be started. The body,
    // and what it captured, is destroyed on its thread before the group
    // counts the thread as ended.
    int Start(std::function<void()> body, unsigned stackSize = ThreadStackSize);
    // As Start, with the window system set up for the thread around body.
    int StartWindowThread(std::function<void()> body, unsigned stackSize = ThreadStackSize);

    // From now on Start refuses, StopRequested is true and WaitForStop
    // returns at once; the threads that run go on until they end.
    void RequestStop();
    bool StopRequested() const;
    // Lets Start take threads again after a stop.
    void Restart();
    // Waits up to timeoutMs (-1 without limit) for a stop request; true
    // when one was made. For workers that wake up now and then.
    bool WaitForStop(int timeoutMs) const;

    // Waits until no thread of the group runs; false when timeoutMs ran
    // out first (-1 waits without limit).
    bool Join(int timeoutMs = -1);
    // Threads of the group that have not ended yet.
    int Running() const;

private:
    // Shared with the threads, so that the last one to end never touches a
    // group that its owner destroyed the moment the count reached zero.
    struct State {
        mutable std::mutex mutex;
        mutable std::condition_variable changed;
        int running = 0;
        bool stop = false;
    };

    int Launch(std::function<void()> body, unsigned stackSize, bool window);

    std::shared_ptr<State> state;
};
