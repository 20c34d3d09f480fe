// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <map>

#include "app/chat/ChannelWindowInput.h"
#include "foundation/Estring.h"
#include "toolkit/PMContainerDetailCtrl.h"
#include "toolkit/PMEntryFieldCtrl.h"
#include "toolkit/PMFrameWindow.h"
#include "toolkit/PMMLECtrl.h"

class CNapsterMessage;
class CNickList;
class CPeopleHost;
class CSessionHost;
class CSettingsHost;
class CWindowHost;

// One channel: its users on the left, the conversation on the right, the
// input field below. It joins the channel when it is made and leaves it
// when it is destroyed, whichever way that comes. Typed lines go to the
// channel; "/me text" sends an emote and "/topic text" sets the topic.
class PMChannelWindow : public PMFrameWindow {
public:
    // Shown at once, with the focus in the input field. The creator adds it
    // to the main window's channel windows.
    PMChannelWindow(CWindowHost& window, CSessionHost& session, CSettingsHost& settings, CPeopleHost& people,
        const Estring& channelName);
    ~PMChannelWindow() override;

    MRESULT WindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) override;

    // Server traffic for this channel; the payload no longer holds the
    // channel name.
    void ChannelMessage(const CNapsterMessage& message);
    // What Enter does with the input field's text.
    void HandleInputLine(const Estring& typed);
    // The connection is gone: the window stays and says so; its user list
    // is emptied (the server sends it again on the next join).
    void ConnectionLost(const Estring& note);
    // A server notice that names this channel, as a line of its own.
    void ServerNotice(const Estring& text);
    // Logged in again: joins the channel again if it was away.
    void Rejoin();
    bool Away() const { return away; }
    // The server put us out of the channel (a kick, a clear): the window
    // stays, says so and joins again only when the user asks (/join).
    void PutOut();
    bool Out() const { return out; }
    // The user asks to join the channel of a window put out.
    void JoinAgain();
    // Tab: the nick being typed, completed from the user list; false when
    // nothing could be completed.
    bool CompleteInput();

    // The ignored among the users are marked so in the list.
    void MarkIgnored(const CNickList& ignored);
    // The users in the order shown.
    int UserCount() const { return users.RecordCount(); }
    Estring UserAt(int index) const;

    Estring channel;
    CWindowHost& windowHost;
    CSessionHost& sessionHost;
    CSettingsHost& settingsHost;
    CPeopleHost& peopleHost;
    PMContainerDetailCtrl users;
    PMMLECtrl conversation;
    PMEntryFieldCtrl input;
    Estring contextUser;
    LONG usersAdded = 0;  // the key of the next user record
    CInputHistory history;

private:
    // The whole nick of a user record: the list shows at most 40
    // characters, which is no nick to chat with or to match a leave.
    Estring NickOf(LONG key) const;
    void AddUser(const Estring& nick);
    void RemoveUser(const Estring& nick);
    void UserListControl(USHORT code, MPARAM mp2);
    void MenuCommand(USHORT command);
    void Layout(int width, int height);

    std::map<LONG, Estring> nicks;      // by record key
    std::map<LONG, bool> ignoredMarks;  // by record key: the text says "(ignored)"
    // A line of the conversation, with its time and in the channel's log.
    void AddLine(const Estring& line);
    bool away = false;
    bool out = false;
    bool logFailed = false;
};
