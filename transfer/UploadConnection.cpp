// The upload server's side of a connection: the greeting, the first word,
// and the upload of a shared file on "GET"; also the rule that answers the
// server's upload requests.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <memory>
#include <utility>

#include "foundation/CodePage.h"
#include "foundation/Paths.h"
#include "foundation/StdFile.h"
#include "foundation/SystemError.h"
#include "net/NetTcpSocket.h"
#include "net/SocketErrorText.h"
#include "protocol/NapsterMessage.h"
#include "protocol/NapsterServer.h"
#include "transfer/PeerRequest.h"
#include "transfer/PeerText.h"
#include "transfer/TransferFigures.h"
#include "transfer/TransferManager.h"

namespace {

constexpr int BlockSize = 4096;
const char InvalidRequest[] = "INVALID REQUEST";

}  // namespace

int32_t CTransferManager::UploadsPerUser() const
{
    int32_t perUser = settings.maxUploadsPerUser;
    int32_t total = session.Settings().maxUploads;
    return perUser <= 0 || perUser > total ? total : perUser;
}

void CTransferManager::SetRefusedNicks(std::vector<Estring> nicks)
{
    std::lock_guard<std::mutex> hold(refusedGuard);
    refusedNicks = std::move(nicks);
}

bool CTransferManager::RefusesNick(const Estring& nick) const
{
    std::lock_guard<std::mutex> hold(refusedGuard);
    for (const Estring& refused : refusedNicks)
        if (CompareNoCase(refused, nick) == 0)
            return true;
    return false;
}

bool CTransferManager::UploadRoomFor(const Estring& nick)
{
    return !RefusesNick(nick) && uploadSlots.HasRoom(nick, session.Settings().maxUploads, UploadsPerUser());
}

CUploadSlots::Ticket CTransferManager::TakeUploadSlot(const Estring& nick, const Estring& fileName)
{
    if (RefusesNick(nick))
        return CUploadSlots::NoTicket;
    return uploadSlots.Take(nick, fileName, session.Settings().maxUploads, UploadsPerUser());
}

bool CTransferManager::AcceptsUpload(const Estring& nick, Estring& fileName)
{
    // Canonical first: a refusal quotes the name as canonicalisation left it.
    bool canonical = MakeFullPath(fileName) == 0;
    if (!UploadRoomFor(nick))
        return false;
    return canonical && session.IsShared(fileName);
}

void CTransferManager::RefuseUpload(const Estring& nick, const Estring& fileName)
{
    // The number tells the peer how many it may have of us at once.
    session.Send(CNapsterMessage(MsgQueueLimit, nick + " \"" + fileName + "\" " + FromInt(UploadsPerUser())));
}

void CTransferManager::AnswerUploadRequest(const CNapsterMessage& message)
{
    Estring rest = message.payload;
    Estring nick = NextField(rest);
    Estring fileName = NextField(rest);
    // Asked and promised in one step, so that 607s arriving together pass
    // the limits one by one.
    bool accepted = MakeFullPath(fileName) == 0 && !RefusesNick(nick) && session.IsShared(fileName)
                    && uploadSlots.Promise(nick, fileName, session.Settings().maxUploads, UploadsPerUser(),
                        static_cast<uint32_t>(settings.uploadPromiseSeconds.load()) * 1000u);
    if (accepted)
        session.Send(CNapsterMessage(MsgUploadAck, message.payload));
    else
        RefuseUpload(nick, fileName);
}

bool CTransferManager::StartConnectionThread(std::unique_ptr<NetTcpSocket> connection, int32_t number)
{
    ++connectionThreads;
    NetTcpSocket* raw = connection.release();
    bool started = StartTransferThread([this, raw, number] {
        ServeConnection(std::unique_ptr<NetTcpSocket>(raw), number);
        --connectionThreads;
    });
    if (!started) {
        --connectionThreads;
        session.LogLine(number, "No thread for the connection from " + raw->PeerAddress());
        Unwatch(raw);
        delete raw;
    }
    return started;
}

void CTransferManager::ServeConnection(std::unique_ptr<NetTcpSocket> connection, int32_t number)
{
    connection->SetTimeout(settings.socketTimeoutSeconds);
    Watch(connection.get(), number);
    session.LogLine(number, "Connection from " + connection->PeerName());
    connection->SendText("1");

    PeerRequest request;
    if (ReadPeerWord(*connection, request) != 0) {
        session.LogLine(number, "Error waiting for request: " + SocketErrorText(connection->LastError()));
    } else if (request.word == PeerWord::Get) {
        ServeGet(*connection, number, request.rest);
    } else if (request.word == PeerWord::Send) {
        ServePushDownload(*connection, number, request.rest);
    } else if (request.word == PeerWord::GetList) {
        ServeBrowseList(*connection, number);
    } else if (request.word == PeerWord::SendList) {
        ServeSendList(*connection, number, request.rest);
    } else {
        session.LogLine(number, "Unrecognized request \""
                                    + PeerText(request.received.data(), static_cast<int>(request.received.size()))
                                    + "\"");
    }
    Unwatch(connection.get());
}

