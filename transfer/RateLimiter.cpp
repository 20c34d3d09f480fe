// The cap on the total rate of uploads or of downloads.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "transfer/RateLimiter.h"

#include <chrono>
#include <thread>

namespace {

// Unused time is kept for at most this long, so an idle moment does not let
// a burst through afterwards.
constexpr double SlackSeconds = 0.05;
// Waits are cut into slices this long so that Kill is seen promptly.
constexpr double SliceSeconds = 0.1;

double Now()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

bool CRateLimiter::Take(int64_t bytes, const std::function<bool()>& stop)
{
    int kiloBytes = cap.load();
    if (kiloBytes <= 0 || bytes <= 0)
        return true;
    double rate = kiloBytes * 1024.0;
    double turn = 0;
    {
        std::lock_guard<std::mutex> hold(guard);
        double now = Now();
        if (clock < now - SlackSeconds)
            clock = now - SlackSeconds;
        turn = clock;
        clock += static_cast<double>(bytes) / rate;
    }
    for (;;) {
        double wait = turn - Now();
        if (wait <= 0)
            return true;
        if (stop && stop())
            return false;
        std::this_thread::sleep_for(std::chrono::duration<double>(wait < SliceSeconds ? wait : SliceSeconds));
    }
}

int64_t CRateLimiter::Portion(int64_t most) const
{
    constexpr int64_t Least = 2048;
    int kiloBytes = cap.load();
    if (kiloBytes <= 0)
        return most;
    int64_t portion = static_cast<int64_t>(kiloBytes * 1024.0 * SlackSeconds);
    return portion < Least ? (most < Least ? most : Least) : portion < most ? portion : most;
}
