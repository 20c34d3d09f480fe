#include "protocol/NapsterServer.h"

#include "net/NetTcpSocket.h"
#include "net/SocketErrorText.h"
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
        return true;
    default:
        return false;
    }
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
    case MsgPing:
    case MsgConnectionLost:
        return false;
    default:
        return true;
    }
}

} // namespace

void CNapsterServer::ReaderLoop(std::shared_ptr<Reader> self)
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

void CNapsterServer::ConnectionLost(Reader& self, int error)
{
    {
        std::lock_guard<std::mutex> hold(stateGuard);
        if (reader.get() != &self || !connected)
            return;
    }
    HandOver(CNapsterMessage(MsgConnectionLost, SocketErrorText(error)));
    std::lock_guard<std::mutex> hold(stateGuard);
    // The window may have disconnected and a new connection begun meanwhile.
    if (reader.get() == &self) {
        lastReaderResult = error;
        loggedIn = false;
        connected = false;
    }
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
        // Outside a request nobody will take it: the next CQueryLock would
        // discard it anyway, and a server flooding replies cannot fill memory.
        if (queryMutex.IsHeld()) {
            queue.AppendQuietly(std::move(message));
            ++self.unwoken;
        }
        return;
    }
    switch (type) {
    case MsgStats: {
        std::lock_guard<std::mutex> hold(stateGuard);
        statistics = message.payload;
        return;
    }
    case MsgLoginError:
    case MsgError:
        if (queryMutex.IsHeld())
            queue.Append(message);
        else if (!self.stopping)
            HandOver(message);
        return;
    case MsgAltDownloadAck:
        if (CTransferHooks* hooks = transferHooks.load())
            hooks->OnPushRequest(*this, message);
        return;
    case MsgUploadRequest:
        AnswerUploadRequest(message);
        return;
    case MsgPing:
        Send(CNapsterMessage(MsgPong, message.payload));
        return;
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
