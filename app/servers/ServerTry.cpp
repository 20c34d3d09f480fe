// Noting what a login found in the server list, and the account for a listed server.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/servers/ServerTry.h"

#include <cstdlib>

#include "app/settings/NapsterAccount.h"
#include "app/settings/ServerList.h"
#include "protocol/NapsterMessage.h"

namespace {

bool ReadStatistics(const Estring& statistics, int32_t& users, int32_t& files)
{
    Estring rest = statistics.Trim();
    Estring first = NextField(rest);
    Estring second = NextField(rest);
    if (first.Length() == 0)
        return false;
    users = static_cast<int32_t>(std::strtol(first.Text(), nullptr, 10));
    files = static_cast<int32_t>(std::strtol(second.Text(), nullptr, 10));
    return true;
}

}  // namespace

bool NoteServerTry(CServerList& list, const CServerTry& attempt, const Estring& statistics, int64_t now)
{
    bool changed = false;
    Estring target = attempt.address.Length() > 0 ? attempt.address : attempt.asked;
    CServerEntry named;
    Estring rest;
    if (!ParseServerLine(target, named.host, named.port, rest))
        return false;
    if (attempt.viaMeta && attempt.address.Length() > 0 && !list.Find(named.host, named.port)) {
        named.network = attempt.asked;
        changed = list.Add(named);
    }
    CServerEntry* entry = list.Find(named.host, named.port);
    if (!entry)
        return changed;
    int32_t users = 0, files = 0;
    // Statistics left from another server say nothing of this one.
    if (!attempt.loggedIn || !ReadStatistics(statistics, users, files)) {
        users = attempt.loggedIn ? entry->users : 0;
        files = attempt.loggedIn ? entry->files : 0;
    }
    list.NoteTry(named.host, named.port, now, attempt.loggedIn, users, files, attempt.roundTripMs);
    return true;
}

bool NoteServerStatistics(CServerList& list, const Estring& address, const Estring& statistics)
{
    CServerEntry key;
    Estring rest;
    if (!ParseServerLine(address, key.host, key.port, rest))
        return false;
    CServerEntry* entry = list.Find(key.host, key.port);
    int32_t users = 0, files = 0;
    if (!entry || !ReadStatistics(statistics, users, files))
        return false;
    entry->users = users;
    entry->files = files;
    return true;
}

CNapsterAccount* AccountForServer(CNapsterAccountList& accounts, const Estring& address)
{
    for (int i = 0; i < accounts.Count(); ++i)
        if (CompareNoCase(accounts.ItemAt(i)->server.Trim(), address) == 0)
            return accounts.ItemAt(i);
    return nullptr;
}
