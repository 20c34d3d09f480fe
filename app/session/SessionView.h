// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <cstdint>

#include "foundation/Estring.h"

class CNickList;

// The session's own timers, run by the window that shows the session.
enum class CSessionTimer : int {
    Reconnect = 1,   // the reconnect countdown's second
    Pings = 2,       // pings that found no answer
    MoveServer = 3,  // the login to the server we were sent to
};

// How a box the session shows looks.
enum class CSessionBox : int {
    Error,    // the server's or the connection's word, owned by the desktop
    Warning,  // a setting that could not be applied, owned by the window
};

// Everything a session controller asks of the window that shows it: the
// state in the status bar, boxes, the chat and channel windows, the Login
// page's login and the timers. The main window implements it; a test gives
// a fake. All calls come on the window thread, except PostWakeUp.
class CSessionView {
public:
    // The main status code (CMainStatus) and the status-bar cells.
    virtual void SetStatus(uint8_t code) = 0;
    virtual uint8_t Status() const = 0;
    virtual void SetStatusCell(int cell, const Estring& text) = 0;
    virtual void ShowBox(const Estring& text, const char* caption, CSessionBox kind) = 0;

    virtual void StartTimer(CSessionTimer timer, int ms) = 0;
    virtual void StopTimer(CSessionTimer timer) = 0;

    // The Login page's login: started with the named account (a login of
    // our own, with no box for a failure worth trying again), at server
    // when one is given; false when none could start.
    virtual bool StartLogin(const Estring& account, const Estring& server) = 0;
    virtual bool LoginRunning() const = 0;
    // The account of the login started last, and the one the user has
    // chosen on the Login page.
    virtual Estring LoginAccount() const = 0;
    virtual Estring ChosenAccount() const = 0;
    // Whether the upload listener has been made (at the first connection).
    virtual bool UploadServerMade() const = 0;

    // The open channel windows: the connection went (each shows the line),
    // came back (each joins again), or a notice names the channel.
    virtual void ChannelsLost(const Estring& line) = 0;
    virtual void RejoinChannels() = 0;
    virtual void ChannelNotice(const Estring& channel, const Estring& text) = 0;
    // Joins the channel unless its window is open already.
    virtual void JoinChannel(const Estring& channel) = 0;

    // The Chat page's view of the ignore list.
    virtual void ShowIgnored(const CNickList& nicks) = 0;
    // A line in the nick's chat window; false when none is open.
    virtual bool NoteInChatWindow(const Estring& nick, const Estring& text) = 0;
    // A line in the channel's window; false when none is open.
    virtual bool NoteInChannelWindow(const Estring& channel, const Estring& text) = 0;
    // An answer to something asked on a page, in the status bar.
    virtual void NoteInStatusBar(const Estring& text) = 0;

    // Any thread: something waits for the window in the session's queue
    // (TakeDownloadOutcomes); the window takes it when it gets to it.
    virtual void PostWakeUp() = 0;

    virtual ~CSessionView() = default;
};
