// One request at a time, and the replies each request takes.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "protocol/QueryLock.h"

#include <algorithm>

#include "protocol/NapsterServer.h"

// Ties one request to the lifetime of a CQueryLock. Both constructors describe the wanted replies
// and hand them to Begin, which takes the query mutex before it touches the session's request
// state; the destructor undoes the two steps in reverse.
bool CRequestReplies::Takes(uint16_t type) const { return std::find(types.begin(), types.end(), type) != types.end(); }

CQueryLock::CQueryLock(CNapsterServer& owner, const Estring& name, std::initializer_list<uint16_t> replies,
    const Estring& subject)
    : session(owner), label(name)
{
    CRequestReplies wanted;
    wanted.types = replies;
    wanted.subject = subject;
    Begin(wanted);
}

CQueryLock::CQueryLock(CNapsterServer& owner, const Estring& name) : session(owner), label(name)
{
    CRequestReplies wanted;
    wanted.any = true;
    Begin(wanted);
}

void CQueryLock::Begin(const CRequestReplies& replies)
{
    session.QueryMutex().Lock();
    session.BeginRequest(replies);
}

CQueryLock::~CQueryLock()
{
    // The request must end while the mutex is still held: otherwise the next holder could begin
    // its own request first, and this call would end that one.
    session.EndRequest();
    session.QueryMutex().Unlock();
}
