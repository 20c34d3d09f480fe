// The channel window's title and the lines its messages make.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/chat/ChannelWindowText.h"

#include "protocol/NapsterMessage.h"
#include "protocol/RemoteFile.h"

Estring ChannelWindowTitle(const Estring& channel) { return "Chatting on channel " + channel; }

CChannelUpdate InterpretChannelMessage(const Estring& channel, uint16_t type, const Estring& payload)
{
    CChannelUpdate update;
    Estring rest = payload;
    switch (type) {
    case MsgPublicMessage: {
        Estring nick = NextField(rest);
        update.line = nick + "> " + rest;
        break;
    }
    case MsgUserJoined: {
        Estring nick = NextField(rest);
        Estring files = NextField(rest);
        // A code that does not fit shows as unknown, not as a wrapped speed.
        int64_t code = -1;
        if (!NextNumberField(rest, 0, 10, &code))
            code = -1;
        update.line = "# " + nick + " has joined the channel (" + files + " files, "
                      + LinkSpeedText(static_cast<int>(code)) + ")";
        update.addUser = nick;
        break;
    }
    case MsgChannelUser: update.addUser = NextField(rest); break;
    case MsgUserLeft: {
        Estring nick = NextField(rest);
        update.line = "# " + nick + " has left the channel";
        update.removeUser = nick;
        break;
    }
    case MsgChannelTopic: {
        // The words are taken apart and put together again, so quotes
        // around the first word do not reach the title.
        Estring first = NextField(rest);
        Estring topic = (first + " " + rest).Trim();
        update.retitle = true;
        update.title = ChannelWindowTitle(channel);
        if (topic.Length() > 0)
            update.title += ": " + topic;
        break;
    }
    case MsgPublicEmote: {
        Estring nick = NextField(rest);
        Estring text = NextField(rest);
        update.line = "* " + nick + " " + text + " *";
        break;
    }
    default: break;
    }
    return update;
}
