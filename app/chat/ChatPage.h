// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "app/chat/UserList.h"
#include "app/host/WindowMessages.h"
#include "app/settings/NickList.h"
#include "foundation/Estring.h"
#include "foundation/ThreadGroup.h"
#include "toolkit/PMContainerDetailCtrl.h"
#include "toolkit/PMCtrl.h"
#include "toolkit/PMDialog.h"

class CPeopleHost;
class CSessionHost;
class CSettingsHost;
class CWindowHost;

// The Chat page (dialog 1037): the friends list on the left with the nick
// entry and "Add", the server's channel list on the right, fetched on its
// own thread by "Get channel list". The friends collection is loaded from
// and saved to the settings by the main window, which also hands it the
// server's online reports.
//
// Implementation: ChatPage.cpp (page and channel list), ChatPageFriends.cpp
// (friends list), ChatPageChannels.cpp (channel-list thread).
class CChatPage : public PMDialog {
public:
    CChatPage(CWindowHost& window, CSessionHost& session, CSettingsHost& settings, CPeopleHost& people);
    // Waits for its request threads (and the user information queries);
    // run it after the message loop has ended, or once they are done.
    ~CChatPage() override;

    void OnInit() override;
    MRESULT DialogProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) override;

    // False when the nick is a friend already (ignoring letter case).
    // Otherwise the list shows it and the server is asked to watch it (the
    // request goes out only while logged in).
    bool AddFriend(const Estring& nick);
    // False when the nick is no friend; otherwise it goes and the server
    // stops watching it.
    bool DeleteFriend(const Estring& nick);
    // For the server's reports 209 and 210; a nick that is no friend
    // changes nothing.
    void SetFriendOnline(const Estring& nick, bool online);
    // Disconnected: nobody is known to be online any more.
    void AllFriendsOffline();
    // The nicks joined by single spaces.
    Estring FriendsText() const { return friends.Text(); }
    CUserList& Friends() { return friends; }
    // Shows the collection again; the selection stays at its position.
    void RefreshFriends();

    // "Get channel list": status Searching and the channel-list thread.
    // False when the thread could not start.
    bool GetChannelList();
    // Opens the channel's window (which joins it), or brings an open one up.
    void OpenChannel(const Estring& name);
    // The channel's user count in the list, when it is listed.
    void SetChannelUsers(const Estring& channel, int users);
    // "Join": the channel typed into the field (then emptied), or else the
    // one chosen in the list.
    void JoinSelectedChannel();
    // The button that opens the conversations waiting for a window says
    // how many wait.
    void ShowWaitingChats();
    // Opens the conversation that waited longest.
    void OpenWaitingChat();
    // The ignored nicks in the drop-down list beside "Unignore".
    void ShowIgnored(const CNickList& nicks);
    // The channel list's thread, and the user information queries.
    CThreadGroup& QueryThreads() { return queryThreads; }

    CWindowHost& windowHost;

    CSessionHost& sessionHost;

    CSettingsHost& settingsHost;

    CPeopleHost& peopleHost;
    PMContainerDetailCtrl friendList;
    PMContainerDetailCtrl channelList;
    PMCtrl nickEntry;
    PMCtrl channelEntry;
    PMCtrl ignoredList;
    CUserList friends;
    int contextFriend = -1;  // position of the friend last right-clicked
    HPOINTER onlineIcon = NULLHANDLE;

private:
    void FriendListControl(USHORT code, MPARAM mp2);
    void NickEntryChanged();
    void AddTypedFriend();
    void FriendCommand(USHORT command);
    void ChannelListControl(USHORT code, MPARAM mp2);
    void UnignoreChosen();
    void ChannelListThread();
    void ChannelListDone();

    // They use the session and, for the channel list, the page's controls.
    // Last, so that they are waited for before anything they use goes.
    CThreadGroup queryThreads;
};
