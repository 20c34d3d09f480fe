// CDownloadReceiver: size check, overlap check, write loop and finish of every download.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "transfer/DownloadReceiver.h"

#include <algorithm>
#include <functional>

#include "foundation/MutexSem.h"
#include "foundation/StdFile.h"
#include "foundation/SystemError.h"
#include "net/NetTcpSocket.h"
#include "net/SocketErrorText.h"
#include "protocol/NapsterMessage.h"
#include "protocol/NapsterServer.h"
#include "transfer/DownloadFile.h"
#include "transfer/DownloadWriter.h"
#include "transfer/TransferFigures.h"
#include "transfer/TransferList.h"
#include "transfer/TransferManager.h"

CDownloadReceiver::CDownloadReceiver(CTransferManager& owner, CRemoteFile& transfer, NetTcpSocket& connection,
    const Estring& localPath, Handshake kind, int32_t number)
    : manager(owner),
      record(transfer),
      socket(connection),
      file(transfer.File()),
      path(localPath),
      handshake(kind),
      logNumber(number)
{
}

void CDownloadReceiver::Log(const Estring& line)
{
    if (handshake == Handshake::Pushed)
        manager.Session().LogLine(logNumber, line);
}

void CDownloadReceiver::Fail(TransferFailure failure, const Estring& text)
{
    SetFailure(record, failure, text);
    Log(text);
}

bool CDownloadReceiver::Stopping() const { return record.abortRequested || manager.Closing(); }

void CDownloadReceiver::ReceiveFailed(int rc)
{
    // Kill and the manager's end shut the socket down: no receive error.
    if (record.abortRequested) {
        record.failure =
            static_cast<uint8_t>(manager.Closing() ? TransferFailure::ShuttingDown : TransferFailure::Cancelled);
        Log("Aborted by user");
        return;
    }
    if (handshake == Handshake::Pushed && rc == SocketConnectionClosed)
        Fail(TransferFailure::PeerClosed, "Unexpected end of file");
    else
        Fail(ReceiveFailure(rc), "Error receiving data from file server: " + SocketErrorText(rc));
}

bool CDownloadReceiver::AcceptSize(int64_t remoteSize, uint64_t localLength)
{
    // "0" for a file the search showed with bytes would pass an empty file
    // as a complete download.
    if (remoteSize == 0 && record.size > 0) {
        Fail(TransferFailure::RemoteEmpty,
            "File server's file is empty, though announced with " + FromInt64(record.size) + " bytes");
        return false;
    }
    if (remoteSize >= 0 && static_cast<uint64_t>(remoteSize) < localLength) {
        Fail(TransferFailure::RemoteSmaller, "File server's file is smaller than the local file, not resuming");
        return false;
    }
    return true;
}

bool CDownloadReceiver::VerifyOverlap(uint64_t localLength, std::string& leftover)
{
    int64_t overlapLeft = OverlapOf(localLength);
    char buffer[ResumeOverlap];
    while (overlapLeft > 0) {
        const char* bytes = buffer;
        int n = 0;
        bool fromLeftover = !leftover.empty();
        if (fromLeftover) {
            n = static_cast<int>(std::min<int64_t>(static_cast<int64_t>(leftover.size()), overlapLeft));
            bytes = leftover.data();
        } else {
            if (record.abortRequested) {
                Log("Aborted by user");
                return false;
            }
            int rc = socket.Receive(buffer, static_cast<int>(overlapLeft), &n);
            if (rc != 0) {
                ReceiveFailed(rc);
                return false;
            }
        }
        if (!OverlapMatches(file, localLength - static_cast<uint64_t>(overlapLeft), bytes, n)) {
            Fail(TransferFailure::DataMismatch, "File data missmatch, not resuming");
            return false;
        }
        Log("Overlap data match verified");
        if (fromLeftover)
            leftover.erase(0, static_cast<size_t>(n));
        overlapLeft -= n;
    }
    if (file.Seek(localLength) != 0) {
        Fail(TransferFailure::LocalOpen, "Error opening " + ShownPath(path) + ": " + SystemErrorText(file.Error()));
        return false;
    }
    return true;
}

bool CDownloadReceiver::ReceiveRest(std::string leftover, int64_t remaining)
{
    if (remaining <= 0)
        return remaining == 0;
    const std::function<bool()> stop = [this] { return Stopping(); };
    CRateLimiter& limiter = manager.DownloadLimiter();
    bool failed = false;
    {
        // Never more than announced: a peer that sends extra bytes must not
        // make the file longer than the remote one.
        CDownloadWriter writer(file);
        if (!leftover.empty()) {
            int n = static_cast<int>(std::min<int64_t>(static_cast<int64_t>(leftover.size()), remaining));
            writer.Append(leftover.data(), n, stop);
            record.bytesDone += n;
            remaining -= n;
        }
        while (remaining > 0 && writer.Error() == 0) {
            if (record.abortRequested) {
                Log("Aborted by user");
                break;
            }
            int room = 0;
            char* into = writer.Room(&room, stop);
            if (!into) {
                if (writer.Error() == 0)
                    Log("Aborted by user");
                break;
            }
            // Under a cap a block is never more than a few hundredths of a
            // second of it, so the cap keeps its precision.
            int64_t want = std::min<int64_t>({remaining, room, limiter.Portion(BlockSize)});
            int got = 0;
            int rc = socket.Receive(into, static_cast<int>(want), &got);
            if (rc != 0) {
                ReceiveFailed(rc);
                failed = true;
                break;
            }
            writer.Filled(got);
            record.bytesDone += got;
            remaining -= got;
            limiter.Take(got, stop);
        }
        int rc = writer.Finish();
        if (rc != 0) {
            // What came after the failed write never reached the file.
            record.bytesDone = static_cast<int64_t>(file.Tell());
            if (!failed)
                Fail(TransferFailure::LocalWrite, "Error writing " + ShownPath(path) + ": " + SystemErrorText(rc));
            failed = true;
        }
    }
    return !failed && remaining == 0;
}

void CDownloadReceiver::Finish(bool whole)
{
    int closed = CloseCounting(file, record);
    if (whole && closed != 0) {
        Fail(TransferFailure::LocalWrite, "Error writing " + ShownPath(path) + ": " + SystemErrorText(closed));
        whole = false;
    }
    Estring finalPath = path;
    if (whole) {
        Estring why;
        if (!CompleteDownload(path, finalPath, why)) {
            Fail(TransferFailure::LocalWrite, why);
            whole = false;
        } else if (IsPartialName(path)) {
            // The row and a later retry name the file where it is now.
            MutexSemLock hold(manager.Transfers().Mutex());
            record.localName = finalPath;
        }
    }
    uint8_t final = TransferComplete;
    if (whole) {
        Log("Received " + FromInt64(record.bytesDone - record.startOffset) + " in " + finalPath);
    } else {
        final = record.abortRequested ? TransferAborted : TransferFailed;
        if (final == TransferAborted)
            record.failure = static_cast<uint8_t>(TransferFailure::Cancelled);
        else if (record.errorText.Length() == 0)
            SetFailure(record,
                FailureOf(record) == TransferFailure::None ? TransferFailure::ReceiveFailed : FailureOf(record),
                handshake == Handshake::Pushed ? Estring("See log file") : Estring());
    }
    if (final != TransferComplete && record.createdFile)
        RemoveEmptyDownload(path);
    record.state = final;  // the last touch: Clear may delete it from now on
    manager.Session().Send(CNapsterMessage(MsgDownloadDoneInform));
}
