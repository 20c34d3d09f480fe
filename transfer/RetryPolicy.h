// CRetryPolicy: which failed downloads the queue tries again, and after how long.
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <cstdint>

#include "transfer/TransferFailure.h"

class CRetryPolicy {
public:
    // False for failures that would come back the same on every attempt
    // (a file we cannot write, both sides firewalled, data that differ
    // from ours, a sharer that ignores us) or that were meant (Kill, the
    // program's end).
    static bool WorthRetrying(TransferFailure failure);
    // The pause before attempt number `attempts` + 1, in seconds: 30 s,
    // 1 min, 2 min, 5 min, then every 10 min.
    static int32_t Pause(int attempts);
    // The same, the steps scaled from firstPause instead of 30 s.
    static int32_t Pause(int attempts, int firstPause);
};
