// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "foundation/Estring.h"

class CNapsterMessage;
class CNapsterServer;
class CSessionView;

// Server texts that answer no request, and what the server says about the
// session itself. The texts go to the server-messages log, never to a box,
// since the user asked nothing; a notice that names an open channel shows
// there too; the statistics go to their status cell. Someone else taking
// our nick (or a kill) marks the session as one not to come back to alone;
// a redirect or a cycle moves the session to the server named.
class CServerNoticeRouter {
public:
    CServerNoticeRouter(CNapsterServer& session, CSessionView& sessionView) : server(session), view(sessionView) {}

    // False for a message that is not a notice.
    bool HandleMessage(const CNapsterMessage& message);
    // Whether the server put us out since the last call; clears the mark.
    bool TakeKilled();
    // The move's timer: the login to the new server starts once the one
    // that may still run has ended.
    void MoveTick();
    bool Moving() const { return movingTo.Length() > 0; }

private:
    void NoticeToChannels(const Estring& text);
    void ShowStatistics(const Estring& payload);
    void MoveToServer(const Estring& serverText, const char* why);

    CNapsterServer& server;
    CSessionView& view;
    bool killed = false;
    // Where a redirect or cycle sends the next login; empty for none.
    Estring movingTo;
};

// The status bar's statistics cell for a 214 payload ("Users: 5, files:
// 40, 2 GB"); empty when it names no users.
Estring StatisticsCellText(const Estring& payload);
