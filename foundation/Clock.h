// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <cstdint>

// Milliseconds since an arbitrary start, from a monotonic clock; wraps in 32
// bits like the system's millisecond counter, so take differences unsigned.
uint32_t MilliSeconds();

// Suspends the calling thread for at least ms milliseconds (0 just yields).
void SleepMs(int ms);
