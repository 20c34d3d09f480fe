// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <deque>

#include "foundation/Estring.h"
#include "toolkit/PMEntryFieldCtrl.h"
#include "toolkit/PMFrameWindow.h"
#include "toolkit/PMMLECtrl.h"

class CPeopleHost;
class CSessionHost;
class CSettingsHost;

// A private conversation with one nick: the conversation above, the input
// field below. Enter sends the line; what the other user writes arrives
// through AddReceivedText. Closing removes it from the main window's chat
// windows, which destroys it.
class PMChatWindow : public PMFrameWindow {
public:
    // Shown at once, with the focus in the input field; one opened by the
    // other user's message (takeFocus false) leaves the focus where the
    // user is typing and is marked instead. The creator adds it to the main
    // window's chat windows.
    PMChatWindow(CSessionHost& session, CSettingsHost& settings, CPeopleHost& people, const Estring& nick,
        bool takeFocus = true);
    ~PMChatWindow() override;

    MRESULT WindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) override;

    // A line from the other user: nick + "> " + text. While the window is
    // not the active one its title and the taskbar say there is news.
    void AddReceivedText(const Estring& text);
    bool Marked() const { return marked; }
    // Messages received while the window was not active, until it is.
    int Unread() const { return unread; }
    void CountUnread() { ++unread; }
    void ClearUnread() { unread = 0; }
    // What Enter does with the input field's text: a line that begins with
    // "/" is a command (ChatCommand.h), any other goes to the other user.
    void SendInput();
    // Sends a line to the other user and shows it.
    void SendText(const Estring& text);
    // How a message from nick is shown: nick + "> " + text, or
    // "* nick action" for a private action.
    static Estring ReceivedLine(const Estring& nick, const Estring& text);
    // A line of the program's own (a ping's round trip, for instance).
    void AddNote(const Estring& text);
    // The lines that waited for this window, as they were kept (with their
    // times, already logged), after a note of those not kept.
    void ShowKeptLines(const std::deque<Estring>& lines, int dropped);
    // The title says so while the nick is ignored: nothing of theirs shows.
    void MarkIgnored(bool on);
    bool MarkedIgnored() const { return ignoredMark; }

    Estring nick;
    CSessionHost& sessionHost;
    CSettingsHost& settingsHost;
    CPeopleHost& peopleHost;
    PMMLECtrl conversation;
    PMEntryFieldCtrl input;

private:
    void Layout(int width, int height);
    void Mark(bool on);
    void ShowTitle();
    bool marked = false;
    bool ignoredMark = false;
    int unread = 0;
    // The unread messages count as read; the tray's count follows.
    void ReadUnread();
    // A line of the conversation, with its time and in the chat's log.
    void AddLine(const Estring& line);
    bool logFailed = false;
};
