// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <functional>

#include "app/chat/ChannelWindow.h"
#include "app/chat/ChatWindow.h"
#include "app/chat/WaitingChats.h"
#include "foundation/Estring.h"
#include "foundation/SortedCollection.h"

class CPeopleHost;
class CSessionHost;
class CSettingsHost;
class CWindowHost;

// The open chat windows by nick, and the open channel windows by channel
// name, letter case and a leading '#' ignored. Each collection owns its windows: removing an
// entry, or destroying the collection, destroys the window.
class PMChatWindowCollection : public TSortedCollection<PMChatWindow> {
public:
    PMChatWindow* Find(const Estring& nick) { return Lookup(&nick); }
    // False when a window for that nick is there already; the caller then
    // keeps the window.
    bool Add(PMChatWindow* window) { return Insert(window) == 0; }
    // Destroys the nick's window; false when there is none.
    bool Remove(const Estring& nick);

    // A private message from nick: shown in its window, which is made
    // (without taking the focus) while fewer windows than the user's limit
    // are open. Beyond the limit, and for a conversation already waiting,
    // the line waits in Waiting() instead, and null is returned.
    PMChatWindow* Receive(CSessionHost& session, CSettingsHost& settings, CPeopleHost& people, const Estring& nick,
        const Estring& text);
    // The user opens nick's window: an open one comes to the front, a new
    // one shows the lines that waited for it.
    PMChatWindow* Open(CSessionHost& session, CSettingsHost& settings, CPeopleHost& people, const Estring& nick);
    // Opens the conversation that waited longest; null when none waits.
    PMChatWindow* OpenOldestWaiting(CSessionHost& session, CSettingsHost& settings, CPeopleHost& people);
    const CWaitingChats& Waiting() const { return waiting; }
    // Called when conversations start or stop waiting (the Chat page shows
    // how many do).
    std::function<void()> waitingChanged;

protected:
    const void* ItemKey(PMChatWindow* item) const override { return &item->nick; }
    int CompareKeys(const void* key1, const void* key2) const override;

private:
    PMChatWindow* OpenWith(CSessionHost& session, CSettingsHost& settings, CPeopleHost& people, const Estring& nick,
        bool takeFocus);
    void WaitingChanged();
    CWaitingChats waiting;
    bool waitingLogFailed = false;
};

class PMChannelWindowCollection : public TSortedCollection<PMChannelWindow> {
public:
    PMChannelWindow* Find(const Estring& channel) { return Lookup(&channel); }
    bool Add(PMChannelWindow* window) { return Insert(window) == 0; }
    // Destroys the channel's window, which leaves the channel.
    bool Remove(const Estring& channel);
    // The channel's window, which joins it, or the open one brought up (and
    // joined again when the server had put us out); null for an empty name.
    PMChannelWindow* Open(CWindowHost& window, CSessionHost& session, CSettingsHost& settings, CPeopleHost& people,
        const Estring& channel);

protected:
    const void* ItemKey(PMChannelWindow* item) const override { return &item->channel; }
    int CompareKeys(const void* key1, const void* key2) const override;
};
