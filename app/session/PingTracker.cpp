// Pings of users and what became of them.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/session/PingTracker.h"

#include "app/session/SessionView.h"
#include "protocol/NapsterMessage.h"
#include "protocol/NapsterServer.h"

bool CPingTracker::Ping(const Estring& nick)
{
    if (!server.PingUser(nick)) {
        NoteForUser(nick, server.ErrorText());
        return false;
    }
    view.StartTimer(CSessionTimer::Pings, 1000);
    return true;
}

void CPingTracker::Tick()
{
    for (const Estring& nick : server.ExpirePings(waitSeconds))
        NoteForUser(nick, "No ping reply from " + nick + " within " + Estring::FromInt(waitSeconds) + " s");
    if (!server.PingsWaiting())
        view.StopTimer(CSessionTimer::Pings);
}

bool CPingTracker::HandleMessage(const CNapsterMessage& message)
{
    if (message.Type() != MsgPong)
        return false;
    Estring rest = message.Payload();
    Estring nick = NextField(rest);
    NoteForUser(nick, "Ping reply from " + nick + ": " + rest.Trim() + " ms");
    return true;
}

void CPingTracker::NoteForUser(const Estring& nick, const Estring& text)
{
    if (!view.NoteInChatWindow(nick, text))
        server.ServerLog().Add(text);
}
