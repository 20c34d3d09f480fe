// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

class CServerList;
class Estring;

// The server list and the login it leads to, for the Server List dialog.
// Window thread.
class CServerListHost {
public:
    // The list in memory; whoever changes it saves it (CServerList::Save).
    virtual CServerList& Servers() = 0;
    // Chooses the account on the Login page and logs in with it to server
    // (host:port). A session in use is logged out first once the user
    // agrees. False when no login started.
    virtual bool LoginWithAccount(const Estring& account, const Estring& server) = 0;

    virtual ~CServerListHost() = default;
};
