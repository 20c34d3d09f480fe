// The Chat page: its controls, channel list, ignore list and commands.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/chat/ChatPage.h"

#include "app/chat/ChatPageColumns.h"
#include "app/chat/ChatWindowCollections.h"
#include "app/host/PeopleHost.h"
#include "app/host/SessionHost.h"
#include "app/host/SettingsHost.h"
#include "app/host/WindowHost.h"
#include "app/resources/ResourceIds.h"
#include "app/session/SessionController.h"
#include "protocol/NapsterServer.h"
#include "toolkit/PMIcons.h"
#include "toolkit/PMWin.h"

CChatPage::CChatPage(CWindowHost& window, CSessionHost& session, CSettingsHost& settings, CPeopleHost& people)
    : PMDialog(DlgChat, &window.Window()),
      windowHost(window),
      sessionHost(session),
      settingsHost(settings),
      peopleHost(people)
{
    onlineIcon = WinLoadPointer(HWND_DESKTOP, NULLHANDLE, IdOnlinePointer);
}

CChatPage::~CChatPage()
{
    // A thread still running may wait up to three minutes for a reply:
    // disconnecting the session ends that wait at once.
    if (queryThreads.Running() != 0) {
        queryThreads.RequestStop();
        sessionHost.Server().Disconnect();
    }
    queryThreads.Join();
    if (onlineIcon)
        WinDestroyPointer(onlineIcon);
}

void CChatPage::OnInit()
{
    friendList.Bind(this, IdFriendList);
    friendList.AddColumn("Online", CFA_BITMAPORICON, true);
    friendList.AddColumn("Friends", CFA_STRING);
    nickEntry.Bind(this, IdFriendEntry);
    ignoredList.Bind(this, IdIgnoredList);
    channelEntry.Bind(this, IdJoinChannelEntry);
    peopleHost.ChatWindows().waitingChanged = [this] { ShowWaitingChats(); };
    ShowWaitingChats();
    channelList.Bind(this, IdChannelList);
    channelList.AddColumn("Channel", CFA_STRING, true);
    channelList.AddColumn("Users", CFA_ULONG, true);
    channelList.AddColumn("Subject", CFA_STRING);
    // Wide enough for the titles and for channel names of common length;
    // the icon column would otherwise cut its own title.
    friendList.SetSplitBar(FriendColOnline, friendList.DlgUnitsToPixelsX(32));
    channelList.SetSplitBar(ChannelColName, channelList.DlgUnitsToPixelsX(70));
    channelList.SetSplitBar(ChannelColUsers, channelList.DlgUnitsToPixelsX(100));
}

MRESULT CChatPage::DialogProc(HWND, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    switch (msg) {
    case WM_COMMAND:
        switch (SHORT1FROMMP(mp1)) {
        case IdChannelListButton: GetChannelList(); break;
        case IdAddFriendButton:
            // Enter in the channel field presses the page's default button.
            if (WinQueryFocus(HWND_DESKTOP) == channelEntry.hwnd)
                JoinSelectedChannel();
            else
                AddTypedFriend();
            break;
        case IdJoinChannelButton: JoinSelectedChannel(); break;
        case IdWaitingChatsButton: OpenWaitingChat(); break;
        case IdUnignoreButton: UnignoreChosen(); break;
        case CmdChat:
        case CmdListFiles:
        case CmdUserInfo:
        case CmdDeleteFriend:
        case CmdIgnore:
        case CmdUnignore:
        case CmdPing: FriendCommand(SHORT1FROMMP(mp1)); break;
        default: break;
        }
        return 0;
    case WM_CONTROL:
        switch (SHORT1FROMMP(mp1)) {
        case IdFriendList: FriendListControl(SHORT2FROMMP(mp1), mp2); break;
        case IdFriendEntry:
            if (SHORT2FROMMP(mp1) == EN_CHANGE)
                NickEntryChanged();
            break;
        case IdChannelList: ChannelListControl(SHORT2FROMMP(mp1), mp2); break;
        default: break;
        }
        return 0;
    case WM_HELP: WinSendMsg(windowHost.Window().hwnd, WM_HELP, mp1, mp2); return 0;
    case WM_CHANNELLISTDONE: ChannelListDone(); return 0;
    default: return WinDefDlgProc(hwnd, msg, mp1, mp2);
    }
}

void CChatPage::ChannelListControl(USHORT code, MPARAM mp2)
{
    if (code == CN_HELP) {
        WinSendMsg(windowHost.Window().hwnd, WM_HELP, 0, 0);
        return;
    }
    if (code != CN_ENTER)
        return;
    auto* notify = static_cast<NOTIFYRECORDENTER*>(PVOIDFROMMP(mp2));
    LONG key = notify ? PMContainerDetailCtrl::RecordKey(notify->pRecord) : -1;
    if (key < 0)
        return;
    channelList.SelectRecord(key);
    OpenChannel(channelList.ShownText(key, ChannelColName));
}

void CChatPage::OpenChannel(const Estring& name)
{
    peopleHost.ChannelWindows().Open(windowHost, sessionHost, settingsHost, peopleHost, name);
}

void CChatPage::JoinSelectedChannel()
{
    Estring typed = channelEntry.GetText().Trim();
    if (typed.Length() > 0) {
        // One word: a server takes the first field as the name.
        int blank = typed.Find(' ');
        OpenChannel(blank < 0 ? typed : typed.Left(blank));
        channelEntry.SetText("");
        return;
    }
    LONG key = channelList.SelectedKey();
    if (key < 0)
        return;
    OpenChannel(channelList.ShownText(key, ChannelColName));
}

// Rebuilds the list and keeps the user's choice by nick, not by position. If the chosen nick is
// gone, the first entry is selected: with "Bob" chosen and only Ann and Cid left, select stays -1
// and position 0 is taken.
void CChatPage::ShowIgnored(const CNickList& nicks)
{
    Estring chosen = ignoredList.GetText();
    ignoredList.DeleteAllItems();
    int select = -1;
    for (const Estring& nick : nicks.Entries()) {
        int at = ignoredList.InsertItem(nick);
        if (select < 0 && CompareNoCase(nick, chosen) == 0)
            select = at;
    }
    if (nicks.Count() > 0)
        ignoredList.SelectItem(select >= 0 ? select : 0);
    WinEnableWindow(WinWindowFromID(hwnd, IdUnignoreButton), nicks.Count() > 0);
}

void CChatPage::UnignoreChosen()
{
    Estring nick = ignoredList.GetText();
    if (nick.Length() > 0)
        sessionHost.Session().UnignoreNick(nick);
}

void CChatPage::ShowWaitingChats()
{
    int count = peopleHost.ChatWindows().Waiting().Count();
    Estring text = count == 0   ? Estring("No conversations ~waiting")
                   : count == 1 ? Estring("1 conversation ~waiting")
                                : Estring::FromInt(count) + " conversations ~waiting";
    WinSetWindowText(WinWindowFromID(hwnd, IdWaitingChatsButton), text.Text());
    WinEnableWindow(WinWindowFromID(hwnd, IdWaitingChatsButton), count > 0);
}

void CChatPage::OpenWaitingChat() { peopleHost.ChatWindows().OpenOldestWaiting(sessionHost, settingsHost, peopleHost); }
