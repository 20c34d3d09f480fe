// CThreadGroup: a count of running workers and a stop flag under one lock.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "foundation/ThreadGroup.h"

#include <chrono>

// Starts workers through Thread.h and keeps their count and the stop flag in a State that the
// group and its threads own together. Launch counts a worker in, the worker counts itself out when
// its body is done, and Join waits for the count to reach zero. Waits for a stop and for the end
// share one condition variable.
CThreadGroup::CThreadGroup() : state(std::make_shared<State>()) {}

CThreadGroup::~CThreadGroup()
{
    // The stop comes first: a worker sleeping in WaitForStop would otherwise keep Join waiting
    // forever.
    RequestStop();
    Join();
}

int CThreadGroup::Start(std::function<void()> body, unsigned stackSize)
{
    return Launch(std::move(body), stackSize, false);
}

int CThreadGroup::StartWindowThread(std::function<void()> body, unsigned stackSize)
{
    return Launch(std::move(body), stackSize, true);
}

int CThreadGroup::Launch(std::function<void()> body, unsigned stackSize, bool window)
{
    if (!body)
        return -1;
    std::shared_ptr<State> shared = state;
    {
        // Testing the flag and counting under one lock means that, after RequestStop, a launch is
        // either refused or already in the count that Join sees.
        std::lock_guard<std::mutex> hold(shared->mutex);
        if (shared->stop)
            return -1;
        ++shared->running;
    }
    auto leave = [shared] {
        std::lock_guard<std::mutex> hold(shared->mutex);
        --shared->running;
        shared->changed.notify_all();
    };
    auto run = [body = std::move(body), leave]() mutable {
        body();
        // Destroys the captures while the worker still counts, since the owner may free what they
        // refer to once Join returns.
        body = nullptr;
        leave();
    };
    int id = window ? ::StartWindowThread(std::move(run), stackSize) : StartThread(std::move(run), stackSize);
    // The worker never ran, so its count is taken back here.
    if (id < 0)
        leave();
    return id;
}

void CThreadGroup::RequestStop()
{
    std::lock_guard<std::mutex> hold(state->mutex);
    state->stop = true;
    state->changed.notify_all();
}

bool CThreadGroup::StopRequested() const
{
    std::lock_guard<std::mutex> hold(state->mutex);
    return state->stop;
}

void CThreadGroup::Restart()
{
    std::lock_guard<std::mutex> hold(state->mutex);
    state->stop = false;
}

bool CThreadGroup::WaitForStop(int timeoutMs) const
{
    std::unique_lock<std::mutex> hold(state->mutex);
    auto stopped = [this] { return state->stop; };
    if (timeoutMs < 0) {
        state->changed.wait(hold, stopped);
        return true;
    }
    return state->changed.wait_for(hold, std::chrono::milliseconds(timeoutMs), stopped);
}

bool CThreadGroup::Join(int timeoutMs)
{
    std::unique_lock<std::mutex> hold(state->mutex);
    auto ended = [this] { return state->running == 0; };
    if (timeoutMs < 0) {
        state->changed.wait(hold, ended);
        return true;
    }
    return state->changed.wait_for(hold, std::chrono::milliseconds(timeoutMs), ended);
}

int CThreadGroup::Running() const
{
    std::lock_guard<std::mutex> hold(state->mutex);
    return state->running;
}
