// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <vector>

#include "app/session/SessionView.h"
#include "foundation/Estring.h"

class CNapsterServer;
class CSessionController;

// The sessions of the run, one per server in use: the first is the Login
// page's, made with the window and always there; the others come and go
// with the servers the user connects to besides. The set owns none of
// them; whoever adds one removes it before it goes. Window thread.
class CSessionSet {
public:
    explicit CSessionSet(CSessionController& first);

    int Count() const { return static_cast<int>(sessions.size()); }
    CSessionController& First() { return *sessions.front(); }
    // 0 is the first; -1 or past the end is none.
    CSessionController* At(int index);
    const CSessionController* At(int index) const;
    // The position of the session with this server, -1 when none.
    int IndexOf(const CNapsterServer& server) const;
    // The position of the session whose server address (host:port) is
    // this one, ignoring case and blanks; -1 when none is there.
    int IndexOfAddress(const Estring& address) const;

    // Adds a session after the others; its position. Its timer ids are
    // those of TimerId at that position for as long as it stays.
    int Add(CSessionController& session);
    // Takes an added session out (never the first); the ones after it move
    // up, so their timers are started again by whoever owns them.
    bool Remove(const CSessionController& session);

    // Sessions logged in now.
    int LoggedIn() const;
    // The users the logged-in servers last reported (214), added up.
    long long Users() const;
    // The status bar's word on them when more than one is logged in:
    // "3 servers, 1,240 users"; empty with one or none.
    Estring ServersText() const;

    // The window's timer id of a session's timer: the first session's are
    // the timers' own numbers, so a window with one session runs exactly
    // the timers it always did; the others' start at ExtraTimerBase.
    static constexpr int TimerKinds = 3;
    static constexpr int ExtraTimerBase = 100;
    static int TimerId(int index, CSessionTimer timer);
    // The session and timer of a window timer id; false when it is none
    // of the sessions' ids.
    static bool TimerOf(int id, int& index, CSessionTimer& timer);
    // Hands a window timer to its session; false when the id is not a
    // session's or its session is gone.
    bool TimerFired(int id);

private:
    std::vector<CSessionController*> sessions;
};

// A count with a comma between each three digits: 1240 is "1,240".
Estring GroupedNumber(long long value);
