// The chat commands: their table, parsing a typed line, the operators' requests.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/chat/ChatCommand.h"

namespace {

using K = ChatCommandKind;
using A = ChatArgs;

const CChatCommandInfo commands[] = {
    {"me", K::Me, A::Text, false, "/me text", "an action: \"* you text\""},
    {"msg", K::Msg, A::NickText, false, "/msg nick text", "a private message"},
    {"query", K::Query, A::NickMaybe, false, "/query nick [text]", "a private window with nick"},
    {"join", K::Join, A::Channel, false, "/join #channel", "join a channel"},
    {"part", K::Part, A::ChannelMaybe, false, "/part [#channel]", "leave this channel, or the one named"},
    {"leave", K::Part, A::ChannelMaybe, false, "/leave [#channel]", "the same as /part"},
    {"topic", K::Topic, A::Text, true, "/topic text", "set the channel's topic"},
    {"whois", K::Whois, A::Nick, false, "/whois nick", "information about a user"},
    {"ping", K::Ping, A::Nick, false, "/ping nick", "the time to a user's program and back"},
    {"ignore", K::Ignore, A::Nick, false, "/ignore nick", "show nothing more of nick"},
    {"unignore", K::Unignore, A::Nick, false, "/unignore nick", "take nick off the ignore list"},
    {"help", K::Help, A::None, false, "/help", "this list"},
    {"kick", K::Kick, A::NickMaybe, true, "/kick nick [reason]", "put a user out of the channel"},
    {"ban", K::Ban, A::NickMaybe, true, "/ban nick [reason]", "keep a nick (or address) out of the channel"},
    {"unban", K::Unban, A::NickMaybe, true, "/unban nick", "lift a ban"},
    {"clearbans", K::ClearBans, A::None, true, "/clearbans", "lift all bans of the channel"},
    {"op", K::Op, A::NickMaybe, true, "/op nick [nick ...]", "make users channel operators"},
    {"deop", K::Deop, A::NickMaybe, true, "/deop nick [nick ...]", "take operator status away"},
    {"voice", K::Voice, A::NickMaybe, true, "/voice nick [nick ...]", "let users speak in a moderated channel"},
    {"devoice", K::Devoice, A::NickMaybe, true, "/devoice nick [nick ...]", "take voice away"},
    {"muzzle", K::Muzzle, A::NickMaybe, true, "/muzzle nick [reason]", "silence a user in the channel"},
    {"unmuzzle", K::Unmuzzle, A::NickMaybe, true, "/unmuzzle nick", "let a silenced user speak again"},
    {"invite", K::Invite, A::Nick, true, "/invite nick", "invite a user to an invitation-only channel"},
    {"clear", K::Clear, A::Text, true, "/clear [reason]", "put every other user out of the channel"},
};

// The first blank-separated word of text, which loses it and the blanks after it.
Estring TakeWord(Estring& text)
{
    int blank = text.Find(' ');
    Estring word = blank < 0 ? text : text.Left(blank);
    text = blank < 0 ? Estring() : text.Mid(blank + 1).TrimLeft();
    return word;
}

bool Satisfied(ChatArgs args, const CChatCommand& c)
{
    switch (args) {
    case A::NeedText: return c.text.Length() > 0;
    case A::Nick:
    case A::NickMaybe:
    case A::Channel: return c.target.Length() > 0;
    case A::NickText: return c.target.Length() > 0 && c.text.Length() > 0;
    default: return true;
    }
}

// A reason goes out as one quoted field: a quote inside would end it early.
Estring QuotedReason(const Estring& reason)
{
    Estring clean = reason;
    for (int i = 0; i < clean.Length(); ++i)
        if (clean[i] == '"')
            clean[i] = '\'';
    return " \"" + clean + "\"";
}

}  // namespace

std::span<const CChatCommandInfo> ChatCommandTable() { return commands; }

CChatCommand ParseChatCommand(const Estring& line, ChatPlace place)
{
    CChatCommand command;
    if (line[0] != '/') {
        command.text = line;
        return command;
    }
    if (line[1] == '/') {
        command.text = line.Mid(1);
        return command;
    }
    Estring rest = line.Mid(1);
    command.name = TakeWord(rest);
    for (const CChatCommandInfo& info : commands) {
        if (CompareNoCase(command.name, info.name) != 0)
            continue;
        command.info = &info;
        if (info.channelOnly && place != ChatPlace::Channel) {
            command.kind = K::NotHere;
            return command;
        }
        switch (info.args) {
        case A::None: break;
        case A::Text:
        case A::NeedText: command.text = rest; break;
        default:
            command.target = TakeWord(rest);
            command.text = rest;
            break;
        }
        // A private window has no channel of its own to leave.
        bool complete = Satisfied(info.args, command)
                        && !(info.kind == K::Part && place == ChatPlace::Private && command.target.Length() == 0);
        command.kind = complete ? info.kind : K::Incomplete;
        return command;
    }
    command.kind = K::Unknown;
    command.text = rest;
    return command;
}

CNapsterMessage ChannelCommandMessage(const CChatCommand& c, const Estring& channel)
{
    Estring withNick = channel + " " + c.target;
    Estring reason = c.text.Length() > 0 ? QuotedReason(c.text) : Estring();
    Estring more = c.text.Length() > 0 ? " " + c.text : Estring();
    switch (c.kind) {
    case K::Kick: return CNapsterMessage(MsgKickUser, withNick + reason);
    case K::Ban: return CNapsterMessage(MsgChannelBan, withNick + reason);
    case K::Unban: return CNapsterMessage(MsgChannelUnban, withNick + reason);
    case K::ClearBans: return CNapsterMessage(MsgChannelClearBans, channel);
    case K::Op: return CNapsterMessage(MsgChannelOp, withNick + more);
    case K::Deop: return CNapsterMessage(MsgChannelDeop, withNick + more);
    case K::Voice: return CNapsterMessage(MsgChannelVoice, withNick + more);
    case K::Devoice: return CNapsterMessage(MsgChannelUnvoice, withNick + more);
    case K::Muzzle: return CNapsterMessage(MsgChannelMuzzle, withNick + reason);
    case K::Unmuzzle: return CNapsterMessage(MsgChannelUnmuzzle, withNick + reason);
    case K::Invite: return CNapsterMessage(MsgChannelInvite, withNick);
    case K::Clear: return CNapsterMessage(MsgClearChannel, channel + reason);
    default: return CNapsterMessage(0);
    }
}

Estring PrivateActionMessage(const Estring& text) { return "\001ACTION " + text + "\001"; }

bool PrivateActionText(const Estring& message, Estring& action)
{
    constexpr int prefix = 7;  // "\001ACTION"
    if (message.Length() < prefix || message[0] != '\001' || CompareNoCase(message.Left(prefix).Mid(1), "ACTION") != 0)
        return false;
    if (message.Length() > prefix && message[prefix] != ' ' && message[prefix] != '\001')
        return false;
    action = message.Mid(prefix).TrimLeft();
    // Some clients leave the closing \001 out.
    if (action.Length() > 0 && action[action.Length() - 1] == '\001')
        action = action.Left(action.Length() - 1);
    return true;
}
