// What a download request or the download queue did with a result.
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

// The numbers are those the request and the queue have always returned.
enum CDownloadStart : int {
    DownloadFailed = 0,  // see the manager's ErrorText
    DownloadDirect = 2,  // a direct download runs on its own thread
    DownloadPushed = 3,  // the peer's push arrived and runs on an upload connection thread
    DownloadKilled = 4,  // the user killed it before it ran (nothing to report)
    DownloadQueued = 5,  // only from the queue: it waits for its turn, its reason in the row
};
