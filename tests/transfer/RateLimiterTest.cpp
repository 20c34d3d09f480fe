// The rate cap: how large one block may be under it.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <atomic>

#include "transfer/DownloadReceiver.h"
#include "transfer/RateLimiter.h"

namespace {

// Large blocks only where no cap is in force or the cap is high: under a
// low cap a block stays a small slice of a second, as before.
TEST(RateLimiter, ABlockIsAFewHundredthsOfASecondOfTheCap)
{
    const struct {
        int kiloBytes;
        int64_t most;
        int64_t portion;
    } cases[] = {
        {0, CDownloadReceiver::BlockSize, CDownloadReceiver::BlockSize},
        {-5, 1000, 1000},
        {10, CDownloadReceiver::BlockSize, 2048},     // 512 bytes a twentieth: the least block
        {10, 100, 100},                               // never more than asked
        {100, CDownloadReceiver::BlockSize, 5120},    // 100 KB/s: 5 KiB
        {1000, CDownloadReceiver::BlockSize, 51200},  // 1 MB/s: 50 KiB
        {100000, CDownloadReceiver::BlockSize, CDownloadReceiver::BlockSize},
    };
    for (const auto& c : cases) {
        std::atomic<int> cap{c.kiloBytes};
        CRateLimiter limiter(cap);
        EXPECT_EQ(limiter.Portion(c.most), c.portion) << c.kiloBytes << " KB/s";
    }
}

}  // namespace
