// One row of the Transfers page: its texts from a transfer record.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/pages/TransferRow.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "protocol/RemoteFile.h"
#include "transfer/DownloadQueue.h"
#include "transfer/TransferFigures.h"

bool CTransferRow::DiffersFrom(const CTransferRow& other) const
{
    return CompareNoCase(fileName, other.fileName) != 0 || CompareNoCase(nick, other.nick) != 0
           || CompareNoCase(status, other.status) != 0 || CompareNoCase(transfered, other.transfered) != 0
           || CompareNoCase(eta, other.eta) != 0 || cps != other.cps || percent != other.percent
           || std::strcmp(reason.Text(), other.reason.Text()) != 0;
}

Estring EtaText(int32_t seconds)
{
    if (seconds < 0)
        seconds = 0;
    int32_t hours = seconds / 3600;
    int32_t minutes = seconds / 60 - hours * 60;
    char text[32];
    std::snprintf(text, sizeof text, "%2d:%02d:%02d", int(hours), int(minutes), int(seconds % 60));
    return Estring(text);
}

Estring SizeText(int64_t bytes)
{
    if (bytes < 0)
        bytes = 0;
    if (bytes < 1024)
        return FromInt64(bytes) + " B";
    static const char* const units[] = {"KB", "MB", "GB", "TB"};
    double value = static_cast<double>(bytes) / 1024.0;
    int unit = 0;
    while (value >= 1024.0 && unit < 3) {
        value /= 1024.0;
        ++unit;
    }
    char text[32];
    std::snprintf(text, sizeof text, "%.1f %s", value, units[unit]);
    return Estring(text);
}

Estring ProgressText(int64_t bytesDone, int64_t size) { return SizeText(bytesDone) + " / " + SizeText(size); }

Estring RateText(int64_t bytesPerSecond)
{
    if (bytesPerSecond < 1024)
        return FromInt64(bytesPerSecond < 0 ? 0 : bytesPerSecond) + " B/s";
    double value = static_cast<double>(bytesPerSecond) / 1024.0;
    const char* unit = "KB/s";
    if (value >= 1024.0) {
        value /= 1024.0;
        unit = "MB/s";
    }
    char text[32];
    std::snprintf(text, sizeof text, "%.1f %s", value, unit);
    return Estring(text);
}

Estring PercentText(int percent) { return percent < 0 ? Estring() : FromInt(percent) + "%"; }

Estring TransferDisplayName(const Estring& localPath, const Estring& downloadDirectory)
{
    int n = downloadDirectory.Length();
    if (n > 0 && localPath.Length() > n && CompareNoCase(localPath.Left(n), downloadDirectory) == 0)
        return localPath.Mid(n);
    return localPath;
}

CTransferRow ComputeTransferRow(const CRemoteFile& record, const Estring& localPath, const Estring& downloadDirectory,
    int32_t now)
{
    CTransferRow row;
    row.fileName = TransferDisplayName(localPath, downloadDirectory);
    if (row.fileName.Length() == 0) {
        // A name the download code refuses still needs a label.
        const Estring name = record.fileName;
        row.fileName = name.Mid(name.FindLast('\\') + 1);
    }
    row.nick = record.nick;
    row.status = TransferStateText(record.state, record.direction);
    // The reason is complete once the state is final.
    if (record.state > TransferTransferring)
        row.reason = record.errorText;
    if (record.size <= 0)
        return row;
    // A file that grew past its announced size still shows at most 100%.
    row.percent = std::clamp(PercentDone(record), 0, 100);
    row.bytesDone = ShownBytes(record);
    row.transfered = ProgressText(row.bytesDone, record.size);
    // An ended transfer moves nothing more: no rate, no time left.
    if (record.state > TransferTransferring)
        return row;
    int64_t rate = TransferRate(record, now);
    row.cps = rate <= 0 ? 0 : rate > int64_t(UINT32_MAX) ? UINT32_MAX : uint32_t(rate);
    row.rateText = RateText(rate);
    row.etaSeconds = RemainingSeconds(record, now);
    row.eta = EtaText(row.etaSeconds);
    return row;
}

Estring QueueStatusText(QueueState state, int32_t retryIn)
{
    switch (state) {
    case QueueState::GaveUp: return "Download Failed";
    case QueueState::Starting: return "Connecting";
    case QueueState::FindingSources: return "Finding sources";
    case QueueState::Running: return TransferStateText(TransferTransferring, DirectionDownload);
    case QueueState::Paused: return "Paused";
    case QueueState::Waiting:
    case QueueState::WaitingSources: break;
    }
    if (retryIn <= 0)
        return "Queued";
    return retryIn < 120 ? "Retrying in " + FromInt(retryIn) + " s"
                         : "Retrying in " + FromInt((retryIn + 59) / 60) + " min";
}

CTransferRow ComputeQueueRow(const QueueRow& queued)
{
    CTransferRow row;
    row.fileName = queued.fileName;
    row.nick = queued.nick;
    row.status = QueueStatusText(queued.state, queued.retryIn);
    row.reason = queued.reason;
    if (queued.size > 0) {
        int64_t done = std::clamp<int64_t>(queued.bytesDone, 0, queued.size);
        row.transfered = ProgressText(done, queued.size);
        row.bytesDone = done;
        row.percent = static_cast<int>(static_cast<double>(done) * 100.0 / static_cast<double>(queued.size));
    }
    return row;
}
