// The session: whois, messages, watched users and channels.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "protocol/NapsterServer.h"

#include "net/SocketErrorText.h"
#include "protocol/QueryLock.h"

// Sends the session's requests about users and channels. OneWay carries them all, and its true
// means only that the message was sent, not that the server accepted it; a refusal arrives later
// through the reader thread. Whois and ListChannels also need an answer, so they take the query
// lock before sending and then wait on the queue.
bool CNapsterServer::OneWay(uint16_t type, const Estring& payload, const char* failureText)
{
    int rc = Send(CNapsterMessage(type, payload));
    if (rc != 0) {
        SetError(failureText + SocketErrorText(rc));
        return false;
    }
    return true;
}

CSessionResult CNapsterServer::Whois(const Estring& user, CWhoisInfo& info)
{
    if (!loggedIn)
        return Failed(SessionFailure::NotConnected, "Not logged in");
    CQueryLock lock(*this, "Whois " + user, {MsgWhoisAnswer, MsgWhoWasAnswer, MsgError}, user);
    int sent = Send(CNapsterMessage(MsgWhois, user));
    if (sent != 0)
        return Failed(SessionFailure::SendFailed, "Error sending whois request: " + SocketErrorText(sent));
    CNapsterMessage reply;
    int rc = WaitReply(reply, settings.replySeconds);
    if (rc != 0)
        return WaitFailed(rc, "Error waiting for whois response: ");
    switch (reply.type) {
    case MsgWhoisAnswer: info.FillFromWhois(reply.payload); return {};
    case MsgWhoWasAnswer: info.FillFromWhoWas(reply.payload); return {};
    case MsgError: return Failed(ServerTextFailure(reply.payload), reply.payload);
    default: return {};
    }
}

bool CNapsterServer::SendPrivateMessage(const Estring& user, const Estring& text)
{
    return OneWay(MsgPrivMessage, user + " " + text, "Error sending message: ");
}

bool CNapsterServer::WatchUser(const Estring& user)
{
    if (!loggedIn)
        return false;
    return OneWay(MsgAddUserWatch, user, "Error sending user watch: ");
}

bool CNapsterServer::UnwatchUser(const Estring& user)
{
    return OneWay(MsgRemoveUserWatch, user, "Error sending remove user watch: ");
}

CSessionResult CNapsterServer::ListChannels()
{
    if (!loggedIn)
        return CSessionResult(SessionFailure::NotConnected, Estring());
    CQueryLock lock(*this, "List Channels", {MsgChannel, MsgListChannels});
    int sent = Send(CNapsterMessage(MsgListChannels, Estring()));
    if (sent != 0)
        return Failed(SessionFailure::SendFailed, "Error sending channel list request: " + SocketErrorText(sent));
    channels.Clear();
    CNapsterMessage reply;
    for (;;) {
        int rc = WaitReply(reply, settings.replySeconds);
        if (rc != 0)
            return WaitFailed(rc, "Error waiting for channel list response: ");
        if (reply.type == MsgChannel) {
            auto* entry = new ChannelEntry(ParseChannelEntry(reply.payload));
            if (channels.Insert(entry) != 0)
                delete entry;
            continue;
        }
        if (reply.type == MsgListChannels)
            return {};
        return Failed(SessionFailure::BadAnswer,
            "Unexpected response to channel list " + Estring::FromInt(reply.type) + ": " + reply.payload);
    }
}

bool CNapsterServer::SendPublicMessage(const Estring& channel, const Estring& text, bool emote)
{
    // An emote quotes its text and a plain message does not: #main "waves" against #main waves.
    if (emote)
        return OneWay(MsgPublicEmote, channel + " \"" + text + "\"", "Error sending message: ");
    return OneWay(MsgSendPublicMessage, channel + " " + text, "Error sending message: ");
}

bool CNapsterServer::JoinChannel(const Estring& channel)
{
    return OneWay(MsgJoinChannel, channel, "Error joining channel: ");
}

bool CNapsterServer::LeaveChannel(const Estring& channel)
{
    return OneWay(MsgLeaveChannel, channel, "Error leaving channel: ");
}

bool CNapsterServer::SetTopic(const Estring& channel, const Estring& topic)
{
    return OneWay(MsgChannelTopic, channel + " " + topic, "Error sending topic: ");
}
