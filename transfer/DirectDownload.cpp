// A direct download: connect to the sharer, ask for the file from 128 bytes
// before the local end, check those bytes, then receive the rest on a
// thread of its own.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <functional>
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
#include "transfer/DownloadWriter.h"
#include "transfer/LocalPath.h"
#include "transfer/PeerText.h"
#include "transfer/TransferFigures.h"
#include "transfer/TransferManager.h"

namespace {

constexpr int GreetingSize = 2048;
constexpr int SizeReplySize = 2047;
constexpr int BlockSize = 2048;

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
    auto fail = [&](TransferFailure why, const Estring& text) {
        SetFailure(*record, why, text);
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
    // Resuming against a smaller file would keep bytes that are not the
    // remote file's and call the result complete.
    if (static_cast<uint64_t>(size) < localLength)
        return fail(TransferFailure::RemoteSmaller, "File server's file is smaller than the local file, not resuming");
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

    int64_t overlapLeft = overlap;
    while (overlapLeft > 0) {
        const char* bytes = buffer;
        int n = 0;
        if (!leftover.empty()) {
            n = static_cast<int>(leftover.size() < static_cast<size_t>(overlapLeft) ? leftover.size() : overlapLeft);
            bytes = leftover.data();
        } else {
            rc = socket->Receive(buffer, static_cast<int>(overlapLeft), &n);
            if (rc != 0)
                return fail(ReceiveFailure(rc), "Error receiving data from file server: " + SocketErrorText(rc));
        }
        if (!OverlapMatches(file, localLength - overlapLeft, bytes, n))
            return fail(TransferFailure::DataMismatch, "File data missmatch, not resuming");
        if (bytes == leftover.data())
            leftover.erase(0, static_cast<size_t>(n));
        overlapLeft -= n;
    }
    if (file.Seek(localLength) != 0)
        return fail(TransferFailure::LocalOpen,
            "Error opening " + ShownPath(file.Name()) + ": " + SystemErrorText(file.Error()));

    if (!StartTransferThread([this, record, leftover] { DownloadThread(record, leftover); }))
        return fail(TransferFailure::ShuttingDown, "Download not started: transfers are shutting down");
    return true;
}

void CTransferManager::DownloadThread(CRemoteFile* record, std::string leftover)
{
    record->state = TransferTransferring;
    StdFile& file = record->File();
    NetTcpSocket* socket = record->socket;
    int64_t remaining = record->size - record->bytesDone;
    bool failed = false;
    const std::function<bool()> stop = [&] { return record->abortRequested || closing; };

    {
        // Never more than announced: a peer that sends extra bytes must not
        // make the file longer than the remote one.
        CDownloadWriter writer(file);
        if (!leftover.empty()) {
            int n = static_cast<int64_t>(leftover.size()) < remaining ? static_cast<int>(leftover.size())
                                                                      : static_cast<int>(remaining);
            writer.Append(leftover.data(), n, stop);
            record->bytesDone += n;
            remaining -= n;
        }
        while (writer.Error() == 0 && remaining > 0 && !record->abortRequested) {
            int room = 0;
            char* into = writer.Room(&room, stop);
            if (!into)
                break;
            int want = remaining < BlockSize ? static_cast<int>(remaining) : BlockSize;
            if (want > room)
                want = room;
            int got = 0;
            int rc = socket->Receive(into, want, &got);
            if (rc != 0) {
                // Kill shuts the socket down: that is no receive error.
                if (!record->abortRequested)
                    SetFailure(*record, ReceiveFailure(rc),
                        "Error receiving data from file server: " + SocketErrorText(rc));
                failed = true;
                break;
            }
            writer.Filled(got);
            record->bytesDone += got;
            remaining -= got;
            downloadLimiter.Take(got, stop);
        }
        int rc = writer.Finish();
        if (rc != 0) {
            // What came after the failed write never reached the file.
            record->bytesDone = static_cast<int64_t>(file.Tell());
            if (!failed)
                SetFailure(*record, TransferFailure::LocalWrite,
                    "Error writing " + ShownPath(file.Name()) + ": " + SystemErrorText(rc));
            failed = true;
        }
    }

    record->endTime = TransferSeconds();
    Unwatch(socket);
    delete socket;
    record->socket = nullptr;
    int closed = CloseCounting(file, *record);
    if (closed != 0 && !failed) {
        SetFailure(*record, TransferFailure::LocalWrite,
            "Error writing " + ShownPath(file.Name()) + ": " + SystemErrorText(closed));
        failed = true;
    }
    uint8_t final = TransferComplete;
    if (failed || remaining > 0)
        final = record->abortRequested ? TransferAborted : TransferFailed;
    if (final != TransferComplete && record->createdFile)
        RemoveEmptyDownload(file.Name());
    record->state = final;  // the last touch: Clear may delete it from now on
    session.Send(CNapsterMessage(MsgDownloadDoneInform));
}
