// A transfer's rate, time left, percent and state text.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "transfer/TransferFigures.h"

#include <chrono>

#include "protocol/RemoteFile.h"

// Derives the figures shown for a transfer from its record without changing it. Rate and time left
// count only bytes moved since startOffset, so what a resumed download already had does not
// inflate them, while percent covers the whole file. Times are rounded steady-clock seconds, good
// only for differences, so now must come from this same clock.
int32_t TransferSeconds()
{
    auto now = std::chrono::steady_clock::now().time_since_epoch();
    int64_t ms = std::chrono::duration_cast<std::chrono::milliseconds>(now).count();
    return static_cast<int32_t>((ms + 500) / 1000);
}

int32_t ElapsedSeconds(const CRemoteFile& record, int32_t now)
{
    // endTime is used only outside the transferring state, as it is set when the transfer ends.
    if (record.state == TransferTransferring)
        return now - record.startTime;
    return record.endTime - record.startTime;
}

int64_t TransferRate(const CRemoteFile& record, int32_t now)
{
    int32_t elapsed = ElapsedSeconds(record, now);
    if (elapsed <= 0)
        return 0;
    return (record.bytesDone - record.startOffset) / elapsed;
}

int32_t RemainingSeconds(const CRemoteFile& record, int32_t now)
{
    int64_t moved = record.bytesDone - record.startOffset;
    if (moved <= 0)
        return 0;
    int64_t left = record.size - record.bytesDone;
    if (left <= 0)
        return 0;
    // Done in floating point: left times elapsed may not fit 64 bits.
    double seconds = double(left) * ElapsedSeconds(record, now) / double(moved);
    // Capped before the cast, which is undefined for a double out of range. With 1000 bytes moved
    // in 10 seconds and 3000 left, the result is 30.
    return seconds >= INT32_MAX ? INT32_MAX : static_cast<int32_t>(seconds);
}

int64_t ShownBytes(const CRemoteFile& record)
{
    int64_t done = record.bytesDone;
    int64_t size = record.size;
    if (done < 0)
        return 0;
    // An unknown size of 0 sets no cap, so the plain count is shown.
    return size > 0 && done > size ? size : done;
}

int PercentDone(const CRemoteFile& record)
{
    int64_t size = record.size;
    if (size <= 0)
        return 0;
    return static_cast<int>(static_cast<double>(ShownBytes(record)) * 100.0 / static_cast<double>(size));
}

const char* TransferStateText(uint8_t state, uint8_t direction)
{
    static const char* const downloads[] = {"", "Connecting", "Pending", "Downloading", "Download Complete",
        "Download Aborted", "Download Failed"};
    static const char* const uploads[] = {"", "Connecting", "Pending", "Uploading", "Upload Complete", "Upload Aborted",
        "Upload Failed"};
    // Keeps the index inside both tables, whose entries must follow the order of the state values.
    if (state > TransferFailed)
        return "";
    return direction == DirectionUpload ? uploads[state] : downloads[state];
}
