// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "toolkit/PMMessages.h"

// Every window message of the program's own, in one place so that no two
// share a number. The server message, WM_NAPSTERMESSAGE (WM_USER + 100),
// keeps its fixed number in the window layer (toolkit/PMMessages.h).

// Login page, sent by the login thread: mp1 points to a
// CLoginPage::LoginSnapshot to fill on the window thread.
inline constexpr ULONG WM_LOGINSNAPSHOT = WM_USER + 10;
// Transfers page, posted by its refresh thread: changes wait in the page's queue.
inline constexpr ULONG WM_TRANSFERSCHANGED = WM_USER + 11;
// Main window, sent by SetStatus: mp1 is the code asked for.
inline constexpr ULONG WM_APPLYSTATUS = WM_USER + 12;
// Main window, posted by the login thread when the login is over: mp1 is a
// CLoginOutcome.
inline constexpr ULONG WM_LOGINRESULT = WM_USER + 13;
// Main window, posted for the session controller from any thread: what
// waits in its queue (download outcomes) is taken.
inline constexpr ULONG WM_SESSIONWAKEUP = WM_USER + 14;
// Search page, posted by its worker when results were dropped: mp1 how many.
inline constexpr ULONG WM_RESULTSDROPPED = WM_USER + 15;
// Posted: the shared-files cell has a newer count to show.
inline constexpr ULONG WM_SHAREDCELL = WM_USER + 16;
// Search page, sent by its worker: mp1 points to the shared_ptr of a new
// result tab to add on the window thread.
inline constexpr ULONG WM_RESULTTAB = WM_USER + 17;
// Search page, sent by its wishlist thread: as WM_RESULTTAB, the tab added
// behind the one shown.
inline constexpr ULONG WM_WISHTAB = WM_USER + 18;
// Main window, sent by the reader thread of a session beside the first:
// mp1 points to a CServerSession::Delivery.
inline constexpr ULONG WM_SESSIONMESSAGE = WM_USER + 30;
// Main window, posted by the login thread of such a session: mp1 the
// CLoginOutcome, mp2 the session.
inline constexpr ULONG WM_SESSIONLOGINRESULT = WM_USER + 31;
// Main window, posted when such a session's state changed: the Login page
// and the status bar show the servers again.
inline constexpr ULONG WM_SESSIONSCHANGED = WM_USER + 32;
// Chat page, posted by the channel-list thread at its end: the page settles
// the status.
inline constexpr ULONG WM_CHANNELLISTDONE = WM_USER + 201;

namespace windowmessages {

inline constexpr ULONG All[] = {WM_LOGINSNAPSHOT, WM_TRANSFERSCHANGED, WM_APPLYSTATUS, WM_LOGINRESULT, WM_SESSIONWAKEUP,
    WM_RESULTSDROPPED, WM_SHAREDCELL, WM_RESULTTAB, WM_WISHTAB, WM_SESSIONMESSAGE, WM_SESSIONLOGINRESULT,
    WM_SESSIONSCHANGED, WM_CHANNELLISTDONE, WM_NAPSTERMESSAGE};

constexpr bool AllDifferent()
{
    for (ULONG a : All) {
        int same = 0;
        for (ULONG b : All)
            same += a == b;
        if (same != 1)
            return false;
    }
    return true;
}

}  // namespace windowmessages

static_assert(windowmessages::AllDifferent(), "two window messages share a number");

// The main window's WM_TIMER ids: 1 to 3 are the first session
// controller's (CSessionTimer), which the window hands on; the other
// sessions' start at 100 (CSessionSet::TimerId).
inline constexpr ULONG TimerSessionFirst = 1;
inline constexpr ULONG TimerSessionLast = 3;

// The tray icon's click, as a WM_COMMAND to the main window.
inline constexpr ULONG CmdTrayIcon = 0x7F01;
