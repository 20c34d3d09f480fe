// SPDX-License-Identifier: GPL-2.0-or-later
// The one way tests wait for a condition that another thread, a peer or the
// event queue brings about.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace testsupport {

// Long enough for a loaded machine; a wait that holds returns at once.
constexpr int DefaultWaitMs = 10000;

// Looks at pred until it holds, running idle between looks (a short pause
// unless the caller has something better to do, such as running events or
// waiting on its own signal); pred's last value once timeoutMs ran out.
inline bool WaitUntil(const std::function<bool()>& pred, int timeoutMs = DefaultWaitMs,
    const std::function<void()>& idle = nullptr)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!pred()) {
        if (std::chrono::steady_clock::now() > end)
            return pred();
        if (idle)
            idle();
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

}  // namespace testsupport
