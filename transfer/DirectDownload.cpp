// A direct download: connect to the sharer, ask for the file from 128 bytes
// before the local end, check those bytes, then receive the rest on a
// thread of its own.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <string>

#include "foundation/Clock.h"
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
#include "transfer/PeerText.h"
#include "transfer/TransferFigures.h"
#include "transfer/TransferManager.h"

namespace {

constexpr int GreetingSize = 2048;
constexpr int SizeReplySize = 2047;

}  // namespace

bool CTransferManager::StartDirectDownload(CRemoteFile* record, const Estring& ownNick)
{
    record->state = TransferConnecting;
    Estring path;
    Estring failure;
    if (!::LocalPath(*record, settings.DownloadDirectory(), path, failure)) {
        SetFailure(*record, TransferFailure::BadName, failure);
        return false;
    }
    path = DownloadTarget(path);
    StdFile& file = record->File();
    if (!OpenDownloadFile(file, path, failure, &record->createdFile)) {
        SetFailure(*record, TransferFailure::LocalOpen, failure);
        return false;
    }

    auto* socket = new NetTcpSocket;
    socket->SetTimeout(settings.socketTimeoutSeconds);
    record->socket = socket;
    WatchFor(socket, *record);
    bool informed = false;  // 218 went out, so 219 must follow whatever happens
    // Undoes what the attempt set up; the record's failure says why.
    auto giveUp = [&] {
        if (informed)
            session.Send(CNapsterMessage(MsgDownloadDoneInform));
        file.Close();
        if (record->createdFile)
            RemoveEmptyDownload(path);
        Unwatch(socket);
        delete socket;
        record->socket = nullptr;
        return false;
    };
    auto fail = [&](TransferFailure why, const Estring& text) {
        SetFailure(*record, why, text);
        return giveUp();
    };

    if (closing)
        return fail(TransferFailure::ShuttingDown, "Download not started: transfers are shutting down");
    // A shutdown reaches no socket before its connect starts: look first.
    if (record->abortRequested)
        return fail(TransferFailure::Cancelled, "Aborted by user");
    if (socket->Connect(record->ip.Text(), record->port) != 0)
        return fail(TransferFailure::ConnectFailed,
            "Unable to open remote file server: " + SocketErrorText(socket->LastError()));

    char buffer[GreetingSize];
    int got = 0;
    int rc = socket->Receive(buffer, GreetingSize, &got);
    if (rc != 0)
        return fail(ReceiveFailure(rc), "Error receiving data from file server: " + SocketErrorText(rc));
    if (got != 1 || buffer[0] != '1')
        return fail(TransferFailure::PeerUnexpected, "Unexpected response from file server: " + PeerText(buffer, got));

    // "GET" goes alone: the sharer reads it with a single receive.
    socket->SetNoDelay(true);
    rc = socket->SendText("GET");
    socket->SetNoDelay(false);
    if (rc != 0)
        return fail(TransferFailure::SendFailed, "Error sending request to file server: " + SocketErrorText(rc));
    SleepMs(settings.getPauseMs);

    uint64_t localLength = file.Size();
    int64_t overlap = OverlapOf(localLength);
    Estring request = ownNick + " \""
                      + (record->utf8Name ? OutgoingUtf8Text(record->fileName) : OutgoingText(record->fileName)) + "\" "
                      + FromInt64(static_cast<int64_t>(localLength) - overlap);
    rc = socket->SendText(request);
    if (rc != 0)
        return fail(TransferFailure::SendFailed, "Error sending request to file server: " + SocketErrorText(rc));

    rc = socket->Receive(buffer, SizeReplySize, &got);
    if (rc != 0)
        return fail(ReceiveFailure(rc), "Error receiving data size from file server: " + SocketErrorText(rc));
    if (buffer[0] < '0' || buffer[0] > '9')
        return fail(TransferFailure::PeerRefused, "File server responded: " + PeerText(buffer, got));
    int64_t size = 0;
    int digits = 0;
    if (!AnnouncedSize(buffer, got, record->size, &size, &digits))
        return fail(TransferFailure::BadSize, "File server sent a size too large: " + PeerText(buffer, got));
    CDownloadReceiver receiver(*this, *record, *socket, path, CDownloadReceiver::Handshake::Direct);
    if (!receiver.AcceptSize(size, localLength))
        return giveUp();
    // The sharer agreed to send: from here on the server counts the download.
    session.Send(CNapsterMessage(MsgDownloadInform));
    informed = true;
    // The first data bytes may share the receive with the size.
    std::string leftover(buffer + digits, static_cast<size_t>(got - digits));

    if (localLength == 0)
        WriteDownloadAttributes(file, PeerText(buffer, digits), *record);
    record->startTime = TransferSeconds();
    record->startOffset = static_cast<int64_t>(localLength);
    record->bytesDone = static_cast<int64_t>(localLength);
    record->size = size;
    if (!receiver.VerifyOverlap(localLength, leftover))
        return giveUp();

    if (!StartTransferThread([this, record, leftover] { DownloadThread(record, leftover); }))
        return fail(TransferFailure::ShuttingDown, "Download not started: transfers are shutting down");
    return true;
}

void CTransferManager::DownloadThread(CRemoteFile* record, std::string leftover)
{
    record->state = TransferTransferring;
    NetTcpSocket* socket = record->socket;
    Estring path = record->File().Name();
    CDownloadReceiver receiver(*this, *record, *socket, path, CDownloadReceiver::Handshake::Direct);
    bool whole = receiver.ReceiveRest(std::move(leftover), record->size - record->bytesDone);
    record->endTime = TransferSeconds();
    Unwatch(socket);
    delete socket;
    record->socket = nullptr;
    receiver.Finish(whole);
}
