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

}  // namespace

bool CNapsterServer::Login(const Estring& loginNick, const Estring& password)
{
    if (!connected)
        return false;

    int port = settings.firewalled ? 0 : settings.listenPort.Get();
    // With nick bob, password pw, port 6699 and link speed 4 the payload reads: bob pw 6699
    // "identification" 4; a firewalled client sends 0 as the port. Only the identification is
    // quoted, so nick and password must not contain spaces. ChangeLinkSpeed stores its value even
    // while logged out, and that value is picked up here.
    CNapsterMessage login(MsgLogin, loginNick + " " + password + " " + Estring::FromInt(port) + " "
                                        + Quoted(ClientIdentification) + " " + Estring::FromInt(linkSpeed.load()));
    CQueryLock lock(*this, "Login", {MsgLoginError, MsgLoginAck});
    int rc = Send(login);
    if (rc != 0) {
        SetError("Error sending login: " + SocketErrorText(rc));
        return false;
    }
    CNapsterMessage reply;
    rc = WaitReply(reply, settings.replySeconds);
    if (rc != 0) {
        // If the connection breaks before the login succeeds, ConnectionLost tells the window
        // nothing, so this text is the user's only report of it.
        SetError("Error waiting for login response: " + SocketErrorText(rc));
        return false;
    }
    if (reply.type == MsgLoginError) {
        SetError("Error logging in: " + reply.payload);
        Disconnect();
        return false;
    }
    if (reply.type == MsgLoginAck) {
        // ConnectionLost reads loggedIn under the same guard to decide whether the login or the
        // window reports a lost connection.
        std::lock_guard<std::mutex> hold(stateGuard);
        nick = loginNick;
        loggedIn = true;
        return true;
    }
    SetError("Unexpected response to login " + Estring::FromInt(reply.type) + ": " + reply.payload);
    Disconnect();
    return false;
}

bool CNapsterServer::Register(const Estring& newNick, const Estring& password)
{
    // One lock spans both exchanges. The login replies are listed from the start so that one
    // arriving in answer to the registration ends in the unexpected branch below; otherwise an ack
    // would be dropped and the wait would run into its timeout.
    CQueryLock lock(*this, "Create Account",
        {MsgRegisterAck, MsgNickTaken, MsgRegisterFailed, MsgLoginError, MsgLoginAck});
    int rc = Send(CNapsterMessage(MsgRegisterNick, newNick));
    if (rc != 0) {
        SetError("Error sending register request: " + SocketErrorText(rc));
        return false;
    }
    CNapsterMessage reply;
    rc = WaitReply(reply, settings.replySeconds);
    if (rc != 0) {
        SetError("Error waiting for register response: " + SocketErrorText(rc));
        return false;
    }
    if (reply.type == MsgNickTaken) {
        Disconnect();
        SetError("Nick already registered");
        return false;
    }
    if (reply.type == MsgRegisterFailed) {
        Disconnect();
        SetError("Invalid Nick");
        return false;
    }
    if (reply.type != MsgRegisterAck) {
        SetError("Unexpected response to register request " + Estring::FromInt(reply.type) + ": " + reply.payload);
        return false;
    }

    // Whatever else trails the 8 is not the login's answer.
    ExpectReplies({MsgLoginError, MsgLoginAck});
    // The alternate login always names the listen port, firewalled or not.
    CNapsterMessage login(MsgAlternateLogin, newNick + " " + password + " " + Estring::FromInt(settings.listenPort)
                                                 + " " + Quoted(ClientIdentification) + " "
                                                 + Estring::FromInt(linkSpeed.load()) + " " + settings.email);
    // Taking the register ack made the reader mark the request as done, after which it takes no
    // more replies for it. The new expected types therefore have to be set before this send.
    rc = Send(login);
    if (rc != 0) {
        SetError("Error sending login request: " + SocketErrorText(rc));
        return false;
    }
    rc = WaitReply(reply, settings.replySeconds);
    if (rc != 0) {
        SetError("Error waiting for login response: " + SocketErrorText(rc));
        return false;
    }
    if (reply.type == MsgLoginError) {
        Disconnect();
        SetError("Error logging in: " + reply.payload);
        return false;
    }
    if (reply.type == MsgLoginAck) {
        std::lock_guard<std::mutex> hold(stateGuard);
        nick = newNick;
        loggedIn = true;
        return true;
    }
    SetError("Unexpected response to login " + Estring::FromInt(reply.type) + ": " + reply.payload);
    return false;
}
