// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "foundation/Estring.h"
#include "foundation/SortedCollection.h"

// One configured account; its name is also its key in the profile.
class CNapsterAccount {
public:
    CNapsterAccount() = default;
    explicit CNapsterAccount(const char* accountName, const char* accountServer = "", const char* accountNick = "",
        const char* accountPassword = "");
    virtual ~CNapsterAccount() = default;

    Estring name;    // unique in the list, compared without letter case
    Estring server;  // "host:port" of the meta-server, or of the server itself
    Estring nick;
    Estring password;  // in memory only in the clear
    // Not stored: the profile holds a sealed password that could not be
    // opened (no key, another key); password is then empty and the user
    // is asked for it.
    bool passwordUnreadable = false;
};

// The accounts in name order, names unique ignoring the case of A-Z.
// Lookup takes a pointer to an Estring name; Find takes a text.
class CNapsterAccountList : public TSortedCollection<CNapsterAccount> {
public:
    CNapsterAccount* Find(const char* name);

protected:
    const void* ItemKey(CNapsterAccount* item) const override;
    int CompareKeys(const void* key1, const void* key2) const override;
};
