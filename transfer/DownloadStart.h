// What a download request or the download queue did with a result.
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <cstdint>

#include "foundation/Estring.h"
#include "transfer/TransferFailure.h"

// The numbers are those the request and the queue have always returned.
enum CDownloadStart : int {
    DownloadFailed = 0,  // the result's failure says why
    DownloadDirect = 2,  // a direct download runs on its own thread
    DownloadPushed = 3,  // the peer's push arrived and runs on an upload connection thread
    DownloadKilled = 4,  // the user killed it before it ran (nothing to report)
    DownloadQueued = 5,  // only from the queue: it waits for its turn, its reason in the row
};

// The outcome of one call, with its reason: nothing to read afterwards
// from a place other threads write too.
struct CDownloadResult {
    CDownloadStart start = DownloadFailed;
    // For DownloadFailed (and DownloadQueued, why it waits): the code that
    // decides what follows, and the text the user reads (empty: none).
    TransferFailure failure = TransferFailure::None;
    Estring text;
    // The record the request listed, -1 when none.
    int32_t transferId = -1;

    // Reads as its start where only that matters.
    operator CDownloadStart() const { return start; }
    friend bool operator==(const CDownloadResult& r, CDownloadStart s) { return r.start == s; }
};
