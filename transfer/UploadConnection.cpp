// The upload server's side of a connection: the greeting, the first word,
// and the upload of a shared file on "GET"; also the rule that answers the
// server's upload requests.
#include <memory>

#include "foundation/CodePage.h"
#include "foundation/Paths.h"
#include "foundation/StdFile.h"
#include "foundation/SystemError.h"
#include "net/NetTcpSocket.h"
#include "net/SocketErrorText.h"
#include "protocol/NapsterMessage.h"
#include "protocol/NapsterServer.h"
#include "transfer/PeerText.h"
#include "transfer/TransferFigures.h"
#include "transfer/TransferManager.h"

namespace {

constexpr int RequestSize = 4096;
constexpr int BlockSize = 4096;
const char InvalidRequest[] = "INVALID REQUEST";

} // namespace

bool CTransferManager::AcceptsUpload(const Estring& /*nick*/, Estring& fileName)
{
    // Canonical first: a refusal quotes the name as canonicalisation left it.
    bool canonical = MakeFullPath(fileName) == 0;
    if (transfers.CountActive(DirectionUpload) >= session.Settings().maxUploads)
        return false;
    return canonical && session.IsShared(fileName);
}

void CTransferManager::AnswerUploadRequest(const CNapsterMessage& message)
{
    Estring rest = message.payload;
    Estring nick = NextField(rest);
    Estring fileName = NextField(rest);
    if (AcceptsUpload(nick, fileName))
        session.Send(CNapsterMessage(MsgUploadAck, message.payload));
    else
        session.Send(CNapsterMessage(MsgQueueLimit, nick + " \"" + fileName + "\" 0"));
}

void CTransferManager::ServeConnection(std::unique_ptr<NetTcpSocket> connection, int32_t number)
{
    connection->SetTimeout(settings.socketTimeoutSeconds);
    Watch(connection.get(), number);
    session.LogLine(number, "Connection from " + connection->PeerName());
    connection->SendText("1");

    char buffer[RequestSize];
    int got = 0;
    if (connection->Receive(buffer, RequestSize, &got) != 0 || got == 0) {
        session.LogLine(number, "Error waiting for request: " + SocketErrorText(connection->LastError()));
    } else {
        // Exactly the word: a word that came with the request line in one
        // receive is refused, since the line would be lost.
        Estring word = PeerText(buffer, got);
        if (got == 3 && CompareNoCase(word, "GET") == 0)
            ServeGet(*connection, number);
        else if (got == 4 && CompareNoCase(word, "SEND") == 0)
            ServePushDownload(*connection, number);
        else
            session.LogLine(number, "Unrecognized request \"" + word + "\"");
    }
    Unwatch(connection.get());
}

void CTransferManager::ServeGet(NetTcpSocket& connection, int32_t number)
{
    char buffer[RequestSize];
    int got = 0;
    if (connection.Receive(buffer, RequestSize, &got) != 0) {
        session.LogLine(number, "Error waiting for request: " + SocketErrorText(connection.LastError()));
        return;
    }
    Estring line = ConvertText(IncomingTable, PeerText(buffer, got));
    Estring rest = line;
    Estring nick = NextField(rest);
    Estring canonical = NextField(rest);
    Estring offsetField = NextField(rest);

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
    if (announced.Length() == 0) {
        session.LogLine(number, "requested file is not allowed: " + canonical);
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
    int32_t offset = ToInt(offsetField);
    // An offset outside the file sends nothing, as one at its end does.
    uint64_t from = offset < 0 || static_cast<uint64_t>(offset) > length ? length : static_cast<uint64_t>(offset);
    file.Seek(from);
    session.LogLine(number, "sending " + announced + " to " + nick + " from offset " + offsetField);
    int32_t start = TransferSeconds();

    auto* record = new CRemoteFile(&session, CNapsterMessage(MsgUploadRequest, line), Estring());
    record->transferId = number;
    record->startTime = start;
    record->bytesDone = record->startOffset.load();
    record->size = static_cast<int32_t>(length);
    record->ip = connection.PeerName();
    record->direction = DirectionUpload;
    record->state = TransferTransferring;
    if (!transfers.InsertNumbered(record)) {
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
        if (rc == -1 || (rc == 0 && n == 0))
            break;
        if (rc != 0) {
            record->errorText = "Error reading " + announced + ": " + SystemErrorText(rc);
            session.LogLine(number, record->errorText);
            final = TransferFailed;
            break;
        }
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
