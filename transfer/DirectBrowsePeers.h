// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "foundation/Estring.h"

// The peers that did not answer a direct browse in this session (no 641,
// no greeting, a port that takes no connection): their next browse goes to
// the server at once rather than costing the wait again. Forgotten at the
// next login. Safe from any thread.
class CDirectBrowsePeers {
public:
    // session: the session's login number when the peer failed.
    void NoteSilent(const Estring& nick, uint32_t session);
    bool IsSilent(const Estring& nick, uint32_t session) const;

private:
    bool IsSilentLocked(const Estring& nick) const;

    mutable std::mutex guard;
    uint32_t noted = 0;  // the login the nicks belong to
    std::vector<Estring> nicks;
};
