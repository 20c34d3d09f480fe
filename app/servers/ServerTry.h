// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <cstdint>

#include "foundation/Estring.h"

class CNapsterAccount;
class CNapsterAccountList;
class CServerList;

// What one login found of its server; the login thread fills it in.
struct CServerTry {
    Estring asked;             // the account's server text, as the login used it
    Estring address;           // the server connected to, empty when none was
    bool viaMeta = false;      // the address is a meta-server's answer
    bool loggedIn = false;     // the server took the login
    int32_t roundTripMs = -1;  // the login exchange, -1 when it did not finish
};

// Notes a login in the list: a server a meta-server named is added (its
// network the meta-server's address); the server tried, when listed, gets
// when, whether the login got through, the users and files of statistics
// (the 214 payload, "users files gigabytes", may be empty) and the round
// trip. True when the list changed.
bool NoteServerTry(CServerList& list, const CServerTry& attempt, const Estring& statistics, int64_t now);

// The users and files of a 214 payload for the listed server at address
// ("host:port"); false when it is not listed or the payload names no users.
bool NoteServerStatistics(CServerList& list, const Estring& address, const Estring& statistics);

// The account whose server is that address (letter case ignored), the
// first in list order; null when none.
CNapsterAccount* AccountForServer(CNapsterAccountList& accounts, const Estring& address);
