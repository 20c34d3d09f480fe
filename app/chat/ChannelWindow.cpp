// The channel window: its users, its messages and what the user types.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/chat/ChannelWindow.h"

#include "app/chat/ChannelWindowText.h"
#include "app/chat/ChatCommandRun.h"
#include "app/chat/ChatLines.h"
#include "app/chat/ChatText.h"
#include "app/chat/ChatWindowCollections.h"
#include "app/chat/ChatWindowLayout.h"
#include "app/chat/UserMenuCommand.h"
#include "app/host/PeopleHost.h"
#include "app/host/SessionHost.h"
#include "app/host/SettingsHost.h"
#include "app/host/WindowHost.h"
#include "app/resources/ResourceIds.h"
#include "app/resources/Resources.h"
#include "app/session/SessionController.h"
#include "app/settings/NickList.h"
#include "app/settings/SocialSettings.h"
#include "protocol/NapsterMessage.h"
#include "protocol/NapsterServer.h"
#include "toolkit/PMWin.h"

namespace {

constexpr int UserColumn = 0;
constexpr LONG UserTextLimit = 40;
constexpr char IgnoredMark[] = " (ignored)";

// The list cuts a text at its limit: a long nick gives way to the mark.
Estring UserText(const Estring& nick, bool ignored)
{
    if (!ignored)
        return nick;
    return nick.Left(static_cast<int>(UserTextLimit - (sizeof IgnoredMark - 1))) + IgnoredMark;
}

// Channel windows open wider than the default frame: the user list takes
// 80 dialog units of it.
constexpr int InitialWidth = 560;
constexpr int InitialHeight = 340;

}  // namespace

PMChannelWindow::PMChannelWindow(CWindowHost& window, CSessionHost& session, CSettingsHost& settings,
    CPeopleHost& people, const Estring& channelName)
    : PMFrameWindow(IdChatIcon),
      channel(channelName),
      windowHost(window),
      sessionHost(session),
      settingsHost(settings),
      peopleHost(people)
{
    SetTitle(ChannelWindowTitle(channel));
    WinSetWindowPos(hwndFrame, NULLHANDLE, 0, 0, InitialWidth, InitialHeight, SWP_SIZE);
    RestoreWindowPlace(*this, settingsHost.SocialSettings().channelWindowPlace);
    Show(true);
    CDluPlacer place(this);
    std::span<const PMControlTemplate> layout = ChannelWindowLayout();
    CControlRect in = place.Rect(layout, IdChatInput);
    CControlRect list = place.Rect(layout, IdChannelUsers);
    CControlRect talk = place.Rect(layout, IdConversation);
    users.Create(this, IdChannelUsers, list.x, list.y, list.cx, list.cy);
    users.AddColumn("User", CFA_STRING, false, UserTextLimit);
    users.SortBy(UserColumn);
    conversation.Create(this, IdConversation, talk.x, talk.y, talk.cx, talk.cy);
    conversation.SetLineLimit(settingsHost.SocialSettings().chatScrollback);
    input.Create(this, IdChatInput, in.x, in.y, in.cx, in.cy);
    int width = 0, height = 0;
    GetSize(width, height);
    Layout(width, height);
    input.SetFocus();
    sessionHost.Server().JoinChannel(channel);
}

PMChannelWindow::~PMChannelWindow()
{
    Estring place = WindowPlaceOf(*this);
    if (place.Length() > 0)
        settingsHost.SocialSettings().channelWindowPlace = place;
    sessionHost.Server().LeaveChannel(channel);
}

Estring PMChannelWindow::UserAt(int index) const
{
    // The index counts rows as shown, not record keys: if the first row holds key 7, UserAt(0)
    // returns the text of record 7.
    std::vector<LONG> keys = users.ShownKeys();
    if (index < 0 || index >= static_cast<int>(keys.size()))
        return Estring();
    return users.ShownText(keys[index], UserColumn);
}

Estring PMChannelWindow::NickOf(LONG key) const
{
    auto it = nicks.find(key);
    return it == nicks.end() ? Estring() : it->second;
}

void PMChannelWindow::AddUser(const Estring& nick)
{
    if (nick.Length() == 0)
        return;
    bool ignored = sessionHost.Session().IsIgnored(nick);
    users.columns[UserColumn].text = UserText(nick, ignored);
    nicks[usersAdded] = nick;
    ignoredMarks[usersAdded] = ignored;
    users.AddRecord(usersAdded++);
}

