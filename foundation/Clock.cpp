// The monotonic clock in milliseconds and sleeping.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "foundation/Clock.h"

#include <chrono>
#include <thread>

// Reads the steady clock cut down to 32 bits and puts threads to sleep, giving up just the time
// slice when the wait is zero or negative.
uint32_t MilliSeconds()
{
    auto now = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

void SleepMs(int ms)
{
    if (ms <= 0) {
        std::this_thread::yield();
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}
