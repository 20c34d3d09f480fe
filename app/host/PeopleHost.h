// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "foundation/Estring.h"

class CThreadGroup;
class PMChannelWindow;
class PMChannelWindowCollection;
class PMChatWindow;
class PMChatWindowCollection;

// The other users as the pages and the chat and channel windows reach them:
// the open chat and channel windows, the friends, listing a user's files
// and the Chat page's request threads. Window thread.
class CPeopleHost {
public:
    // The nick's chat window, made and shown when there is none.
    virtual PMChatWindow* OpenChatWindow(const Estring& nick) = 0;
    // The channel's window, made (which joins it) or brought up; null for
    // an empty name. For /join typed in a private window.
    virtual PMChannelWindow* OpenChannelWindow(const Estring& channel) = 0;
    // Turns to the Search page and lists the nick's files there.
    virtual void ListUserFiles(const Estring& nick) = 0;
    virtual Estring FriendsText() const = 0;
    virtual bool AddFriend(const Estring& nick) = 0;
    virtual bool DeleteFriend(const Estring& nick) = 0;
    virtual bool IsFriend(const Estring& nick) = 0;
    // A channel window knows how many are on its channel now (a join, a
    // leave, the list complete, or we left): the Chat page's list follows.
    virtual void ChannelUsersCounted(const Estring& channel, int users) = 0;
    virtual CThreadGroup& QueryThreads() = 0;
    virtual PMChatWindowCollection& ChatWindows() = 0;
    virtual PMChannelWindowCollection& ChannelWindows() = 0;
    // A chat window's unread messages were read (it became the active
    // window) or went with it: the tray's count follows.
    virtual void UnreadChanged() = 0;

    virtual ~CPeopleHost() = default;
};
