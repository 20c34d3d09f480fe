// The Chat page's friends list: adding, removing and who is online.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/chat/ChatPage.h"
#include "app/chat/ChatPageColumns.h"
#include "app/chat/ChatWindowCollections.h"
#include "app/chat/UserMenuCommand.h"
#include "app/host/PeopleHost.h"
#include "app/host/SessionHost.h"
#include "app/host/SettingsHost.h"
#include "app/host/WindowHost.h"
#include "app/resources/ResourceIds.h"
#include "foundation/WindowThread.h"
#include "protocol/NapsterServer.h"
#include "toolkit/PMWin.h"

bool CChatPage::AddFriend(const Estring& nick)
{
    AssertWindowThread("AddFriend");
    auto* record = new CFriend{nick, false};
    if (friends.Insert(record) != 0) {
        delete record;
        return false;
    }
    RefreshFriends();
    sessionHost.Server().WatchUser(nick);
    settingsHost.SettingsChanged();
    return true;
}

bool CChatPage::DeleteFriend(const Estring& nick)
{
    AssertWindowThread("DeleteFriend");
    // A copy: the nick may be the record's own.
    Estring key = nick;
    if (!friends.Find(key.Text()))
        return false;
    friends.RemoveCurrent();
    sessionHost.Server().UnwatchUser(key);
    RefreshFriends();
    settingsHost.SettingsChanged();
    return true;
}

void CChatPage::SetFriendOnline(const Estring& nick, bool online)
{
    CFriend* f = friends.Find(nick.Text());
    // A report that changes nothing stops here, which spares rebuilding the whole list.
    if (!f || f->online == online)
        return;
    f->online = online;
    RefreshFriends();
}

void CChatPage::AllFriendsOffline()
{
    bool changed = false;
    for (int i = 0; i < friends.Count(); ++i) {
        CFriend* f = friends.ItemAt(i);
        changed = changed || f->online;
        f->online = false;
    }
    if (changed)
        RefreshFriends();
}

void CChatPage::RefreshFriends()
{
    // Each record's key is the friend's position in the collection.
    LONG selected = friendList.SelectedKey();
    // Updating is off while the list is emptied and refilled, so the user does not see it being
    // rebuilt row by row.
    friendList.EnableUpdate(false);
    friendList.RemoveAllRecords();
    int n = friends.Count();
    for (int i = 0; i < n; ++i) {
        const CFriend* f = friends.ItemAt(i);
        // The cell holds the icon's handle as a number; 0 leaves it without an icon.
        friendList.columns[FriendColOnline].value = f->online ? static_cast<ULONG>(onlineIcon) : 0;
        friendList.columns[FriendColNick].text = f->nick;
        friendList.AddRecord(i);
    }
    friendList.EnableUpdate(true);
    // The position is kept, not the friend. With five friends and position 4 selected, deleting
    // one leaves n at 4, so nothing is selected; with position 1 selected and deleted, the next
    // friend takes over the selection.
    if (selected >= 0 && selected < n)
        friendList.SelectRecord(selected);
}

// Removes blanks at the end as they are typed. SetText may itself report a change, but the text
// then has no trailing blank, so the second call does nothing.
void CChatPage::NickEntryChanged()
{
    Estring text = nickEntry.GetText();
    int length = text.Length();
    if (length > 0 && text[length - 1] == ' ')
        nickEntry.SetText(text.TrimRight());
}

void CChatPage::AddTypedFriend()
{
    Estring nick = nickEntry.GetText().Trim();
    if (nick.Length() == 0)
        return;
    AddFriend(nick);
    // The field is cleared even when AddFriend refuses a nick that is already in the list.
    nickEntry.SetText("");
}

void CChatPage::FriendListControl(USHORT code, MPARAM mp2)
{
    switch (code) {
    case CN_CONTEXTMENU: {
        LONG key = PMContainerDetailCtrl::RecordKey(static_cast<PRECORDCORE>(PVOIDFROMMP(mp2)));
        if (key < 0)
            return;
        contextFriend = key;
        PopupUserMenu(sessionHost, peopleHost, hwnd, MenuFriend, friends.ItemAt(key)->nick);
        return;
    }
    case CN_ENTER: {
        auto* notify = static_cast<NOTIFYRECORDENTER*>(PVOIDFROMMP(mp2));
        LONG key = notify ? PMContainerDetailCtrl::RecordKey(notify->pRecord) : -1;
        if (key < 0 || key >= friends.Count())
            return;
        friendList.SelectRecord(key);
        peopleHost.OpenChatWindow(friends.ItemAt(key)->nick);
        return;
    }
    case CN_HELP: WinSendMsg(windowHost.Window().hwnd, WM_HELP, 0, 0); return;
    default: return;
    }
}

void CChatPage::FriendCommand(USHORT command)
{
    if (contextFriend < 0 || contextFriend >= friends.Count())
        return;
    // A copy: deleting the friend destroys its record.
    Estring nick = friends.ItemAt(contextFriend)->nick;
    if (command == CmdDeleteFriend)
        DeleteFriend(nick);
    else
        RunUserMenuCommand(sessionHost, peopleHost, nick, command);
}
