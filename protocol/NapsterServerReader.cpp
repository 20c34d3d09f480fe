#include "protocol/NapsterServer.h"

#include "net/NetTcpSocket.h"
#include "net/SocketErrorText.h"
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

} // namespace

void CNapsterServer::ReaderLoop(std::shared_ptr<Reader> self)
{
    CNapsterMessage message;
    int rc;
    for (;;) {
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

void CNapsterServer::Dispatch(Reader& self, const CNapsterMessage& message)
{
    uint16_t type = message.type;
    if (type == MsgPong && !self.stopping) {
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
        if (queryMutex.IsHeld())
            queue.Append(message);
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
    case MsgConnectionLost:
        // Our own notice of a lost connection; a server cannot fake it.
        return;
    default:
        if (!self.stopping)
            HandOver(message);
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
