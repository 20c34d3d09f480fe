// The session's reader thread: replies to requests, the rest to the window.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "protocol/NapsterServer.h"

#include "foundation/Clock.h"
#include "net/NetTcpSocket.h"
#include "net/SocketErrorText.h"
#include "protocol/MediaType.h"
#include "protocol/NapsterMessageReceiver.h"
#include "protocol/TransferHooks.h"

namespace {

// Replies a waiting request takes from the queue.
bool IsReply(uint16_t type)
{
    switch (type) {
    case MsgLoginAck:
    case MsgRegisterAck:
    case MsgNickTaken:
    case MsgRegisterFailed:
    case MsgFound:
    case MsgSearchEnd:
    case MsgDownloadAck:
    case MsgDownloadRefused:
    case MsgUserFile:
    case MsgUserDone:
    case MsgMd5SearchMatch:
    case MsgMd5SearchEnd:
    case MsgWhoisAnswer:
    case MsgWhoWasAnswer:
    case MsgListChannels:
    case MsgChannel:
    case MsgRemoteQueueLimit:
    case MsgPong:
    case MsgBrowseDirectAccept:
    case MsgBrowseDirectError: return true;
    default: return false;
    }
}

// Replies that come one of many before a request's end; every other reply
// a request takes is its last.
bool OneOfMany(uint16_t type)
{
    switch (type) {
    case MsgFound:
    case MsgUserFile:
    case MsgUserOff:
    case MsgMd5SearchMatch:
    case MsgChannel: return true;
    default: return false;
    }
}

// Replies whose first field names the user the request is about.
bool NamesTheUser(uint16_t type)
{
    switch (type) {
    case MsgDownloadAck:
    case MsgDownloadRefused:
    case MsgUserOff:
    case MsgUserFile:
    case MsgUserDone:
    case MsgWhoisAnswer:
    case MsgWhoWasAnswer:
    case MsgRemoteQueueLimit:
    case MsgBrowseDirectAccept:
    case MsgBrowseDirectError: return true;
    default: return false;
    }
}

unsigned char FoldCase(char c)
{
    unsigned char u = static_cast<unsigned char>(c);
    return u >= 'A' && u <= 'Z' ? static_cast<unsigned char>(u - 'A' + 'a') : u;
}

// Whether the payload's first field, read as NextField reads it, is the
// text, ASCII case ignored. Asked for every result of a browse, so it
// compares in place.
bool FirstFieldIs(const Estring& payload, const Estring& text)
{
    const char* want = text.Text();
    bool quoted = false;
    for (const char* p = payload.Text(); *p != '\0'; ++p) {
        if (*p == ' ' && !quoted)
            break;
        if (*p == '"') {
            quoted = !quoted;
            continue;
        }
        if (*want == '\0' || FoldCase(*p) != FoldCase(*want))
            return false;
        ++want;
    }
    return *want == '\0';
}

// The server's notice that it ended our session on purpose.
bool IsKillNotice(const CNapsterMessage& message)
{
    return message.type == MsgError && message.payload.FindText("You were killed") == 0;
}

// Messages handed to the window at most in one call.
constexpr size_t MaxRun = 512;
// Replies queued at most before the waiting request is woken.
constexpr int MaxQuietReplies = 256;

// What the reader does not answer or keep itself goes to the window.
bool IsForTheWindow(uint16_t type)
{
    switch (type) {
    case MsgStats:
    case MsgLoginError:
    case MsgError:
    case MsgAltDownloadAck:
    case MsgUploadRequest:
    case MsgBrowseDirect:
    case MsgPing:
    case MsgConnectionLost: return false;
    default: return true;
    }
}

}  // namespace

// The reader holds its own reference: the copy keeps it alive for the thread.
void CNapsterServer::ReaderLoop(std::shared_ptr<Reader> self)  // NOLINT(performance-unnecessary-value-param)
{
    CNapsterMessage message;
    int rc;
    for (;;) {
        // Before the reader would wait for more bytes, the window hears what
        // came so far.
        if (!self->run.empty() && (self->run.size() >= MaxRun || !self->frames.HasFrame()))
            HandOverRun(*self);
        if (self->unwoken > 0 && (self->unwoken >= MaxQuietReplies || !self->frames.HasFrame())) {
            self->unwoken = 0;
            queue.Wake();
        }
        rc = connection.ReceiveMessage(self->frames, message);
        if (self->stopping) {
            // A frame may still have been waiting in the buffer: the reader
            // ends all the same, and a waiting request must see a failure.
            if (rc == 0)
                rc = SocketConnectionClosed;
            break;
        }
        if (rc == SocketTimedOut)
            continue;
        if (rc != 0)
            break;
        Dispatch(*self, message);
    }
    if (!self->stopping)
        HandOverRun(*self);
    self->run.clear();
    // A waiting request sees the result at once, before the window hears.
    self->result = rc;
    self->running = false;
    queue.Wake();
    if (rc != 0 && !self->stopping)
        ConnectionLost(*self, rc);
}

