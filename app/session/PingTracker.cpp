// Pings of users and what became of them.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/session/PingTracker.h"

#include "app/session/SessionView.h"
#include "protocol/NapsterMessage.h"
#include "protocol/NapsterServer.h"

bool CPingTracker::Ping(const Estring& nick, const CReplyPlace& place)
{
    if (!server.PingUser(nick)) {
        NoteForUser(nick, server.ErrorText(), place);
        return false;
    }
    asked[nick] = place;
    view.StartTimer(CSessionTimer::Pings, 1000);
    return true;
}

void CPingTracker::Tick()
{
    for (const Estring& nick : server.ExpirePings(waitSeconds))
        NoteForUser(nick, "No ping reply from " + nick + " within " + Estring::FromInt(waitSeconds) + " s",
            TakePlace(nick));
    if (!server.PingsWaiting())
        view.StopTimer(CSessionTimer::Pings);
}

bool CPingTracker::HandleMessage(const CNapsterMessage& message)
{
    if (message.Type() != MsgPong)
        return false;
    Estring rest = message.Payload();
    Estring nick = NextField(rest);
    NoteForUser(nick, "Ping reply from " + nick + ": " + rest.Trim() + " ms", TakePlace(nick));
    return true;
}

CReplyPlace CPingTracker::TakePlace(const Estring& nick)
{
    auto it = asked.find(nick);
    if (it == asked.end())
        return CReplyPlace();
    CReplyPlace place = it->second;
    asked.erase(it);
    return place;
}

void CPingTracker::NoteForUser(const Estring& nick, const Estring& text, const CReplyPlace& place)
{
    if (watcher && watcher(nick, text))
        return;
    using Kind = CReplyPlace::Kind;
    if (place.kind == Kind::Channel && view.NoteInChannelWindow(place.name, text))
        return;
    if (place.kind == Kind::Chat && view.NoteInChatWindow(place.name, text))
        return;
    if (place.kind == Kind::StatusBar) {
        // The bar shows it for now; the log keeps it.
        view.NoteInStatusBar(text);
        server.ServerLog().Add(text);
        return;
    }
    if (!view.NoteInChatWindow(nick, text))
        server.ServerLog().Add(text);
}
