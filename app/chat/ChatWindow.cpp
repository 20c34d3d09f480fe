// The private chat window with one user.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/chat/ChatWindow.h"

#include "app/chat/ChatCommandRun.h"
#include "app/chat/ChatLines.h"
#include "app/chat/ChatWindowCollections.h"
#include "app/chat/ChatWindowLayout.h"
#include "app/host/PeopleHost.h"
#include "app/host/SessionHost.h"
#include "app/host/SettingsHost.h"
#include "app/resources/ResourceIds.h"
#include "app/resources/Resources.h"
#include "app/session/SessionController.h"
#include "app/session/SessionSet.h"
#include "app/settings/SocialSettings.h"
#include "protocol/NapsterServer.h"
#include "toolkit/PMWin.h"

PMChatWindow::PMChatWindow(CSessionHost& session, CSettingsHost& settings, CPeopleHost& people, const Estring& who,
    bool takeFocus)
    : PMFrameWindow(IdChatIcon), nick(who), sessionHost(session), settingsHost(settings), peopleHost(people)
{
    ignoredMark = sessionHost.Session().IsIgnored(nick);
    ShowTitle();
    RestoreWindowPlace(*this, settingsHost.SocialSettings().chatWindowPlace);
    if (takeFocus)
        Show(true);
    else
        ShowWithoutFocus();
    CDluPlacer place(this);
    CControlRect in = place.Rect(ChatWindowLayout(), IdChatInput);
    CControlRect talk = place.Rect(ChatWindowLayout(), IdConversation);
    input.Create(this, IdChatInput, in.x, in.y, in.cx, in.cy);
    conversation.Create(this, IdConversation, talk.x, talk.y, talk.cx, talk.cy);
    conversation.SetLineLimit(settingsHost.SocialSettings().chatScrollback);
    int width = 0, height = 0;
    GetSize(width, height);
    Layout(width, height);
    if (takeFocus)
        input.SetFocus();
    else
        Mark(true);
}

void PMChatWindow::Mark(bool on)
{
    if (on == marked)
        return;
    marked = on;
    ShowTitle();
    if (on)
        Flash();
}

void PMChatWindow::MarkIgnored(bool on)
{
    if (on == ignoredMark)
        return;
    ignoredMark = on;
    ShowTitle();
}

void PMChatWindow::ShowTitle()
{
    Estring title = (marked ? "New message - Chatting with " : "Chatting with ") + nick;
    // With several servers in use the window says which one the nick is on.
    if (sessionHost.Sessions().LoggedIn() > 1)
        title += " on " + sessionHost.Server().ServerAddress().Trim();
    SetTitle(title + (ignoredMark ? " (ignored)" : ""));
}

PMChatWindow::~PMChatWindow()
{
    Estring place = WindowPlaceOf(*this);
    if (place.Length() > 0)
        settingsHost.SocialSettings().chatWindowPlace = place;
    ReadUnread();
}

void PMChatWindow::ReadUnread()
{
    if (unread > 0) {
        unread = 0;
        peopleHost.UnreadChanged();
    }
}

void PMChatWindow::AddLine(const Estring& line)
{
    AddChatLine(sessionHost, settingsHost, conversation, nick, line, logFailed);
}

Estring PMChatWindow::ReceivedLine(const Estring& from, const Estring& text)
{
    Estring action;
    return PrivateActionText(text, action) ? "* " + from + " " + action : from + "> " + text;
}

void PMChatWindow::AddReceivedText(const Estring& text)
{
    AddLine(ReceivedLine(nick, text));
    if (!IsActive())
        Mark(true);
}

void PMChatWindow::AddNote(const Estring& text) { AddLine("*** " + text); }

void PMChatWindow::ShowKeptLines(const std::deque<Estring>& lines, int dropped)
{
    if (dropped > 0)
        conversation.AppendLine(
            "*** " + Estring::FromInt(dropped) + (dropped == 1 ? " earlier line" : " earlier lines") + " not kept");
    for (const Estring& line : lines)
        conversation.AppendLine(line);
}

void PMChatWindow::SendInput()
{
    Estring text = input.GetText();
    // An empty line would reach the other user as an empty message.
    if (text.Trim().Length() == 0)
        return;
    // Emptied first: a command may open a modal dialog, or other windows.
    input.SetText("");
    Estring line = text.Trim();
    if (line[0] != '/') {
        SendText(text);
        return;
    }
    CChatCommand command = ParseChatCommand(line, ChatPlace::Private);
    switch (command.kind) {
    case ChatCommandKind::Text: SendText(command.text); return;
    case ChatCommandKind::Me:
        if (command.text.Length() == 0)
            return;
        sessionHost.Server().SendPrivateMessage(nick, PrivateActionMessage(command.text));
        AddLine("* " + sessionHost.Server().Nick() + " " + command.text);
        return;
    default: break;
    }
    CChatCommandSite site;
    site.session = &sessionHost;
    site.people = &peopleHost;
    site.place = ChatPlace::Private;
    site.peer = nick;
    site.say = [this](const Estring& said) { AddLine(said); };
    site.closeWindow = [this] { WinPostMsg(hwnd, WM_CLOSE, 0, 0); };
    RunChatCommand(command, site);
}

void PMChatWindow::SendText(const Estring& text)
{
    sessionHost.Server().SendPrivateMessage(nick, text);
    // The user's own lines carry the user's nick, as the other's carry theirs.
    AddLine(sessionHost.Server().Nick() + "> " + text);
}

// The input field gets its place from the width alone, while the conversation keeps its lower left
// corner and grows. Its left margin x is repeated on the right: at width 400 and x 10 it is 380
// wide. Window coordinates start at the bottom, so height - y is the room above its lower edge,
// less a margin of 4 dialog units.
void PMChatWindow::Layout(int width, int height)
{
    CDluPlacer place(this);
    CControlRect in = place.InputRect(width);
    input.SetPosSize(in.x, in.y, in.cx, in.cy);
    int x = 0, y = 0;
    conversation.GetPosition(x, y);
    conversation.SetPosSize(x, y, width - 2 * x, height - y - place.Y(4));
}

MRESULT PMChatWindow::WindowProc(HWND h, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    switch (msg) {
    case WM_CHAR: {
        USHORT flags = SHORT1FROMMP(mp1);
        if (!(flags & KC_VIRTUALKEY) || (flags & KC_KEYUP))
            return 0;
        switch (SHORT2FROMMP(mp2)) {
        case VK_NEWLINE:
        case VK_ENTER: SendInput(); return TRUE;
        case VK_TAB: conversation.SetFocus(); return TRUE;
        default: return 0;
        }
    }
    case WM_SIZE: Layout(SHORT1FROMMP(mp2), SHORT2FROMMP(mp2)); return TRUE;
    case WM_ACTIVATE:
        if (SHORT1FROMMP(mp1)) {
            Mark(false);  // seen
            ReadUnread();
        }
        return TRUE;
    case WM_CLOSE: {
        // Removing destroys this window: nothing of it may be used after.
        Estring key = nick;
        peopleHost.ChatWindows().Remove(key);
        return TRUE;
    }
    default: return PMFrameWindow::WindowProc(h, msg, mp1, mp2);
    }
}
