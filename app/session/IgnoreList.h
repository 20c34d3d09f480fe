// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <vector>

#include "app/settings/NickList.h"
#include "foundation/Estring.h"

class CNapsterMessage;
class CProfileStore;

// The nicks an account does not want to hear: kept in the profile per
// account, merged with the list the server keeps for us at each login, and
// the filter that drops their private and public messages. It holds no
// connection: its caller tells the server and the pages.
class CIgnoreList {
public:
    explicit CIgnoreList(CProfileStore& store) : profile(store) {}

    // The account's list from the profile.
    void Load(const Estring& account);
    // Loads the account's list unless it is the one loaded; true when it loaded.
    bool Follow(const Estring& account);
    // False when nothing changed; a change is saved at once.
    bool Add(const Estring& nick);
    bool Remove(const Estring& nick);
    bool Contains(const Estring& nick) const { return ignored.Contains(nick); }
    const CNickList& Nicks() const { return ignored; }
    const Estring& Account() const { return account; }

    // The server's list (321 entries, then 320): its entries join ours (true
    // when ours grew), and at its end ours that it lacks are due to it.
    void ServerListStarts() { serverIgnored.Clear(); }
    bool ServerEntry(const Estring& nick);
    std::vector<Estring> MissingOnServer() const;

    // Private messages, public messages and emotes of ignored nicks are not
    // shown; other traffic of theirs (joins, leaves) is.
    bool FromIgnored(const CNapsterMessage& message) const;

    // The lists follow a renamed account (empty: deleted).
    void AccountRenamed(const Estring& oldName, const Estring& newName);

private:
    void Save();

    CProfileStore& profile;
    CNickList ignored;
    CNickList serverIgnored;  // what the server's 321s named this login
    Estring account;          // the account whose list is loaded
};
