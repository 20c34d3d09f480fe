#include "app/pages/TransferRow.h"

#include <cstdio>

#include "protocol/RemoteFile.h"
#include "transfer/TransferFigures.h"

bool CTransferRow::DiffersFrom(const CTransferRow& other) const
{
    return CompareNoCase(fileName, other.fileName) != 0 || CompareNoCase(nick, other.nick) != 0 ||
           CompareNoCase(status, other.status) != 0 || CompareNoCase(transfered, other.transfered) != 0 ||
           CompareNoCase(eta, other.eta) != 0 || cps != other.cps;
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

Estring ProgressText(int64_t bytesDone, int64_t size)
{
    return FromInt64(KiloBytes(bytesDone)) + "/" + FromInt64(KiloBytes(size)) + "k";
}

Estring TransferDisplayName(const Estring& localPath, const Estring& downloadDirectory)
{
    int n = downloadDirectory.Length();
    if (n > 0 && localPath.Length() > n && CompareNoCase(localPath.Left(n), downloadDirectory) == 0)
        return localPath.Mid(n);
    return localPath;
}

CTransferRow ComputeTransferRow(const CRemoteFile& record, const Estring& localPath,
    const Estring& downloadDirectory, int32_t now)
{
    CTransferRow row;
    row.fileName = TransferDisplayName(localPath, downloadDirectory);
    if (row.fileName.Length() == 0) {
        // A name the download code refuses still needs a label.
        int last = record.fileName.FindLast('\\');
        row.fileName = record.fileName.Mid(last + 1);
    }
    row.nick = record.nick;
    row.status = TransferStateText(record.state, record.direction);
    if (record.size <= 0)
        return row;
    row.transfered = ProgressText(ShownBytes(record), record.size);
    int64_t rate = TransferRate(record, now);
    // The clock counts whole seconds, so a transfer that ended within the
    // second it began shows no time at all: it took at most one second.
    int64_t moved = record.bytesDone - record.startOffset;
    if (record.state != TransferTransferring && ElapsedSeconds(record, now) == 0 && moved > 0)
        rate = moved;
    row.cps = rate <= 0 ? 0 : rate > int64_t(UINT32_MAX) ? UINT32_MAX : uint32_t(rate);
    row.eta = EtaText(RemainingSeconds(record, now));
    return row;
}
