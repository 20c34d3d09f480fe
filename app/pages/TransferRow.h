// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <cstdint>

#include "foundation/Estring.h"

class CRemoteFile;
struct QueueRow;
enum class QueueState : uint8_t;

// The six values the Transfers page shows for one transfer.
struct CTransferRow {
    Estring fileName;
    Estring nick;
    Estring status;
    Estring transfered;      // "50.0 KB / 100.0 KB"
    int64_t bytesDone = 0;   // the sort key of transfered (as fine as its text)
    uint32_t cps = 0;        // bytes per second, the sort key of rateText
    Estring rateText;        // "5.0 KB/s"
    Estring eta;             // " 0:00:10"
    int32_t etaSeconds = 0;  // the sort key of eta
    int percent = -1;        // 0..100; -1 while the size is not known
    Estring reason;          // why it failed or waits

    // Any text differs (ignoring case) or the rate does.
    bool DiffersFrom(const CTransferRow& other) const;
};

// Remaining seconds as "%2d:%02d:%02d"; a negative count shows as 0.
Estring EtaText(int32_t seconds);
// A size in readable units: "512 B", "1.5 KB", "3.2 MB", "4.0 GB" (units
// of 1024, one decimal).
Estring SizeText(int64_t bytes);
// "done / size" in readable units.
Estring ProgressText(int64_t bytesDone, int64_t size);
// Bytes per second in readable units: "512 B/s", "12.3 KB/s", "3.2 MB/s"
// (units of 1024, one decimal).
Estring RateText(int64_t bytesPerSecond);
// "45%".
Estring PercentText(int percent);
// The local path without the download directory in front; a path outside
// that directory (the directory changed since) is shown whole.
Estring TransferDisplayName(const Estring& localPath, const Estring& downloadDirectory);

// The row of a record at time `now`. A record whose size is not known yet
// (0 or less) shows its name, nick and state but no figures; one that ended
// shows how far it got but no rate and no time left.
CTransferRow ComputeTransferRow(const CRemoteFile& record, const Estring& localPath, const Estring& downloadDirectory,
    int32_t now);

// The status a waiting download shows: "Queued", "Retrying in 40 s",
// "Retrying in 5 min", "Connecting", "Finding sources", "Paused", "Download Failed".
Estring QueueStatusText(QueueState state, int32_t retryIn);
// The row of a download that waits in the queue.
CTransferRow ComputeQueueRow(const QueueRow& queued);
