// The session: download and push requests, and the answers that come late.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "protocol/NapsterServer.h"

#include <algorithm>
#include <chrono>

#include "foundation/Clock.h"
#include "net/SocketErrorText.h"
#include "protocol/QueryLock.h"

namespace {

// The file a 204, 206 or 620 names: the field after the address and port
// of a 204, the one after the nick of the others.
Estring AnsweredFile(const CNapsterMessage& reply)
{
    Estring rest = reply.payload;
    NextField(rest);
    if (reply.type == MsgDownloadAck) {
        NextField(rest);
        NextField(rest);
    }
    return NextField(rest);
}

Estring RequestPayload(const Estring& user, const Estring& fileName) { return user + " \"" + fileName + "\""; }

}  // namespace

CSessionResult CNapsterServer::DownloadRefusal(const CNapsterMessage& reply)
{
    switch (reply.type) {
    case MsgDownloadRefused: return CSessionResult(SessionFailure::Refused, "File unavailable");
    case MsgError:
        return CSessionResult(ServerTextFailure(reply.payload), "Error requesting download: " + reply.payload);
    case MsgRemoteQueueLimit: return CSessionResult(SessionFailure::QueueFull, "No more downloads allowed");
    default:
        return CSessionResult(SessionFailure::BadAnswer,
            "Unexpected response to download request " + FromInt(reply.type) + ": " + reply.payload);
    }
}

CSessionResult CNapsterServer::DownloadReply(const CNapsterMessage& reply, CDownloadAnswer& answer)
{
    if (reply.type != MsgDownloadAck) {
        answer.refused = true;
        answer.reply = reply;
        CSessionResult refused = DownloadRefusal(reply);
        return Failed(refused.failure, refused.text);
    }
    Estring rest = reply.payload;
    NextField(rest);
    int64_t port = 0;
    // A number that does not fit would wrap to some other peer.
    if (!NextAddressField(rest, &answer.ip) || !NextNumberField(rest, 0, UINT16_MAX, &port))
        return Failed(SessionFailure::BadAnswer, "Invalid address in download response: " + reply.payload);
    answer.port = static_cast<int>(port);
    return {};
}

CSessionResult CNapsterServer::RequestDownload(const Estring& user, const Estring& fileName, bool utf8,
    CDownloadAnswer& answer, const std::atomic<bool>* stop)
{
    if (!loggedIn)
        return CSessionResult(SessionFailure::NotConnected, Estring());
    auto waiter = std::make_shared<DetachedRequest>();
    waiter->nick = user;
    waiter->fileName = fileName;
    const uint32_t began = MilliSeconds();
    {
        CQueryLock lock(*this, "Get", {MsgDownloadAck, MsgDownloadRefused, MsgRemoteQueueLimit, MsgError}, user);
        // The server looks the name up by the bytes it was announced with.
        CNapsterMessage request(MsgDownloadReq, RequestPayload(user, fileName));
        request.utf8 = utf8;
        int rc = Send(request);
        if (rc != 0)
            return Failed(SessionFailure::SendFailed, "Error sending download request: " + SocketErrorText(rc));
        CNapsterMessage reply;
        int holdMs = std::max(0, std::min(settings.downloadHoldMilliseconds, settings.downloadAnswerSeconds * 1000));
        rc = WaitReplyMilliseconds(reply, holdMs);
        if (rc == 0)
            return DownloadReply(reply, answer);
        if (rc != SocketTimedOut)
            return WaitFailed(rc, "Error waiting for download response: ");
        // Servers answer at once unless they ask the sharer first, and a
        // sharer may never answer: the rest of the wait leaves the lock to
        // other requests, and the answer, named by nick and file, comes
        // here. One that came just before is in the queue still.
        {
            std::lock_guard<std::mutex> hold(stateGuard);
            detached.push_back(waiter);
        }
        if (queue.TakeFirst(reply)) {
            ForgetDetached(waiter);
            return DownloadReply(reply, answer);
        }
    }
    struct Forget {
        CNapsterServer& session;
        const std::shared_ptr<DetachedRequest>& waiter;
        ~Forget() { session.ForgetDetached(waiter); }
    } forget{*this, waiter};
    const uint32_t limit = static_cast<uint32_t>(std::max(settings.downloadAnswerSeconds, 0)) * 1000u;
    const auto slice = std::chrono::milliseconds(std::max(settings.pollMilliseconds, 1));
    for (;;) {
        {
            // Never held while the state guard is taken: the reader takes
            // the two the other way round.
            std::unique_lock<std::mutex> hold(waiter->guard);
            if (waiter->arrived.wait_for(hold, slice, [&] { return waiter->answered; })) {
                CNapsterMessage reply = waiter->answer;
                hold.unlock();
                return DownloadReply(reply, answer);
            }
        }
        if (stop && stop->load())
            return Failed(SessionFailure::Cancelled, "Transfers are shutting down");
        int lost = 0;
        {
            std::lock_guard<std::mutex> state(stateGuard);
            if (!reader || !reader->running) {
                lost = reader ? reader->result.load() : lastReaderResult;
                if (lost == 0)
                    lost = SocketConnectionClosed;
            }
        }
        if (lost != 0)
            return WaitFailed(lost, "Error waiting for download response: ");
        if (MilliSeconds() - began >= limit)
            return WaitFailed(SocketTimedOut, "Error waiting for download response: ");
    }
}

CSessionResult CNapsterServer::RequestPush(const Estring& user, const Estring& fileName, bool utf8)
{
    CNapsterMessage request(MsgAltDownloadReq, RequestPayload(user, fileName));
    request.utf8 = utf8;
    int rc = Send(request);
    if (rc != 0)
        return Failed(SessionFailure::SendFailed, "Error sending download request: " + SocketErrorText(rc));
    return {};
}

bool CNapsterServer::OfferToDetached(const CNapsterMessage& message)
{
    if (detached.empty()
        || (message.type != MsgDownloadAck && message.type != MsgDownloadRefused
            && message.type != MsgRemoteQueueLimit))
        return false;
    Estring rest = message.payload;
    Estring user = NextField(rest);
    Estring file = AnsweredFile(message);
    // The oldest request for this nick and file: servers answer in order.
    for (auto it = detached.begin(); it != detached.end(); ++it) {
        DetachedRequest& waiter = **it;
        if (CompareNoCase(waiter.nick, user) != 0)
            continue;
        if (file.Length() > 0 && CompareNoCase(waiter.fileName, file) != 0)
            continue;
        {
            std::lock_guard<std::mutex> hold(waiter.guard);
            waiter.answer = message;
            waiter.answered = true;
        }
        waiter.arrived.notify_all();
        detached.erase(it);
        return true;
    }
    return false;
}

void CNapsterServer::ForgetDetached(const std::shared_ptr<DetachedRequest>& waiter)
{
    std::lock_guard<std::mutex> hold(stateGuard);
    std::erase(detached, waiter);
}