bool CNapsterServer::OfferToRequest(const CNapsterMessage& message, bool quietly)
{
    // Under the state guard, so that the request cannot end and another
    // begin between the test and the append.
    std::lock_guard<std::mutex> hold(stateGuard);
    if (OfferToDetached(message))
        return true;
    bool takes = requestActive;
    if (takes && !waitingRequest.any) {
        takes = !requestDone && waitingRequest.Takes(message.type);
        if (takes && waitingRequest.subject.Length() > 0 && NamesTheUser(message.type))
            takes = FirstFieldIs(message.payload, waitingRequest.subject);
        // A request fails with a 404 in place of its answer, never in the
        // middle of it: a 404 among a list's replies is a notice (a new
        // channel's operator notice while a browse comes in).
        if (takes && message.type == MsgError && requestAnswered)
            takes = false;
        // A whois's 605 comes with a 404 behind it: that one is a notice.
        if (takes && !OneOfMany(message.type))
            requestDone = true;
    } else if (takes) {
        takes = IsReply(message.type) || message.type == MsgLoginError || message.type == MsgError;
    }
    if (takes && !requestAnswered) {
        requestAnswered = true;
        answerMilliseconds = MilliSeconds() - requestBeganAt;
    }
    if (takes && quietly)
        queue.AppendQuietly(message);
    else if (takes)
        queue.Append(message);
    else if (IsReply(message.type) || message.type == MsgError || message.type == MsgLoginError)
        strayReplyAt = MilliSeconds();
    return takes;
}

void CNapsterServer::NoteEndReason(Reader& self, const CNapsterMessage& message)
{
    if (message.type == MsgGhost)
        self.ghost = true;
    else if (IsKillNotice(message))
        self.killText = message.payload;
}

void CNapsterServer::ConnectionLost(Reader& self, int error)
{
    {
        std::lock_guard<std::mutex> hold(stateGuard);
        if (reader.get() != &self || !connected)
            return;
        // Before the login succeeded the login itself reports the failure
        // (a refused login is followed by the server closing at once): the
        // user gets that one message, not a second about the connection.
        if (!loggedIn) {
            lastReaderResult = error;
            connected = false;
            return;
        }
    }
    Estring reason = SocketErrorText(error);
    if (self.ghost) {
        reason = "Someone else has logged in with your nick, so the server disconnected you.";
        if (self.killText.Length() > 0)
            reason += "\n(" + self.killText + ")";
    } else if (self.killText.Length() > 0) {
        reason = "The server disconnected you: " + self.killText;
    }
    HandOver(CNapsterMessage(MsgConnectionLost, reason));
    std::lock_guard<std::mutex> hold(stateGuard);
    // The window may have disconnected and a new connection begun meanwhile.
    if (reader.get() == &self) {
        lastReaderResult = error;
        loggedIn = false;
        connected = false;
    }
    mediaVerdict.notify_all();
}

void CNapsterServer::HandOverRun(Reader& self)
{
    if (self.run.empty())
        return;
    if (!self.stopping) {
        if (CNapsterMessageReceiver* target = receiver.load())
            target->NapsterMessages(self.run.data(), static_cast<int>(self.run.size()));
    }
    self.run.clear();
}

void CNapsterServer::Dispatch(Reader& self, CNapsterMessage& message)
{
    uint16_t type = message.type;
    NoteEndReason(self, message);
    if (type == MsgUserOff) {
        // A browse of a user who is not online gets this before its end; the
        // friends list still hears it.
        OfferToRequest(message);
    }
    if (!IsReply(type) && IsForTheWindow(type)) {
        if (!self.stopping)
            self.run.push_back(message);
        return;
    }
    // Everything else keeps its place after the messages before it; the
    // window may have disconnected meanwhile, and then nothing more counts.
    if (!self.run.empty()) {
        HandOverRun(self);
        if (self.stopping)
            return;
    }
    if (type == MsgPong) {
        // The answer to a user's ping we sent; other pongs are replies.
        Estring rest = message.payload;
        Estring user = NextField(rest);
        int64_t ms = pings.Answer(user, CPingTable::Clock::now());
        if (ms >= 0) {
            HandOver(CNapsterMessage(MsgPong, user + " " + Estring::FromInt64(ms)));
            return;
        }
    }
    if (IsReply(type)) {
        // A reply the waiting request does not take trails an earlier one:
        // it answers nothing now. Dropped, so that a server flooding replies
        // cannot fill memory either. Taken ones wake the request in runs.
        if (OfferToRequest(message, true))
            ++self.unwoken;
        return;
    }
    switch (type) {
    case MsgStats: {
        {
            std::lock_guard<std::mutex> hold(stateGuard);
            statistics = message.payload;
        }
        NoteMediaStats();
        if (!self.stopping)
            HandOver(message);
        return;
    }
    case MsgError:
        // A refused media file answers no request, not even a search that
        // waits for its first reply.
        if (IsMediaRefusal(message.payload)) {
            NoteMediaRefused();
            return;
        }
        [[fallthrough]];
    case MsgLoginError:
        // What no request takes is a notice for the server-messages log; a
        // kill is never the answer to a request.
        if ((IsKillNotice(message) || !OfferToRequest(message)) && !self.stopping)
            HandOver(message);
        return;
    case MsgAltDownloadAck:
        if (CTransferHooks* hooks = transferHooks.load())
            hooks->OnPushRequest(*this, message);
        return;
    case MsgUploadRequest: AnswerUploadRequest(message); return;
    case MsgBrowseDirect:
        if (CTransferHooks* hooks = transferHooks.load())
            hooks->OnBrowseRequest(*this, message);
        return;
    case MsgPing: Send(CNapsterMessage(MsgPong, message.payload)); return;
    default:
        // Our own notice of a lost connection; a server cannot fake it.
        return;
    }
}

void CNapsterServer::AnswerUploadRequest(const CNapsterMessage& message)
{
    if (CTransferHooks* hooks = transferHooks.load()) {
        hooks->OnUploadRequest(*this, message);
        return;
    }
    // No upload server in this program: refuse as a full queue does.
    Estring rest = message.payload;
    Estring requester = NextField(rest);
    Estring fileName = NextField(rest);
    Send(CNapsterMessage(MsgQueueLimit, requester + " \"" + fileName + "\" 0"));
}
