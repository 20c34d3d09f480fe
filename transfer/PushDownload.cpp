// The push download: a firewalled sharer connected to our upload server and
// said "SEND"; match it to a Pending download and receive the file.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <functional>

#include "foundation/CodePage.h"
#include "foundation/StdFile.h"
#include "foundation/SystemError.h"
#include "net/NetTcpSocket.h"
#include "net/SocketErrorText.h"
#include "protocol/NapsterMessage.h"
#include "protocol/NapsterServer.h"
#include "transfer/DownloadFile.h"
#include "transfer/DownloadWriter.h"
#include "transfer/LocalPath.h"
#include "transfer/PeerRequest.h"
#include "transfer/PeerText.h"
#include "transfer/TransferFigures.h"
#include "transfer/TransferManager.h"

namespace {

constexpr int BlockSize = 4096;

}  // namespace

void CTransferManager::ServePushDownload(NetTcpSocket& connection, int32_t number, std::string received)
{
    if (ReadRequestLine(connection, received, settings.requestSettleMs) != 0) {
        session.LogLine(number, "Error waiting for request: " + SocketErrorText(connection.LastError()));
        return;
    }
    RequestReceived(&connection);
    char buffer[BlockSize];
    int got = 0;
    Estring rest = PeerText(received.data(), static_cast<int>(received.size()));
    Estring nick = NextField(rest);
    Estring name = ConvertText(IncomingTable, NextField(rest));
    Estring lengthField = NextField(rest);
    session.LogLine(number,
        "Push download from " + nick + " at " + connection.PeerName() + " for " + name.Mid(name.FindLast('\\') + 1));

    // Highest number first; a record whose event is posted is already taken
    // by an earlier connection and not matched twice.
    Estring peer = connection.PeerAddress();
    CRemoteFile* record = nullptr;
    {
        MutexSemLock hold(transfers.Mutex());
        for (int i = transfers.Count() - 1; i >= 0 && !record; --i) {
            CRemoteFile* candidate = transfers.ItemAt(i);
            if (candidate->state == TransferPending && candidate->ip == peer
                && CompareNoCase(candidate->fileName, name) == 0 && candidate->pushEvent.Wait(0) != 0) {
                candidate->pushEvent.Post();
                record = candidate;
            }
        }
    }
    if (!record) {
        session.LogLine(number, "Not expected, closing connection");
        return;
    }
    // From here the record is ours; the request that made it has let go.
    // A Kill from now on (or one that came just before) shuts this socket.
    WatchFor(&connection, *record);
    Estring path;
    Estring reason;
    bool placed = ::LocalPath(*record, settings.DownloadDirectory(), path, reason);
    auto failBeforeData = [&](TransferFailure why, const Estring& text) {
        session.LogLine(number, text);
        if (record->createdFile && placed)
            RemoveEmptyDownload(path);
        SetFailure(*record, why, text);
        record->state = TransferFailed;
    };
    // A length of letters would read as 0 and pass an empty file as complete;
    // one beyond 64 bits would wrap and end a longer file early as complete.
    int64_t announced = 0;
    int digits = 0;
    if (!AllDigits(lengthField) || !LeadingSize(lengthField.Text(), lengthField.Length(), &announced, &digits)) {
        failBeforeData(TransferFailure::BadSize, "Invalid file size from file server: \"" + lengthField + "\"");
        return;
    }
    if (!placed) {
        failBeforeData(TransferFailure::BadName, reason);
        return;
    }
    StdFile& file = record->File();
    if (!OpenDownloadFile(file, path, reason)) {
        failBeforeData(TransferFailure::LocalOpen, reason);
        return;
    }

    session.LogLine(number, "Saving as " + path);
    uint64_t localLength = file.Size();
    int64_t overlapLeft = OverlapOf(localLength);
    connection.SendText(FromInt64(static_cast<int64_t>(localLength) - overlapLeft));

    int64_t remaining = announced - static_cast<int64_t>(localLength);
    record->startTime = TransferSeconds();
    record->startOffset = static_cast<int64_t>(localLength);
    record->bytesDone = static_cast<int64_t>(localLength);
    record->state = TransferTransferring;
    session.Send(CNapsterMessage(MsgDownloadInform));

    int64_t runTotal = 0;
    bool stopped = false;  // the loop ended early and logged why
    // A receive's failure, logged; false when the loop goes on.
    auto receiveFailed = [&](int rc) {
        if (rc != 0 && record->abortRequested) {
            session.LogLine(number, "Aborted by user");
        } else if (rc == SocketConnectionClosed) {
            SetFailure(*record, TransferFailure::PeerClosed, "Unexpected end of file");
            session.LogLine(number, record->errorText);
        } else if (rc != 0) {
            SetFailure(*record, ReceiveFailure(rc), "Error receiving data from file server: " + SocketErrorText(rc));
            session.LogLine(number, record->errorText);
        } else {
            return false;
        }
        return true;
    };
    while (remaining > 0 && overlapLeft > 0) {
        if (record->abortRequested) {
            session.LogLine(number, "Aborted by user");
            stopped = true;
            break;
        }
        int rc = connection.Receive(buffer, static_cast<int>(overlapLeft), &got);
        if (receiveFailed(rc)) {
            stopped = true;
            break;
        }
        if (!OverlapMatches(file, localLength - overlapLeft, buffer, got)) {
            SetFailure(*record, TransferFailure::DataMismatch, "File data missmatch, not resuming");
            session.LogLine(number, record->errorText);
            stopped = true;
            break;
        }
        session.LogLine(number, "Overlap data match verified");
        overlapLeft -= got;
        if (overlapLeft == 0 && file.Seek(localLength) != 0) {
            SetFailure(*record, TransferFailure::LocalOpen,
                "Error opening " + ShownPath(path) + ": " + SystemErrorText(file.Error()));
            stopped = true;
        }
    }
    if (remaining > 0 && !stopped) {
        const std::function<bool()> stop = [&] { return record->abortRequested || closing; };
        CDownloadWriter writer(file);
        while (remaining > 0) {
            if (record->abortRequested) {
                session.LogLine(number, "Aborted by user");
                break;
            }
            int room = 0;
            char* into = writer.Room(&room, stop);
            if (!into) {
                if (writer.Error() == 0)
                    session.LogLine(number, "Aborted by user");
                break;
            }
            int want = remaining < BlockSize ? static_cast<int>(remaining) : BlockSize;
            if (want > room)
                want = room;
            int rc = connection.Receive(into, want, &got);
            if (receiveFailed(rc))
                break;
            writer.Filled(got);
            record->bytesDone += got;
            runTotal += got;
            remaining -= got;
            downloadLimiter.Take(got, stop);
        }
        int rc = writer.Finish();
        if (rc != 0) {
            // What came after the failed write never reached the file.
            record->bytesDone = static_cast<int64_t>(file.Tell());
            SetFailure(*record, TransferFailure::LocalWrite,
                "Error writing " + ShownPath(path) + ": " + SystemErrorText(rc));
            session.LogLine(number, record->errorText);
            if (remaining == 0)
                remaining = -1;
        }
    }
    record->endTime = TransferSeconds();

    uint8_t final = TransferComplete;
    int closed = CloseCounting(file, *record);
    if (remaining == 0 && closed != 0) {
        SetFailure(*record, TransferFailure::LocalWrite,
            "Error writing " + ShownPath(path) + ": " + SystemErrorText(closed));
        session.LogLine(number, record->errorText);
        remaining = -1;
    }
    if (remaining == 0) {
        session.LogLine(number, "Received " + FromInt64(runTotal) + " in " + path);
    } else {
        final = record->abortRequested ? TransferAborted : TransferFailed;
        if (final == TransferFailed && record->errorText.Length() == 0)
            SetFailure(*record, remaining < 0 ? TransferFailure::RemoteSmaller : TransferFailure::PeerClosed,
                "See log file");
    }
    if (final != TransferComplete && record->createdFile)
        RemoveEmptyDownload(path);
    record->state = final;  // the last touch: Clear may delete it from now on
    session.Send(CNapsterMessage(MsgDownloadDoneInform));
}
