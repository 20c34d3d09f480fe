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

bool CNapsterServer::Whois(const Estring& user, CWhoisInfo& info)
{
    if (!loggedIn) {
        SetError("Not logged in");
        return false;
    }
    // With the user as subject, the reader passes on only a whois answer whose first field is that
    // name, ASCII case ignored. A late answer about somebody else is not taken for this one.
    CQueryLock lock(*this, "Whois " + user, {MsgWhoisAnswer, MsgWhoWasAnswer, MsgError}, user);
    if (!OneWay(MsgWhois, user, "Error sending whois request: "))
        return false;
    CNapsterMessage reply;
    int rc = WaitReply(reply, settings.replySeconds);
    if (rc != 0) {
        SetError("Error waiting for whois response: " + SocketErrorText(rc));
        return false;
    }
    switch (reply.type) {
    case MsgWhoisAnswer: info.FillFromWhois(reply.payload); return true;
    case MsgWhoWasAnswer: info.FillFromWhoWas(reply.payload); return true;
    // The server's refusal becomes the error text, and info keeps what it held before.
    case MsgError: SetError(reply.payload); return false;
    default: return true;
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

bool CNapsterServer::ListChannels()
{
    if (!loggedIn)
        return false;
    CQueryLock lock(*this, "List Channels", {MsgChannel, MsgListChannels});
    if (!OneWay(MsgListChannels, Estring(), "Error sending channel list request: "))
        return false;
    channels.Clear();
    CNapsterMessage reply;
    for (;;) {
        int rc = WaitReply(reply, settings.replySeconds);
        if (rc != 0) {
            SetError("Error waiting for channel list response: " + SocketErrorText(rc));
            return false;
        }
        if (reply.type == MsgChannel) {
            auto* entry = new ChannelEntry(ParseChannelEntry(reply.payload));
            // A nonzero result means the collection did not take the entry, so it is still ours to
            // delete; otherwise the collection keeps the pointer.
            if (channels.Insert(entry) != 0)
                delete entry;
            continue;
        }
        // The type that asked for the list also ends it when the server sends it back.
        if (reply.type == MsgListChannels)
            return true;
        SetError("Unexpected response to channel list " + Estring::FromInt(reply.type) + ": " + reply.payload);
        return false;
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
