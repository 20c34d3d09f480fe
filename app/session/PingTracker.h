// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <functional>
#include <map>

#include "app/session/ReplyPlace.h"
#include "foundation/Estring.h"

class CNapsterMessage;
class CNapsterServer;
class CSessionView;

// Pings of users (751): the round trip when the answer comes, or a note
// that none came within the wait. Each line goes where the ping was asked
// (a channel window, the status bar), else to the nick's chat window when
// it is open, else to the server-messages log.
class CPingTracker {
public:
    static constexpr int DefaultWaitSeconds = 30;

    CPingTracker(CNapsterServer& session, CSessionView& sessionView) : server(session), view(sessionView) {}

    // False, with the reason noted, when the ping could not be sent.
    bool Ping(const Estring& nick, const CReplyPlace& place = CReplyPlace());
    // The timer's second: pings past the wait are given up.
    void Tick();
    // The session's notice of an answer (MsgPong); false for other messages.
    bool HandleMessage(const CNapsterMessage& message);
    void SetWaitSeconds(int seconds) { waitSeconds = seconds; }
    // A line about the nick: in its chat window when open, else in the log.
    void NoteForUser(const Estring& nick, const Estring& text, const CReplyPlace& place = CReplyPlace());
    // A window that shows the answers itself (User Info): it takes the
    // lines about the nicks it wants (true); none while empty.
    using Watcher = std::function<bool(const Estring& nick, const Estring& text)>;
    void SetWatcher(Watcher w) { watcher = std::move(w); }

private:
    CReplyPlace TakePlace(const Estring& nick);

    CNapsterServer& server;
    CSessionView& view;
    int waitSeconds = DefaultWaitSeconds;
    struct NoCaseLess {
        bool operator()(const Estring& a, const Estring& b) const { return CompareNoCase(a, b) < 0; }
    };
    std::map<Estring, CReplyPlace, NoCaseLess> asked;  // where each waiting ping was asked
    Watcher watcher;
};
