// The download request: ask the server where the file is, then start a
// direct download or wait for the firewalled sharer's push.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <cstdio>

#include "foundation/StdFile.h"
#include "net/PingTime.h"
#include "net/SocketErrorText.h"
#include "protocol/NapsterMessage.h"
#include "protocol/NapsterServer.h"
#include "protocol/QueryLock.h"
#include "transfer/DownloadFile.h"
#include "transfer/LocalPath.h"
#include "transfer/TransferManager.h"

namespace {

void Diagnostic(const char* line)
{
    std::printf("%s\n", line);
    std::fflush(stdout);
}

}  // namespace

CDownloadStart CTransferManager::RequestDownload(const CRemoteFile& result, int32_t* transferId)
{
    if (transferId)
        *transferId = -1;
    {
        std::lock_guard<std::mutex> hold(requestGuard);
        if (closing) {
            SetError("Transfers are shutting down");
            return DownloadFailed;
        }
        ++requestsRunning;
    }
    CDownloadStart started = RunDownloadRequest(result, transferId);
    std::lock_guard<std::mutex> hold(requestGuard);
    --requestsRunning;
    requestsEnded.notify_all();
    return started;
}

CDownloadStart CTransferManager::RunDownloadRequest(const CRemoteFile& result, int32_t* transferId)
{
    // A reason left from an earlier request must not explain this one: a
    // request made while logged out fails with no text of its own.
    SetError(Estring());
    if (!session.IsLoggedIn())
        return DownloadFailed;
    if (result.ip.Length() > 0) {
        PingOptions ping;
        ping.timeLimitMs = settings.pingTimeLimitMs;
        ping.stop = &closing;
        if (PingTime(result.ip.Text(), ping) < 0) {
            SetError(closing ? "Transfers are shutting down" : "No response to PING");
            return DownloadFailed;
        }
    }
    // The session holds the request lock only while the answer is quick:
    // searches go on while a slow server asks the sharer.
    CDownloadAnswer answer;
    CSessionResult asked = session.RequestDownload(result.nick, result.fileName, result.utf8Name, answer, &closing);
    if (!asked) {
        SetError(asked.text);
        return DownloadFailed;
    }
    Estring ip = answer.ip;
    int64_t port = answer.port;

    if (port != 0) {
        auto* copy = new CRemoteFile(result);
        copy->ip = ip;
        copy->port = static_cast<int32_t>(port);
        // Set before the record is listed: other threads read it from then on.
        copy->direction = DirectionDownload;
        if (!transfers.AddTransfer(copy)) {
            delete copy;
            SetError("Error requesting download: the transfer list refused the record");
            return DownloadFailed;
        }
        if (transferId)
            *transferId = copy->transferId;
        if (!StartDirectDownload(copy, session.Nick())) {
            if (copy->abortRequested && !closing) {
                copy->state = TransferAborted;
                return DownloadKilled;
            }
            SetError(copy->errorText);
            copy->state = TransferFailed;
            return DownloadFailed;
        }
        return DownloadDirect;
    }

    if (session.Settings().firewalled) {
        SetError("Both clients are firewalled, transfer not possible");
        return DownloadFailed;
    }
    Diagnostic("Behind firewall, sending alternate download request");
    Estring path;
    Estring reason;
    if (!::LocalPath(result, settings.DownloadDirectory(), path, reason)) {
        SetError(reason);
        return DownloadFailed;
    }
    bool created = false;
    {
        StdFile file;
        if (!OpenDownloadFile(file, path, reason, &created)) {
            SetError(reason);
            return DownloadFailed;
        }
        if (file.Size() == 0)
            WriteDownloadAttributes(file, FromInt64(result.size), result);
    }
    // A push that never comes leaves no empty file behind.
    auto gaveUp = [&] {
        if (created)
            RemoveEmptyDownload(path);
        return DownloadFailed;
    };
    // Held through the push wait: the server's refusals (206, 620, 404)
    // are this request's answers.
    CQueryLock lock(session, "Get", {MsgDownloadRefused, MsgRemoteQueueLimit, MsgError}, result.nick);
    CSessionResult pushAsked = session.RequestPush(result.nick, result.fileName, result.utf8Name);
    if (!pushAsked) {
        SetError(pushAsked.text);
        return gaveUp();
    }
    auto* copy = new CRemoteFile(result);
    copy->ip = ip;
    copy->port = static_cast<int32_t>(port);
    copy->direction = DirectionDownload;
    copy->state = TransferPending;
    copy->createdFile = created;
    if (!transfers.AddTransfer(copy)) {
        delete copy;
        SetError("Error requesting download: the transfer list refused the record");
        return gaveUp();
    }
    if (transferId)
        *transferId = copy->transferId;
    CDownloadStart pushed = WaitForPush(copy);
    return pushed == DownloadFailed ? gaveUp() : pushed;
}

CDownloadStart CTransferManager::WaitForPush(CRemoteFile* record)
{
    Estring failure = "Timeout waiting for push connection";
    bool stopped = false;
    for (int turn = 0; turn < settings.pushWaitTurns && !stopped; ++turn) {
        // Each turn in short slices, so that Kill and Stop are seen at once.
        for (int waited = 0; waited < settings.pushTurnMilliseconds; waited += StopCheckMs) {
            int slice = settings.pushTurnMilliseconds - waited;
            if (record->pushEvent.Wait(slice < StopCheckMs ? slice : StopCheckMs) == 0) {
                Diagnostic("Push connection received");
                return DownloadPushed;
            }
            if (closing) {
                failure = "Download cancelled: transfers are shutting down";
                stopped = true;
                break;
            }
            if (record->abortRequested) {
                stopped = true;
                break;
            }
        }
        if (stopped)
            break;
        CNapsterMessage reply;
        int rc = session.WaitReply(reply, 0);
        if (rc == 0) {
            failure = CNapsterServer::DownloadRefusal(reply).text;
            break;
        }
        // Without the server the request cannot be sent again or refused:
        // the queue tries once more when the session is back.
        if (rc != SocketTimedOut) {
            failure = "Connection to the server lost while waiting for the push";
            break;
        }
    }
    // Under the list's mutex, where a push is matched: either the push took
    // the record, or it ends here and no push can match it any more.
    bool killed = false;
    {
        MutexSemLock hold(transfers.Mutex());
        if (record->pushEvent.Wait(0) == 0) {
            Diagnostic("Push connection received");
            return DownloadPushed;
        }
        killed = record->abortRequested && !closing;
        if (killed) {
            record->state = TransferAborted;
        } else {
            record->errorText = failure;
            record->state = TransferFailed;
        }
    }
    if (killed)
        return DownloadKilled;
    SetError(failure);
    return DownloadFailed;
}
