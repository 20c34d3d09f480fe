// QueueState: where an entry of the download queue stands.
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <cstdint>

enum class QueueState : uint8_t {
    Waiting,         // for its turn, a free slot, the server, or its next try
    WaitingSources,  // as Waiting, and its next turn looks for other sharers first
    Starting,        // an attempt is being made (the request runs)
    FindingSources,  // the server is asked for other sharers
    Running,         // its record in the transfer list runs; that row shows it
    GaveUp,          // failed for good, or the retry bound was reached
    Paused,          // stopped by the user; its partial file stays until Resume
};
