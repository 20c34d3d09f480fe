// The open chat and channel windows, found by nick or channel name.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/chat/ChatWindowCollections.h"

#include "app/chat/ChatLines.h"
#include "app/host/PeopleHost.h"
#include "app/host/SessionHost.h"
#include "app/host/SettingsHost.h"
#include "app/host/WindowHost.h"
#include "app/settings/SocialSettings.h"
#include "protocol/NapsterServer.h"

namespace {

int CompareNicks(const void* key1, const void* key2)
{
    return CompareNoCase(*static_cast<const Estring*>(key1), *static_cast<const Estring*>(key2));
}

}  // namespace

// The key may be the window's own name: take a copy before the window goes.
bool PMChatWindowCollection::Remove(const Estring& nick)
{
    Estring key = nick;
    if (!Lookup(&key))
        return false;
    RemoveCurrent();
    return true;
}

int PMChatWindowCollection::CompareKeys(const void* key1, const void* key2) const { return CompareNicks(key1, key2); }

void PMChatWindowCollection::WaitingChanged()
{
    if (waitingChanged)
        waitingChanged();
}

PMChatWindow* PMChatWindowCollection::Receive(CSessionHost& session, CSettingsHost& settings, CPeopleHost& people,
    const Estring& nick, const Estring& text)
{
    if (PMChatWindow* open = Find(nick)) {
        open->AddReceivedText(text);
        return open;
    }
    // A conversation that waits keeps waiting until the user opens it:
    // closing a window of a flood must not let the next one in.
    bool wasWaiting = waiting.Contains(nick);
    if (!wasWaiting && Count() < settings.SocialSettings().chatWindowLimit) {
        PMChatWindow* window = OpenWith(session, settings, people, nick, false);
        window->AddReceivedText(text);
        return window;
    }
    int dropped = waiting.Dropped();
    // Logged now: the log has every line, also of a conversation that
    // never gets a window.
    waiting.Add(nick,
        RecordChatLine(session, settings, nick, PMChatWindow::ReceivedLine(nick, text), waitingLogFailed));
    if (dropped == 0 && waiting.Dropped() > 0)
        session.Server().ServerLog().Add("Too many private conversations are waiting: the oldest are dropped");
    if (!wasWaiting)
        WaitingChanged();
    return nullptr;
}

PMChatWindow* PMChatWindowCollection::Open(CSessionHost& session, CSettingsHost& settings, CPeopleHost& people,
    const Estring& nick)
{
    if (PMChatWindow* open = Find(nick)) {
        open->Activate();
        return open;
    }
    return OpenWith(session, settings, people, nick, true);
}

PMChatWindow* PMChatWindowCollection::OpenOldestWaiting(CSessionHost& session, CSettingsHost& settings,
    CPeopleHost& people)
{
    std::vector<Estring> nicks = waiting.Nicks();
    return nicks.empty() ? nullptr : Open(session, settings, people, nicks.front());
}

PMChatWindow* PMChatWindowCollection::OpenWith(CSessionHost& session, CSettingsHost& settings, CPeopleHost& people,
    const Estring& nick, bool takeFocus)
{
    auto* window = new PMChatWindow(session, settings, people, nick, takeFocus);
    Insert(window);
    CWaitingChats::Conversation kept;
    if (waiting.Take(nick, kept)) {
        window->ShowKeptLines(kept.lines, kept.droppedLines);
        WaitingChanged();
    }
    return window;
}

bool PMChannelWindowCollection::Remove(const Estring& channel)
{
    Estring key = channel;
    if (!Lookup(&key))
        return false;
    RemoveCurrent();
    return true;
}

PMChannelWindow* PMChannelWindowCollection::Open(CWindowHost& window, CSessionHost& session, CSettingsHost& settings,
    CPeopleHost& people, const Estring& channel)
{
    if (channel.Length() == 0)
        return nullptr;
    if (PMChannelWindow* open = Find(channel)) {
        open->JoinAgain();
        open->Activate();
        return open;
    }
    auto* made = new PMChannelWindow(window, session, settings, people, channel);
    if (!Add(made)) {
        delete made;
        return nullptr;
    }
    return made;
}

int PMChannelWindowCollection::CompareKeys(const void* key1, const void* key2) const
{
    // Real servers put '#' before the name a user joined with: "rock" and
    // "#rock" are one channel.
    const char* a = static_cast<const Estring*>(key1)->Text();
    const char* b = static_cast<const Estring*>(key2)->Text();
    return CompareNoCase(a[0] == '#' ? a + 1 : a, b[0] == '#' ? b + 1 : b);
}
