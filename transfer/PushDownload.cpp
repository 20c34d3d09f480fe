// The push download: a firewalled sharer connected to our upload server and
// said "SEND"; match it to a Pending download and receive the file.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "foundation/CodePage.h"
#include "foundation/StdFile.h"
#include "foundation/SystemError.h"
#include "net/NetTcpSocket.h"
#include "net/SocketErrorText.h"
#include "protocol/NapsterMessage.h"
#include "protocol/NapsterServer.h"
#include "transfer/DownloadFile.h"
#include "transfer/DownloadReceiver.h"
#include "transfer/LocalPath.h"
#include "transfer/PeerRequest.h"
#include "transfer/PeerText.h"
#include "transfer/TransferFigures.h"
#include "transfer/TransferManager.h"

void CTransferManager::ServePushDownload(NetTcpSocket& connection, int32_t number, std::string received)
{
    if (ReadRequestLine(connection, received, settings.requestSettleMs) != 0) {
        session.LogLine(number, "Error waiting for request: " + SocketErrorText(connection.LastError()));
        return;
    }
    RequestReceived(&connection);
    Estring rest = PeerText(received.data(), static_cast<int>(received.size()));
    Estring nick = NextField(rest);
    Estring name = ConvertText(IncomingTable, NextField(rest));
    Estring lengthField = NextField(rest);
    session.LogLine(number,
        "Push download from " + nick + " at " + connection.PeerName() + " for " + name.Mid(name.FindLast('\\') + 1));

    CRemoteFile* record = ClaimPendingPush(connection.PeerAddress(), name);
    if (!record) {
        // Another session's download through the same listener, perhaps.
        PushForwarder forward;
        {
            std::lock_guard<std::mutex> hold(forwardGuard);
            forward = forwarder;
        }
        if (forward && forward(connection, number, name, lengthField))
            return;
        session.LogLine(number, "Not expected, closing connection");
        return;
    }
    ReceivePush(connection, number, *record, lengthField);
}

CRemoteFile* CTransferManager::ClaimPendingPush(const Estring& peer, const Estring& name)
{
    // Highest number first; a record whose event is posted is already taken
    // by an earlier connection and not matched twice.
    MutexSemLock hold(transfers.Mutex());
    for (int i = transfers.Count() - 1; i >= 0; --i) {
        CRemoteFile* candidate = transfers.ItemAt(i);
        if (candidate->state == TransferPending && candidate->ip == peer
            && CompareNoCase(candidate->fileName, name) == 0 && candidate->pushEvent.Wait(0) != 0) {
            candidate->pushEvent.Post();
            return candidate;
        }
    }
    return nullptr;
}

CRemoteFile* CTransferManager::ClaimForwardedPush(const Estring& peer, const Estring& name)
{
    {
        std::lock_guard<std::mutex> hold(requestGuard);
        if (closing)
            return nullptr;
        ++requestsRunning;
    }
    CRemoteFile* record = ClaimPendingPush(peer, name);
    if (!record)
        ForwardedPushEnded();
    return record;
}

void CTransferManager::ServeForwardedPush(NetTcpSocket& connection, int32_t number, CRemoteFile& record,
    const Estring& lengthField)
{
    ReceivePush(connection, number, record, lengthField);
    // The socket stays the listener's; this manager watched it for the record.
    Unwatch(&connection);
    ForwardedPushEnded();
}

void CTransferManager::ForwardedPushEnded()
{
    std::lock_guard<std::mutex> hold(requestGuard);
    --requestsRunning;
    requestsEnded.notify_all();
}

void CTransferManager::SetPushForwarder(PushForwarder forward)
{
    std::lock_guard<std::mutex> hold(forwardGuard);
    forwarder = std::move(forward);
}

void CTransferManager::SetSharedElsewhere(SharedLookup lookup)
{
    std::lock_guard<std::mutex> hold(forwardGuard);
    sharedElsewhere = std::move(lookup);
}

void CTransferManager::ReceivePush(NetTcpSocket& connection, int32_t number, CRemoteFile& matched,
    const Estring& lengthField)
{
    CRemoteFile* record = &matched;
    // From here the record is ours; the request that made it has let go.
    // A Kill from now on (or one that came just before) shuts this socket.
    WatchFor(&connection, *record);
    Estring path;
    Estring reason;
    bool placed = ::LocalPath(*record, settings.DownloadDirectory(), path, reason);
    if (placed)
        path = DownloadTarget(path);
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
    CDownloadReceiver receiver(*this, *record, connection, path, CDownloadReceiver::Handshake::Pushed, number);
    // Refused before the offset goes out, as the direct download refuses
    // once it has the size: nothing of the sharer's would be kept.
    if (!receiver.AcceptSize(announced, localLength)) {
        file.Close();
        if (record->createdFile)
            RemoveEmptyDownload(path);
        record->state = TransferFailed;
        return;
    }
    connection.SendText(FromInt64(static_cast<int64_t>(localLength) - OverlapOf(localLength)));

    int64_t remaining = announced - static_cast<int64_t>(localLength);
    record->startTime = TransferSeconds();
    record->startOffset = static_cast<int64_t>(localLength);
    record->bytesDone = static_cast<int64_t>(localLength);
    record->state = TransferTransferring;
    session.Send(CNapsterMessage(MsgDownloadInform));

    // Nothing left to receive: the overlap is not asked for either.
    std::string none;
    bool whole = remaining == 0 || (receiver.VerifyOverlap(localLength, none) && receiver.ReceiveRest(none, remaining));
    record->endTime = TransferSeconds();
    receiver.Finish(whole);
}
