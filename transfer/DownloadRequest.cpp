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
#include "transfer/DownloadRefusal.h"
#include "transfer/LocalPath.h"
#include "transfer/TransferManager.h"

namespace {

// The failure of a download request the session reports (a refusal by a
// reply is told by the reply itself).
TransferFailure RequestFailure(SessionFailure failure)
{
    switch (failure) {
    case SessionFailure::None: return TransferFailure::None;
    case SessionFailure::NotConnected: return TransferFailure::NotLoggedIn;
    case SessionFailure::TimedOut: return TransferFailure::ServerTimedOut;
    case SessionFailure::Cancelled: return TransferFailure::ShuttingDown;
    case SessionFailure::BadAnswer: return TransferFailure::ServerUnexpected;
    case SessionFailure::Refused: return TransferFailure::FileUnavailable;
    case SessionFailure::QueueFull: return TransferFailure::RemoteQueueFull;
    case SessionFailure::TooFast:
    case SessionFailure::NotOnline:
    case SessionFailure::ServerError: return TransferFailure::ServerError;
    default: return TransferFailure::ServerLost;
    }
}

void Diagnostic(const char* line)
{
    std::printf("%s\n", line);
    std::fflush(stdout);
}

}  // namespace

CDownloadResult CTransferManager::RequestDownload(const CRemoteFile& result)
{
    {
        std::lock_guard<std::mutex> hold(requestGuard);
        if (closing) {
            CDownloadResult refused;
            return Failed(refused, TransferFailure::ShuttingDown, "Transfers are shutting down");
        }
        ++requestsRunning;
    }
    CDownloadResult started = RunDownloadRequest(result);
    std::lock_guard<std::mutex> hold(requestGuard);
    --requestsRunning;
    requestsEnded.notify_all();
    return started;
}

CDownloadResult CTransferManager::Failed(CDownloadResult& result, TransferFailure failure, const Estring& text)
{
    result.start = DownloadFailed;
    result.failure = failure;
    result.text = text;
    SetError(text);
    return result;
}

CDownloadResult CTransferManager::RunDownloadRequest(const CRemoteFile& result)
{
    CDownloadResult outcome;
    // A reason left from an earlier request must not explain this one: a
    // request made while logged out fails with no text of its own.
    SetError(Estring());
    if (!session.IsLoggedIn())
        return Failed(outcome, TransferFailure::NotLoggedIn, Estring());
    if (result.ip.Length() > 0) {
        PingOptions ping;
        ping.timeLimitMs = settings.pingTimeLimitMs;
        ping.stop = &closing;
        if (PingTime(result.ip.Text(), ping) < 0)
            return closing ? Failed(outcome, TransferFailure::ShuttingDown, "Transfers are shutting down")
                           : Failed(outcome, TransferFailure::NoPing, "No response to PING");
    }
    // The session holds the request lock only while the answer is quick:
    // searches go on while a slow server asks the sharer.
    CDownloadAnswer answer;
    CSessionResult asked = session.RequestDownload(result.nick, result.fileName, result.utf8Name, answer, &closing);
    if (!asked) {
        if (answer.refused) {
            CTransferError refusal = DownloadRefusal(answer.reply);
            return Failed(outcome, refusal.failure, refusal.text);
        }
        return Failed(outcome, RequestFailure(asked.failure), asked.text);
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
            return Failed(outcome, TransferFailure::ServerUnexpected,
                "Error requesting download: the transfer list refused the record");
        }
        outcome.transferId = copy->transferId;
        if (!StartDirectDownload(copy, session.Nick())) {
            if (copy->abortRequested && !closing) {
                copy->state = TransferAborted;
                outcome.start = DownloadKilled;
                outcome.failure = TransferFailure::Cancelled;
                return outcome;
            }
            Failed(outcome, FailureOf(*copy), copy->errorText);
            copy->state = TransferFailed;
            return outcome;
        }
        outcome.start = DownloadDirect;
        return outcome;
    }

    if (session.Settings().firewalled)
        return Failed(outcome, TransferFailure::BothFirewalled, "Both clients are firewalled, transfer not possible");
    Diagnostic("Behind firewall, sending alternate download request");
    Estring path;
    Estring reason;
    if (!::LocalPath(result, settings.DownloadDirectory(), path, reason))
        return Failed(outcome, TransferFailure::BadName, reason);
    path = DownloadTarget(path);
    bool created = false;
    {
        StdFile file;
        if (!OpenDownloadFile(file, path, reason, &created))
            return Failed(outcome, TransferFailure::LocalOpen, reason);
        if (file.Size() == 0)
            WriteDownloadAttributes(file, FromInt64(result.size), result);
    }
    // A push that never comes leaves no empty file behind.
    auto gaveUp = [&] {
        if (created)
            RemoveEmptyDownload(path);
        return outcome;
    };
    // Held through the push wait: the server's refusals (206, 620, 404)
    // are this request's answers.
    CQueryLock lock(session, "Get", {MsgDownloadRefused, MsgRemoteQueueLimit, MsgError}, result.nick);
    CSessionResult pushAsked = session.RequestPush(result.nick, result.fileName, result.utf8Name);
    if (!pushAsked) {
        Failed(outcome, TransferFailure::ServerLost, pushAsked.text);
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
        Failed(outcome, TransferFailure::ServerUnexpected,
            "Error requesting download: the transfer list refused the record");
        return gaveUp();
    }
    outcome.transferId = copy->transferId;
    WaitForPush(copy, outcome);
    return outcome.start == DownloadFailed ? gaveUp() : outcome;
}

void CTransferManager::WaitForPush(CRemoteFile* record, CDownloadResult& outcome)
{
    CTransferError failure{TransferFailure::PushNeverCame, "Timeout waiting for push connection"};
    bool stopped = false;
    for (int turn = 0; turn < settings.pushWaitTurns && !stopped; ++turn) {
        // Each turn in short slices, so that Kill and Stop are seen at once.
        for (int waited = 0; waited < settings.pushTurnMilliseconds; waited += StopCheckMs) {
            int slice = settings.pushTurnMilliseconds - waited;
            if (record->pushEvent.Wait(slice < StopCheckMs ? slice : StopCheckMs) == 0) {
                Diagnostic("Push connection received");
                outcome.start = DownloadPushed;
                return;
            }
            if (closing) {
                failure = {TransferFailure::ShuttingDown, "Download cancelled: transfers are shutting down"};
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
            failure = DownloadRefusal(reply);
            break;
        }
        // Without the server the request cannot be sent again or refused:
        // the queue tries once more when the session is back.
        if (rc != SocketTimedOut) {
            failure = {TransferFailure::ServerLost, "Connection to the server lost while waiting for the push"};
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
            outcome.start = DownloadPushed;
            return;
        }
        killed = record->abortRequested && !closing;
        if (killed) {
            SetFailure(*record, TransferFailure::Cancelled, Estring());
            record->state = TransferAborted;
        } else {
            SetFailure(*record, failure.failure, failure.text);
            record->state = TransferFailed;
        }
    }
    if (killed) {
        outcome.start = DownloadKilled;
        outcome.failure = TransferFailure::Cancelled;
        return;
    }
    Failed(outcome, failure.failure, failure.text);
}
