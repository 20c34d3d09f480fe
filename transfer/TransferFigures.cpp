#include "transfer/TransferFigures.h"

#include <chrono>

#include "protocol/RemoteFile.h"

int32_t TransferSeconds()
{
    auto now = std::chrono::steady_clock::now().time_since_epoch();
    int64_t ms = std::chrono::duration_cast<std::chrono::milliseconds>(now).count();
    return static_cast<int32_t>((ms + 500) / 1000);
}

int32_t ElapsedSeconds(const CRemoteFile& record, int32_t now)
{
    if (record.state == TransferTransferring)
        return now - record.startTime;
    return record.endTime - record.startTime;
}

int32_t TransferRate(const CRemoteFile& record, int32_t now)
{
    int32_t elapsed = ElapsedSeconds(record, now);
    if (elapsed <= 0)
        return 0;
    return (record.bytesDone - record.startOffset) / elapsed;
}

int32_t RemainingSeconds(const CRemoteFile& record, int32_t now)
{
    int64_t moved = int64_t(record.bytesDone) - record.startOffset;
    if (moved <= 0)
        return 0;
    int64_t left = int64_t(record.size) - record.bytesDone;
    return static_cast<int32_t>(left * ElapsedSeconds(record, now) / moved);
}

const char* TransferStateText(uint8_t state, uint8_t direction)
{
    static const char* const downloads[] = {"", "Connecting", "Pending", "Downloading",
                                            "Download Complete", "Download Aborted", "Download Failed"};
    static const char* const uploads[] = {"", "Connecting", "Pending", "Uploading",
                                          "Upload Complete", "Upload Aborted", "Upload Failed"};
    if (state > TransferFailed)
        return "";
    return direction == DirectionUpload ? uploads[state] : downloads[state];
}
