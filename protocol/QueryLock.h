// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "foundation/Estring.h"

class CNapsterServer;

// What one request takes from the server: the reply types, and the nick the
// replies must name when their first field is a nick (empty: any). Every
// other message that comes while the request waits is not its answer.
struct CRequestReplies {
    std::vector<uint16_t> types;
    Estring subject;
    // No list: every reply type, 0 and 404 (for requests made elsewhere).
    bool any = false;

    bool Takes(uint16_t type) const;
};

// Makes one request/reply exchange with the server exclusive: holds the
// session's query mutex for the lock's lifetime. On taking it, it lets the
// replies that trail the request before settle (they are not this one's),
// discards every reply still queued and tells the session what this request
// takes; nothing else reaches its queue.
class CQueryLock {
public:
    CQueryLock(CNapsterServer& session, const Estring& label, std::initializer_list<uint16_t> replies,
        const Estring& subject = Estring());
    // Takes every reply type.
    CQueryLock(CNapsterServer& session, const Estring& label);
    ~CQueryLock();
    CQueryLock(const CQueryLock&) = delete;
    CQueryLock& operator=(const CQueryLock&) = delete;

    const Estring& Label() const { return label; }

private:
    void Begin(const CRequestReplies& replies);

    CNapsterServer& session;
    Estring label;
};