void CTransferManager::ServeGet(NetTcpSocket& connection, int32_t number, std::string received)
{
    if (ReadRequestLine(connection, received, settings.requestSettleMs) != 0) {
        session.LogLine(number, "Error waiting for request: " + SocketErrorText(connection.LastError()));
        return;
    }
    RequestReceived(&connection);
    PeerLine request;
    // A line still not whole at its longest has no offset worth reading.
    bool offsetFits = ParsePeerLine(received, request) == PeerParse::Whole;
    const Estring& nick = request.nick;
    Estring canonical = request.fileName;
    if (RefusesNick(nick)) {
        session.LogLine(number, "upload to " + nick + " refused: the user is ignored");
        connection.SendText(InvalidRequest);
        return;
    }
    if (!offsetFits) {
        session.LogLine(number, "request for bad offset: " + request.numberField);
        connection.SendText(InvalidRequest);
        return;
    }
    const int64_t offset = request.number;
    const Estring& offsetField = request.numberField;

    if (MakeFullPath(canonical) != 0) {
        session.LogLine(number, "request for bad file: " + canonical);
        connection.SendText(InvalidRequest);
        return;
    }
    // The shared list ignores case but Linux names do not: open the file as
    // it was announced, never as the peer spelled it. Looking it up before
    // the open also keeps unshared files (a FIFO, a device) from being opened.
    Estring announced;
    {
        MutexSemLock hold(session.SharedListLock());
        if (Estring* entry = session.SharedList().Lookup(canonical))
            announced = *entry;
    }
    // A local name that is not UTF-8 went out byte for byte; it comes back so.
    if (announced.Length() == 0 && request.rawFileName != request.fileName) {
        Estring rawName = request.rawFileName;
        MutexSemLock hold(session.SharedListLock());
        if (MakeFullPath(rawName) == 0)
            if (Estring* entry = session.SharedList().Lookup(rawName))
                announced = *entry;
    }
    if (announced.Length() == 0) {
        // Another session's announcement, perhaps: its peers ask here too.
        SharedLookup elsewhere;
        {
            std::lock_guard<std::mutex> hold(forwardGuard);
            elsewhere = sharedElsewhere;
        }
        if (elsewhere)
            announced = elsewhere(canonical);
    }
    if (announced.Length() == 0) {
        session.LogLine(number, "requested file is not allowed: " + canonical);
        connection.SendText(InvalidRequest);
        return;
    }
    // Counted against the limits whether or not the server asked first.
    CUploadSlotHold slot(uploadSlots, TakeUploadSlot(nick, announced));
    if (!slot.Held()) {
        session.LogLine(number, "upload to " + nick + " refused: the upload limit is reached");
        connection.SendText(InvalidRequest);
        return;
    }
    StdFile file;
    if (file.Open(announced.Text(), 0, DenyWrite) != 0) {
        session.LogLine(number, "request for bad file: " + canonical);
        connection.SendText(InvalidRequest);
        return;
    }

    uint64_t length = file.Size();
    connection.SetNoDelay(true);
    int rc = connection.SendText(FromInt64(static_cast<int64_t>(length)));
    connection.SetNoDelay(false);
    if (rc != 0) {
        session.LogLine(number, "send failed: " + SocketErrorText(connection.LastError()));
        return;
    }
    // An offset outside the file sends nothing, as one at its end does.
    uint64_t from = offset < 0 || static_cast<uint64_t>(offset) > length ? length : static_cast<uint64_t>(offset);
    file.Seek(from);
    session.LogLine(number, "sending " + announced + " to " + nick + " from offset " + offsetField);
    int32_t start = TransferSeconds();

    auto* record = new CRemoteFile(&session, CNapsterMessage(MsgUploadRequest, request.text), Estring());
    record->transferId = number;
    record->startTime = start;
    // Never past the end, so the row never shows more than the file.
    record->startOffset = static_cast<int64_t>(from);
    record->bytesDone = static_cast<int64_t>(from);
    record->size = static_cast<int64_t>(length);
    record->ip = connection.PeerName();
    record->direction = DirectionUpload;
    record->state = TransferTransferring;
    if (!slot.List(record, true)) {
        delete record;
        return;
    }
    session.Send(CNapsterMessage(MsgUploadInform));

    char block[BlockSize];
    int64_t runTotal = 0;
    uint8_t final = TransferComplete;
    for (;;) {
        int32_t n = 0;
        rc = file.Read(block, BlockSize, &n);
        if (rc == ErrorEndOfFile || (rc == 0 && n == 0))
            break;
        if (rc != 0) {
            record->errorText = "Error reading " + announced + ": " + SystemErrorText(rc);
            session.LogLine(number, record->errorText);
            final = TransferFailed;
            break;
        }
        uploadLimiter.Take(n, [&] { return record->abortRequested || closing; });
        if (record->abortRequested) {
            session.LogLine(number, "Aborted by user");
            final = TransferAborted;
            break;
        }
        if (connection.Send(block, n) != 0) {
            // Kill shuts the socket down under a send that waits.
            if (record->abortRequested) {
                session.LogLine(number, "Aborted by user");
                final = TransferAborted;
                break;
            }
            Estring reason = SocketErrorText(connection.LastError());
            session.LogLine(number, "send failed: " + reason);
            record->errorText = reason;
            final = TransferFailed;
            break;
        }
        record->bytesDone += n;
        runTotal += n;
    }
    int32_t seconds = TransferSeconds() - start;
    record->endTime = TransferSeconds();
    record->state = final;  // the last touch: Clear may delete it from now on
    session.Send(CNapsterMessage(MsgUploadDoneInform));
    Estring sent = "sent " + FromInt64(runTotal) + " bytes in " + FromInt(seconds) + " secs";
    if (seconds > 0)
        sent += ", " + FromInt64(runTotal / seconds) + " Bps";
    session.LogLine(number, sent);
    file.Close();
}