void PMChannelWindow::MarkIgnored(const CNickList& ignored)
{
    for (auto& [key, marked] : ignoredMarks) {
        const Estring& nick = NickOf(key);
        bool now = ignored.Contains(nick);
        if (now == marked)
            continue;
        marked = now;
        users.columns[UserColumn].text = UserText(nick, now);
        users.UpdateRecord(key);
    }
}

void PMChannelWindow::RemoveUser(const Estring& nick)
{
    // The first record in the order shown whose user is the nick.
    for (LONG key : users.ShownKeys()) {
        if (CompareNoCase(NickOf(key), nick) == 0) {
            users.RemoveRecord(key);
            nicks.erase(key);
            ignoredMarks.erase(key);
            return;
        }
    }
}

void PMChannelWindow::ChannelMessage(const CNapsterMessage& message)
{
    if (message.Type() == MsgLeaveChannel) {
        PutOut();
        return;
    }
    CChannelUpdate update = InterpretChannelMessage(channel, message.Type(), message.Payload());
    if (update.line.Length() > 0)
        AddLine(update.line);
    if (update.addUser.Length() > 0)
        AddUser(update.addUser);
    if (update.removeUser.Length() > 0)
        RemoveUser(update.removeUser);
    if (update.retitle)
        SetTitle(update.title);
    // Our own entry arrives with the list; joins and leaves change it.
    uint16_t type = message.Type();
    if (type == MsgUserJoined || type == MsgUserLeft || type == MsgChannelUserEnd)
        peopleHost.ChannelUsersCounted(channel, UserCount());
}

void PMChannelWindow::AddLine(const Estring& line)
{
    AddChatLine(sessionHost, settingsHost, conversation, channel, line, logFailed);
}

bool PMChannelWindow::CompleteInput()
{
    std::vector<Estring> names;
    // The map runs in key order, so the names come in the order the users were added, not as
    // sorted on screen.
    for (const auto& [key, nick] : nicks)
        names.push_back(nick);
    Estring completed;
    if (!CompleteNick(input.GetText(), names, completed))
        return false;
    input.SetText(completed);
    return true;
}

void PMChannelWindow::ConnectionLost(const Estring& note)
{
    if (away)
        return;
    away = true;
    users.RemoveAllRecords();
    nicks.clear();
    ignoredMarks.clear();
    AddLine(note);
    SetTitle(ChannelWindowTitle(channel) + " (disconnected)");
}

// Goes straight to the conversation, past AddLine, so it gets neither the time nor a log entry.
void PMChannelWindow::ServerNotice(const Estring& text) { conversation.AppendLine("*** " + text); }

void PMChannelWindow::PutOut()
{
    if (out)
        return;
    out = true;
    users.RemoveAllRecords();
    nicks.clear();
    ignoredMarks.clear();
    AddLine("*** You are no longer on " + channel + " (/join " + channel + " joins again)");
    SetTitle(ChannelWindowTitle(channel) + " (not joined)");
}

void PMChannelWindow::JoinAgain()
{
    if (!out)
        return;
    out = false;
    SetTitle(ChannelWindowTitle(channel));
    sessionHost.Server().JoinChannel(channel);
}

void PMChannelWindow::Rejoin()
{
    if (!away)
        return;
    away = false;
    // Put out by the server: a new login does not force the way back in.
    if (out) {
        SetTitle(ChannelWindowTitle(channel) + " (not joined)");
        return;
    }
    SetTitle(ChannelWindowTitle(channel));
    AddLine("*** Connected again: joining " + channel);
    sessionHost.Server().JoinChannel(channel);
}

void PMChannelWindow::HandleInputLine(const Estring& typed)
{
    Estring line = typed.Trim();
    // An empty line would go out as an empty public message.
    if (line.Length() == 0)
        return;
    history.Add(line);
    CChatCommand command = ParseChatCommand(line, ChatPlace::Channel);
    switch (command.kind) {
    case ChatCommandKind::Text:
        if (command.text.Length() > 0)
            sessionHost.Server().SendPublicMessage(channel, command.text, false);
        return;
    case ChatCommandKind::Me: sessionHost.Server().SendPublicMessage(channel, command.text, true); return;
    default: break;
    }
    CChatCommandSite site;
    site.session = &sessionHost;
    site.people = &peopleHost;
    site.place = ChatPlace::Channel;
    site.channel = channel;
    site.say = [this](const Estring& said) { AddLine(said); };
    // Posted: this window must outlive the handling of its own input.
    site.closeWindow = [this] { WinPostMsg(hwnd, WM_CLOSE, 0, 0); };
    RunChatCommand(command, site);
}

