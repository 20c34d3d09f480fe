// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <cstdint>
#include <span>

#include "foundation/Estring.h"
#include "protocol/NapsterMessage.h"

// The commands typed after a "/" in chat and channel windows, as users of
// IRC-like Napster clients know them, and how a typed line is taken apart.

// The window a line is typed in.
enum class ChatPlace : uint8_t { Channel, Private };

enum class ChatCommandKind : uint8_t {
    Text,  // no command: the line goes to the channel or the other user
    Me,
    Topic,
    Join,
    Part,
    Msg,
    Query,
    Whois,
    Ping,
    Ignore,
    Unignore,
    Help,
    // The channel operator's, in channel windows only.
    Kick,
    Ban,
    Unban,
    ClearBans,
    Op,
    Deop,
    Voice,
    Devoice,
    Muzzle,
    Unmuzzle,
    Invite,
    Clear,
    // Typed wrong: nothing is sent, the window says why.
    Unknown,     // no such command
    NotHere,     // a command of channel windows typed in a private window
    Incomplete,  // an argument it needs is missing
};

// What the user needs to give after the command's name.
enum class ChatArgs : uint8_t {
    None,
    Text,          // any text, also none
    NeedText,      // some text
    Nick,          // one nick
    NickText,      // a nick and some text
    NickMaybe,     // a nick and maybe more (a reason, more nicks, a first line)
    ChannelMaybe,  // a channel, or none for the window's own
    Channel,       // a channel
};

struct CChatCommandInfo {
    const char* name;
    ChatCommandKind kind;
    ChatArgs args;
    bool channelOnly;
    const char* usage;  // as /help shows it
    const char* what;
};

// Every command, in the order /help lists them.
std::span<const CChatCommandInfo> ChatCommandTable();

struct CChatCommand {
    ChatCommandKind kind = ChatCommandKind::Text;
    Estring name;    // the word after "/", as typed (Unknown, NotHere)
    Estring target;  // the nick or channel named first
    Estring text;    // the rest: the message, the reason, the topic, more nicks
    const CChatCommandInfo* info = nullptr;
};

// line: trimmed at both ends. A line without a leading "/" is text as a
// whole (a later "/" included); "//" at the start sends the line from its
// second "/" as text. Command names ignore letter case.
CChatCommand ParseChatCommand(const Estring& line, ChatPlace place);

// The request a channel operator's command makes of the server for the
// channel; type 0 for a command that is no such request.
CNapsterMessage ChannelCommandMessage(const CChatCommand& command, const Estring& channel);

// A private action ("/me" in a private window) goes out as other clients
// send it: the text between \001ACTION and \001 in a private message.
Estring PrivateActionMessage(const Estring& text);
// The action's text when a private message is one; false otherwise.
bool PrivateActionText(const Estring& message, Estring& action);
