// The peers that did not answer a direct browse in this session.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "transfer/DirectBrowsePeers.h"

#include <algorithm>

void CDirectBrowsePeers::NoteSilent(const Estring& nick, uint32_t session)
{
    std::lock_guard<std::mutex> hold(guard);
    if (session != noted) {
        nicks.clear();
        noted = session;
    }
    // Bounded: a session browses a few hundred peers at most.
    if (nicks.size() >= 4096)
        nicks.erase(nicks.begin());
    if (!IsSilentLocked(nick))
        nicks.push_back(nick);
}

bool CDirectBrowsePeers::IsSilent(const Estring& nick, uint32_t session) const
{
    std::lock_guard<std::mutex> hold(guard);
    return session == noted && IsSilentLocked(nick);
}

bool CDirectBrowsePeers::IsSilentLocked(const Estring& nick) const
{
    return std::any_of(nicks.begin(), nicks.end(), [&](const Estring& n) { return CompareNoCase(n, nick) == 0; });
}
