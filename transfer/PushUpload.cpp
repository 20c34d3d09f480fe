// The push upload: this client is firewalled, so for a 501 it connects to
// the downloader and sends the shared file from the offset asked for.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "foundation/Clock.h"
#include "foundation/CodePage.h"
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

constexpr int ReplySize = 4096;
constexpr int BlockSize = 4096;

}  // namespace

bool CTransferManager::StartPushUpload(const CNapsterMessage& message)
{
    auto* record = new CRemoteFile(&session, message, Estring());
    // Looked up exactly as received; the file is opened as it was announced,
    // since Linux names differ in case where the shared list does not.
    Estring announced;
    {
        MutexSemLock hold(session.SharedListLock());
        if (Estring* entry = session.SharedList().Lookup(record->fileName))
            announced = *entry;
    }
    if (announced.Length() == 0 || !record->numbersFit) {
        delete record;
        return false;
    }
    record->direction = DirectionUpload;
    // The slot a 608 promised the nick, or a free one: a 501 that came
    // without a 607 counts against the limits as a GET does.
    CUploadSlotHold slot(uploadSlots, TakeUploadSlot(record->nick, record->fileName));
    if (!slot.Held()) {
        RefuseUpload(record->nick, record->fileName);
        delete record;
        return false;
    }
    // Push uploads not yet sending (a GET upload is listed sending). Only
    // the reader thread lists push uploads, so the count holds until the
    // record is listed.
    int starting = 0;
    {
        MutexSemLock hold(transfers.Mutex());
        for (int i = 0; i < transfers.Count(); ++i) {
            const CRemoteFile* other = transfers.ItemAt(i);
            starting += other->direction == DirectionUpload && other->state < TransferTransferring;
        }
    }
    if (starting >= MaxStartingPushUploads) {
        session.LogLine(0,
            "Push request for " + record->fileName + " ignored: " + FromInt(starting) + " push uploads are starting");
        delete record;
        return false;
    }
    if (!slot.List(record, false)) {
        delete record;
        return false;
    }
    if (!StartTransferThread([this, record, announced] { PushUploadThread(record, announced); })) {
        record->errorText = "Push upload not started";
        record->state = TransferFailed;
        return false;
    }
    return true;
}

void CTransferManager::PushUploadThread(CRemoteFile* record, Estring announced)
{
    record->state = TransferConnecting;
    int32_t number = record->transferId;
    const Estring address = record->ip;
    auto* socket = new NetTcpSocket;
    socket->SetTimeout(settings.socketTimeoutSeconds);
    record->socket = socket;
    WatchFor(socket, *record);
    session.LogLine(number, "Push upload to " + record->nick + " at " + address + " for " + record->fileName);

    StdFile& file = record->File();
    char buffer[ReplySize];
    int got = 0;
    bool ok = true;
    bool aborted = false;
    auto talkFailed = [&] {
        session.LogLine(number, "Push: Error talking to " + address + ": " + SocketErrorText(socket->LastError()));
        ok = false;
    };

    // A shutdown reaches no socket before its connect starts: look first.
    if (closing || record->abortRequested) {
        ok = false;
    } else if (socket->Connect(address.Text(), record->port) != 0) {
        session.LogLine(number,
            "Push: Error opening connection to " + address + ": " + SocketErrorText(socket->LastError()));
        ok = false;
    }
    if (ok) {
        if (socket->Receive(buffer, ReplySize, &got) != 0) {
            talkFailed();
        } else if (got != 1 || buffer[0] != '1') {
            session.LogLine(number, "Push: Unexpected response from client: " + PeerText(buffer, got));
            ok = false;
        }
    }
    if (ok) {
        int rc = file.Open(announced.Text(), 0, DenyWrite);
        if (rc != 0) {
            session.LogLine(number, "Push: Unable to open [" + record->fileName + "] (Error " + FromInt(rc) + ")");
            ok = false;
        }
    }
    uint64_t length = 0;
    if (ok) {
        length = file.Size();
        record->size = static_cast<int64_t>(length);
        int rc = socket->SendText("SEND");
        if (rc == 0) {
            SleepMs(settings.pushSendPauseMs);
            rc = socket->SendText(session.Nick() + " \"" + ConvertText(OutgoingTable, record->fileName) + "\" "
                                  + FromInt64(static_cast<int64_t>(length)));
        }
        if (rc != 0)
            talkFailed();
    }
    if (ok && socket->Receive(buffer, ReplySize, &got) != 0)
        talkFailed();
    // The offset reply must be a number that fits: a wrapped one would send
    // from somewhere the downloader never asked for.
    int64_t offset = 0;
    if (ok) {
        Estring reply = PeerText(buffer, got);
        if (!ToInt64(reply, &offset)) {
            session.LogLine(number, "Push: Unexpected response from client: " + reply);
            ok = false;
        }
    }
    int32_t start = TransferSeconds();
    record->startTime = start;

    if (ok) {
        // An offset outside the file sends nothing, as one at its end does.
        uint64_t from = offset < 0 || static_cast<uint64_t>(offset) > length ? length : static_cast<uint64_t>(offset);
        record->startOffset = static_cast<int64_t>(from);
        record->bytesDone = static_cast<int64_t>(from);
        file.Seek(from);
        record->state = TransferTransferring;
        session.Send(CNapsterMessage(MsgUploadInform));
        char block[BlockSize];
        for (;;) {
            int32_t n = 0;
            int rc = file.Read(block, BlockSize, &n);
            if (rc == ErrorEndOfFile || (rc == 0 && n == 0))
                break;
            if (rc != 0) {
                session.LogLine(number, "Push: Unable to read [" + record->fileName + "] (Error " + FromInt(rc) + ")");
                ok = false;
                break;
            }
            uploadLimiter.Take(n, [&] { return record->abortRequested || closing; });
            // Kill stops a push upload as it stops every other transfer.
            if (record->abortRequested) {
                ok = false;
                aborted = true;
                break;
            }
            if (socket->Send(block, n) != 0) {
                session.LogLine(number,
                    "Push: Error sending data to " + address + ": " + SocketErrorText(socket->LastError()));
                ok = false;
                break;
            }
            record->bytesDone += n;
        }
    }
    session.LogLine(number, "Sent " + FromInt64(record->bytesDone - record->startOffset) + " bytes in "
                                + FromInt(TransferSeconds() - start) + " sec " + (ok ? "(Done)" : "(Stopped)"));
    record->endTime = TransferSeconds();
    Unwatch(socket);
    delete socket;
    record->socket = nullptr;
    file.Close();
    bool informed = record->state == TransferTransferring;
    // Kill in any phase, also when it cut a connect or a wait short.
    aborted = aborted || (!ok && record->abortRequested);
    record->state = ok ? TransferComplete : aborted ? TransferAborted : TransferFailed;
    if (informed)
        session.Send(CNapsterMessage(MsgUploadDoneInform));
}
