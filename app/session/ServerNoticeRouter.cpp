// Server notices, statistics and moves to another server.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/session/ServerNoticeRouter.h"

#include "app/host/StatusCodes.h"
#include "app/session/SessionView.h"
#include "protocol/NapsterMessage.h"
#include "protocol/NapsterServer.h"

namespace {

Estring HostOf(const Estring& serverAddress)
{
    int colon = serverAddress.Find(':');
    return colon < 0 ? serverAddress : serverAddress.Left(colon);
}

}  // namespace

bool CServerNoticeRouter::HandleMessage(const CNapsterMessage& message)
{
    Estring rest = message.Payload();
    switch (message.Type()) {
    case MsgError:
        if (message.Payload().FindText("You were killed") == 0)
            killed = true;
        server.ServerLog().Add(message.Payload());
        NoticeToChannels(message.Payload());
        return true;
    case MsgLoginError: server.ServerLog().Add("Warning: " + message.Payload()); return true;
    case MsgPrivMessage: {
        // The server writes to us as ourselves, or under its own name: a
        // notice, not a conversation.
        Estring sender = NextField(rest);
        Estring host = HostOf(server.ServerAddress());
        bool fromServer = (sender.Length() > 0 && CompareNoCase(sender, server.Nick()) == 0)
                          || (host.Length() > 0 && CompareNoCase(sender, host) == 0);
        if (!fromServer)
            return false;
        server.ServerLog().Add(rest);
        return true;
    }
    case MsgGhost:
        killed = true;
        server.ServerLog().Add("Someone else is logging in with your nick");
        return true;
    case MsgServerDisconnecting:
        server.ServerLog().Add(message.Payload().Length() > 0 ? "The server is disconnecting you: " + message.Payload()
                                                              : Estring("The server is disconnecting you"));
        return true;
    case MsgStats: ShowStatistics(message.Payload()); return true;
    case MsgRedirect: {
        // "host port": that server is the one to use now.
        Estring host = NextField(rest);
        Estring port = NextField(rest);
        if (host.Length() == 0)
            return true;
        MoveToServer(port.Length() > 0 ? host + ":" + port : host, "The server sends you to ");
        return true;
    }
    case MsgCycle: {
        // A meta-server to ask again: its own port unless it names one.
        Estring meta = NextField(rest);
        if (meta.Length() == 0)
            return true;
        Estring port = NextField(rest);
        int colon = meta.Find(':');
        if (colon >= 0) {
            port = meta.Mid(colon + 1);
            meta = meta.Left(colon);
        }
        // The session asks a meta-server when the port is the meta-server's.
        if (ToInt(port) > 0 && ToInt(port) < 65536)
            server.Settings().metaServerPort = ToInt(port);
        MoveToServer(meta + ":" + FromInt(server.Settings().metaServerPort),
            "The server sends you back to the meta-server ");
        return true;
    }
    default: return false;
    }
}

bool CServerNoticeRouter::TakeKilled()
{
    bool was = killed;
    killed = false;
    return was;
}

void CServerNoticeRouter::NoticeToChannels(const Estring& text)
{
    // A notice that names an open channel is shown there too.
    Estring rest = text;
    while (rest.Length() > 0) {
        Estring word = NextField(rest);
        if (word.Length() < 2 || word[0] != '#')
            continue;
        while (word.Length() > 1 && (word[word.Length() - 1] == '.' || word[word.Length() - 1] == ','))
            word = word.Left(word.Length() - 1);
        view.ChannelNotice(word, text);
    }
}

Estring StatisticsCellText(const Estring& payload)
{
    Estring rest = payload;
    Estring users = NextField(rest);
    Estring files = NextField(rest);
    Estring gigabytes = NextField(rest);
    if (users.Length() == 0)
        return Estring();
    Estring text = "Users: " + users;
    if (files.Length() > 0)
        text += ", files: " + files;
    if (gigabytes.Length() > 0)
        text += ", " + gigabytes + " GB";
    return text;
}

void CServerNoticeRouter::ShowStatistics(const Estring& payload)
{
    Estring text = StatisticsCellText(payload);
    if (text.Length() > 0)
        view.SetStatusCell(CellStats, text);
}

void CServerNoticeRouter::MoveToServer(const Estring& serverText, const char* why)
{
    server.ServerLog().Add(why + serverText);
    movingTo = serverText;
    // The old connection is of no more use; the login follows as soon as
    // the one that may still run has ended.
    server.Disconnect();
    view.SetStatus(LoggingIn);
    view.StartTimer(CSessionTimer::MoveServer, 50);
}

void CServerNoticeRouter::MoveTick()
{
    if (movingTo.Length() == 0 || view.LoginRunning())
        return;
    view.StopTimer(CSessionTimer::MoveServer);
    Estring target = movingTo;
    movingTo = Estring();
    if (!view.StartLogin(view.LoginAccount(), target))
        view.SetStatus(Disconnected);
}
