// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <cstdint>

#include "foundation/Estring.h"

// What one channel message does to a channel window. Empty texts mean
// "nothing of that kind".
struct CChannelUpdate {
    Estring line;        // appended to the conversation
    Estring addUser;     // joins the user list
    Estring removeUser;  // its first record (letter case ignored) leaves the list
    bool retitle = false;
    Estring title;
};

// payload: the message's payload with the channel name already taken off.
// Types other than 403, 406, 407, 408, 409, 410 and 824 change nothing.
CChannelUpdate InterpretChannelMessage(const Estring& channel, uint16_t type, const Estring& payload);

// "Chatting on channel " + channel.
Estring ChannelWindowTitle(const Estring& channel);
