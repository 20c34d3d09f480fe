// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>

// A cap on the total rate of one direction, shared by every transfer of it.
// Each block takes its turn on a common clock: a block of n bytes moves the
// clock on by n / rate, and its sender waits until the clock's turn has
// come. A cap of 0 lets everything through at once.
class CRateLimiter {
public:
    // The cap in KB/s, read at every block, so a change applies at once.
    explicit CRateLimiter(const std::atomic<int>& kiloBytesPerSecond) : cap(kiloBytesPerSecond) {}

    // Waits until the bytes fit the cap; false when stop() turned true
    // first (it is asked at least ten times a second).
    bool Take(int64_t bytes, const std::function<bool()>& stop);
    // How much of `most` bytes one block may move: all of it without a
    // cap, else about a twentieth of a second's worth (never under 2 KiB),
    // so that large blocks do not make the rate come in bursts.
    int64_t Portion(int64_t most) const;

private:
    const std::atomic<int>& cap;
    std::mutex guard;
    double clock = 0;  // seconds on the steady clock when the next byte may go
};