void PMChannelWindow::UserListControl(USHORT code, MPARAM mp2)
{
    switch (code) {
    case CN_ENTER: {
        auto* notify = static_cast<NOTIFYRECORDENTER*>(PVOIDFROMMP(mp2));
        LONG key = notify ? PMContainerDetailCtrl::RecordKey(notify->pRecord) : -1;
        if (key < 0)
            return;
        Estring nick = NickOf(key);
        if (nick.Length() == 0)
            return;
        users.SelectRecord(key);
        peopleHost.OpenChatWindow(nick);
        return;
    }
    case CN_CONTEXTMENU: {
        LONG key = PMContainerDetailCtrl::RecordKey(static_cast<PRECORDCORE>(PVOIDFROMMP(mp2)));
        if (key < 0)
            return;
        users.SelectRecord(key);
        contextUser = NickOf(key);
        PopupUserMenu(sessionHost, peopleHost, hwnd, MenuChannelUser, contextUser);
        return;
    }
    case CN_HELP: WinSendMsg(hwnd, WM_HELP, 0, 0); return;
    default: return;
    }
}

void PMChannelWindow::MenuCommand(USHORT command)
{
    if (contextUser.Length() == 0)
        return;
    // A copy: the commands may open windows and dialogs that outlive a
    // later right-click.
    Estring nick = contextUser;
    RunUserMenuCommand(sessionHost, peopleHost, nick, command, CReplyPlace::InChannel(channel));
}

// Presentation Manager counts y upwards from the bottom edge, so the conversation and the user
// list keep their lower left corners and stretch towards the top. With x at 100, a width of 560
// and a margin of 6, the conversation becomes 560 - 100 - 6 = 454 wide. The user list keeps its
// width and changes only in height.
void PMChannelWindow::Layout(int width, int height)
{
    CDluPlacer place(this);
    CControlRect in = place.InputRect(width);
    input.SetPosSize(in.x, in.y, in.cx, in.cy);
    int x = 0, y = 0;
    conversation.GetPosition(x, y);
    conversation.SetPosSize(x, y, width - x - place.X(4), height - y - place.Y(4));
    int ux = 0, uy = 0, uw = 0, uh = 0;
    users.GetPosition(ux, uy);
    users.GetSize(uw, uh);
    users.SetPosSize(ux, uy, uw, height - y - place.Y(4));
}

MRESULT PMChannelWindow::WindowProc(HWND h, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    switch (msg) {
    case WM_CHAR: {
        USHORT flags = SHORT1FROMMP(mp1);
        if (!(flags & KC_VIRTUALKEY) || (flags & KC_KEYUP))
            return 0;
        Estring shown;
        switch (SHORT2FROMMP(mp2)) {
        case VK_NEWLINE:
        case VK_ENTER: {
            // Emptied first: a command may open a modal dialog or windows.
            Estring line = input.GetText();
            input.SetText("");
            HandleInputLine(line);
            return TRUE;
        }
        case VK_UP:
            if (history.Up(input.GetText(), shown))
                input.SetText(shown);
            return TRUE;
        case VK_DOWN:
            if (history.Down(shown))
                input.SetText(shown);
            return TRUE;
        case VK_TAB:
            // Completes a nick being typed; with nothing to complete the
            // focus moves on to the user list.
            if (!CompleteInput())
                users.SetFocus();
            return TRUE;
        default: return 0;
        }
    }
    case WM_CONTROL:
        if (SHORT1FROMMP(mp1) == IdChannelUsers)
            UserListControl(SHORT2FROMMP(mp1), mp2);
        return TRUE;
    case WM_COMMAND: MenuCommand(SHORT1FROMMP(mp1)); return TRUE;
    case WM_HELP: windowHost.ShowHelpPanel("channelwin"); return TRUE;
    case WM_SIZE: Layout(SHORT1FROMMP(mp2), SHORT2FROMMP(mp2)); return TRUE;
    case WM_CLOSE: {
        // Removing destroys this window, which leaves the channel.
        Estring key = channel;
        if (!away && !out && UserCount() > 0)
            peopleHost.ChannelUsersCounted(key, UserCount() - 1);
        peopleHost.ChannelWindows().Remove(key);
        return TRUE;
    }
    default: return PMFrameWindow::WindowProc(h, msg, mp1, mp2);
    }
}
