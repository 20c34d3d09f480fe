// Server messages that reach the main window, handed to the pages and windows.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/mainwindow/QuendrixMainDlg.h"
#include "protocol/NapsterMessage.h"
#include "toolkit/PMWin.h"

// What the main window does with each server message the session hands
// over (on the main thread, through WM_NAPSTERMESSAGE).

void CQuendrixMainDlg::NapsterMessage(const CNapsterMessage& message)
{
    if (closing)
        return;
    WinSendMsg(hwnd, WM_NAPSTERMESSAGE, MPFROMP(&message), 0);
}

void CQuendrixMainDlg::NapsterMessages(const CNapsterMessage* messages, int count)
{
    if (closing || count <= 0)
        return;
    WinSendMsg(hwnd, WM_NAPSTERMESSAGE, MPFROMP(messages), MPFROMLONG(count));
}

void CQuendrixMainDlg::HandleServerMessage(const CNapsterMessage& message)
{
    if (message.Type() == MsgStats)
        NoteStatistics(message.Payload());
    // Ignored senders, notices, pings and the ignore list are the session's.
    if (session.HandleMessage(message))
        return;
    if (ShowServerMessage(message, *this))
        return;
    Estring rest = message.Payload();
    switch (message.Type()) {
    case MsgLeaveChannel:  // the server put us out (a kick)
    case MsgPublicMessage:
    case MsgUserJoined:
    case MsgUserLeft:
    case MsgChannelUser:
    case MsgChannelUserEnd:
    case MsgChannelTopic:
    case MsgPublicEmote: {
        // Traffic for a channel whose window is closed is dropped.
        Estring channel = NextField(rest);
        if (PMChannelWindow* window = channelWindows.Find(channel))
            window->ChannelMessage(CNapsterMessage(message.Type(), rest));
        break;
    }
    case MsgMotd: session.Server().ServerLog().Add(message.Payload().TrimRight()); break;
    case MsgWall: {
        Estring sender = NextField(rest);
        session.Server().ServerLog().Add("Broadcast message from " + sender + ": " + rest.TrimRight());
        break;
    }
    case MsgConnectionLost: session.ConnectionLost(message.Payload()); break;
    default: break;
    }
}

bool CQuendrixMainDlg::ShowServerMessage(const CNapsterMessage& message, CSessionHost& via)
{
    Estring rest = message.Payload();
    switch (message.Type()) {
    case MsgPrivMessage: {
        // Shown, but not brought to the front when it is open already.
        Estring nick = NextField(rest);
        if (nick.Length() == 0)
            return true;  // no partner to answer: nothing to open
        // A new window does not take the keys (the user may be typing
        // elsewhere); beyond the window limit the conversation waits.
        if (PMChatWindow* window = chatWindows.Receive(via, *this, *this, nick, rest))
            NotifyPrivateMessage(nick, rest, *window);
        return true;
    }
    case MsgUserOn:
    case MsgUserOff: {
        Estring nick = NextField(rest);
        chatPage.SetFriendOnline(nick, message.Type() == MsgUserOn);
        NotifyFriend(nick, message.Type() == MsgUserOn);
        return true;
    }
    default: return false;
    }
}
