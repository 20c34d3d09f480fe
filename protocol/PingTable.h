// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>
#include <utility>
#include <vector>

#include "foundation/Estring.h"

// The pings of users that wait for their pong, by nick (ASCII case
// ignored). A second ping of the same nick restarts its clock. Safe from
// any thread.
class CPingTable {
public:
    using Clock = std::chrono::steady_clock;

    void Start(const Estring& nick, Clock::time_point now);
    // Milliseconds since the ping of the nick, which is then done; -1 when
    // no ping of the nick waits.
    int64_t Answer(const Estring& nick, Clock::time_point now);
    // The nicks whose ping is older than seconds, in the order sent; they
    // are no longer waited for.
    std::vector<Estring> Expire(Clock::time_point now, int seconds);
    bool Empty() const;
    void Clear();

private:
    mutable std::mutex guard;
    std::vector<std::pair<Estring, Clock::time_point>> waiting;
};
