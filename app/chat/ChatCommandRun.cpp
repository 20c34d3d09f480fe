// What each chat command does, for the window it was typed in.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/chat/ChatCommandRun.h"

#include "app/chat/ChatWindowCollections.h"
#include "app/chat/UserMenuCommand.h"
#include "app/host/PeopleHost.h"
#include "app/host/SessionHost.h"
#include "app/resources/ResourceIds.h"
#include "app/session/SessionController.h"
#include "net/SocketErrorText.h"
#include "protocol/NapsterServer.h"

namespace {

using K = ChatCommandKind;

void Help(const CChatCommandSite& site)
{
    site.say("*** Commands:");
    for (const CChatCommandInfo& info : ChatCommandTable())
        if (site.place == ChatPlace::Channel || !info.channelOnly)
            site.say(Estring("***   ") + info.usage + " - " + info.what);
}

void Part(const CChatCommand& command, const CChatCommandSite& site)
{
    PMChannelWindowCollection& windows = site.people->ChannelWindows();
    const Estring& name = command.target;
    PMChannelWindow* window = name.Length() > 0 ? windows.Find(name) : windows.Find(site.channel);
    if (!window) {
        site.say("# Not on channel " + name);
        return;
    }
    // The window the line was typed in goes once the typing is handled.
    if (site.place == ChatPlace::Channel && windows.Find(site.channel) == window)
        site.closeWindow();
    else
        windows.Remove(window->channel);
}

void ChannelRequest(const CChatCommand& command, const CChatCommandSite& site)
{
    int error = site.session->Server().Send(ChannelCommandMessage(command, site.channel));
    if (error != 0)
        site.say("# Not sent: " + SocketErrorText(error));
}

}  // namespace

void RunChatCommand(const CChatCommand& command, const CChatCommandSite& site)
{
    CSessionHost& session = *site.session;
    CPeopleHost& people = *site.people;
    const Estring& nick = command.target;
    switch (command.kind) {
    case K::Text:
    case K::Me: return;  // the window's own
    case K::Topic: session.Server().SetTopic(site.channel, command.text); return;
    case K::Join: people.OpenChannelWindow(nick); return;
    case K::Part: Part(command, site); return;
    case K::Msg:
        session.Server().SendPrivateMessage(nick, command.text);
        site.say("-> " + nick + ": " + command.text);
        return;
    case K::Query:
        if (PMChatWindow* window = people.OpenChatWindow(nick); window && command.text.Length() > 0)
            window->SendText(command.text);
        return;
    case K::Whois: RunUserMenuCommand(session, people, nick, CmdUserInfo); return;
    case K::Ping:
        site.say("*** Pinging " + nick);
        // The answer comes back to the window the command was typed in.
        session.Session().PingNick(nick,
            site.place == ChatPlace::Channel ? CReplyPlace::InChannel(site.channel) : CReplyPlace::InChat(site.peer));
        return;
    case K::Ignore:
        site.say(
            session.Session().IgnoreNick(nick) ? "*** " + nick + " is ignored" : "*** " + nick + " is ignored already");
        return;
    case K::Unignore:
        site.say(session.Session().UnignoreNick(nick) ? "*** " + nick + " is no longer ignored"
                                                      : "*** " + nick + " was not ignored");
        return;
    case K::Help: Help(site); return;
    case K::Kick:
    case K::Ban:
    case K::Unban:
    case K::ClearBans:
    case K::Op:
    case K::Deop:
    case K::Voice:
    case K::Devoice:
    case K::Muzzle:
    case K::Unmuzzle:
    case K::Invite:
    case K::Clear: ChannelRequest(command, site); return;
    case K::Unknown: site.say("# Unknown command: " + command.name); return;
    case K::NotHere: site.say("# /" + command.name + " works in channel windows only"); return;
    case K::Incomplete: site.say(Estring("# Usage: ") + command.info->usage); return;
    }
}
