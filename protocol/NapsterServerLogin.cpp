// The session: login and registration.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "protocol/NapsterServer.h"

#include "net/SocketErrorText.h"
#include "protocol/QueryLock.h"

namespace {

// Logs the session in over an existing connection, either with a known nick or by registering a
// new one and then logging in with it. Each step sends one space-separated request and waits for a
// single reply, which the reader thread puts on the queue. The query lock has to exist before the
// send, because the reader drops a login ack that no request is waiting for. Success sets nick and
// loggedIn together under stateGuard.
Estring Quoted(const char* text) { return Estring("\"") + text + "\""; }

// A login error, or a 404 in its place: the server will not have us now.
SessionFailure LoginRefusal(const Estring& text)
{
    SessionFailure failure = ServerTextFailure(text);
    return failure == SessionFailure::TooFast ? failure : SessionFailure::Refused;
}

}  // namespace

CSessionResult CNapsterServer::LoginAnswer(const CNapsterMessage& reply, const Estring& loginNick)
{
    if (reply.type == MsgLoginError || reply.type == MsgError) {
        Disconnect();
        return Failed(LoginRefusal(reply.payload), "Error logging in: " + reply.payload);
    }
    if (reply.type == MsgLoginAck) {
        std::lock_guard<std::mutex> hold(stateGuard);
        nick = loginNick;
        loggedIn = true;
        ++loginNumber;
        mediaStance = MediaStance::Unknown;
        return {};
    }
    return Failed(SessionFailure::BadAnswer,
        "Unexpected response to login " + Estring::FromInt(reply.type) + ": " + reply.payload);
}

CSessionResult CNapsterServer::Login(const Estring& loginNick, const Estring& password)
{
    if (!connected)
        return CSessionResult(SessionFailure::NotConnected, Estring());

    int port = settings.firewalled ? 0 : settings.listenPort.Get();
    CNapsterMessage login(MsgLogin, loginNick + " " + password + " " + Estring::FromInt(port) + " "
                                        + Quoted(ClientIdentification) + " " + Estring::FromInt(linkSpeed.load()));
    // Some servers refuse a login with a 404 rather than a login error.
    CQueryLock lock(*this, "Login", {MsgLoginError, MsgLoginAck, MsgError});
    int rc = Send(login);
    if (rc != 0)
        return Failed(SessionFailure::SendFailed, "Error sending login: " + SocketErrorText(rc));
    CNapsterMessage reply;
    rc = WaitReply(reply, settings.replySeconds);
    if (rc != 0)
        return WaitFailed(rc, "Error waiting for login response: ");
    CSessionResult answer = LoginAnswer(reply, loginNick);
    if (answer.failure == SessionFailure::BadAnswer)
        Disconnect();
    return answer;
}

CSessionResult CNapsterServer::Register(const Estring& newNick, const Estring& password)
{
    CQueryLock lock(*this, "Create Account",
        {MsgRegisterAck, MsgNickTaken, MsgRegisterFailed, MsgLoginError, MsgLoginAck});
    int rc = Send(CNapsterMessage(MsgRegisterNick, newNick));
    if (rc != 0)
        return Failed(SessionFailure::SendFailed, "Error sending register request: " + SocketErrorText(rc));
    CNapsterMessage reply;
    rc = WaitReply(reply, settings.replySeconds);
    if (rc != 0)
        return WaitFailed(rc, "Error waiting for register response: ");
    if (reply.type == MsgNickTaken) {
        Disconnect();
        return Failed(SessionFailure::Refused, "Nick already registered");
    }
    if (reply.type == MsgRegisterFailed) {
        Disconnect();
        return Failed(SessionFailure::Refused, "Invalid Nick");
    }
    if (reply.type != MsgRegisterAck)
        return Failed(SessionFailure::BadAnswer,
            "Unexpected response to register request " + Estring::FromInt(reply.type) + ": " + reply.payload);

    // Whatever else trails the 8 is not the login's answer.
    ExpectReplies({MsgLoginError, MsgLoginAck, MsgError});
    // The alternate login always names the listen port, firewalled or not.
    CNapsterMessage login(MsgAlternateLogin, newNick + " " + password + " " + Estring::FromInt(settings.listenPort)
                                                 + " " + Quoted(ClientIdentification) + " "
                                                 + Estring::FromInt(linkSpeed.load()) + " " + settings.email);
    rc = Send(login);
    if (rc != 0)
        return Failed(SessionFailure::SendFailed, "Error sending login request: " + SocketErrorText(rc));
    rc = WaitReply(reply, settings.replySeconds);
    if (rc != 0)
        return WaitFailed(rc, "Error waiting for login response: ");
    return LoginAnswer(reply, newNick);
}
