// The accounts in name order, names compared without case.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/settings/NapsterAccount.h"

// Gives the sorted collection its key: ItemKey hands out the address of an account's name, and
// CompareKeys orders two such names without case.
CNapsterAccount::CNapsterAccount(const char* accountName, const char* accountServer, const char* accountNick,
    const char* accountPassword)
    : name(accountName), server(accountServer), nick(accountNick), password(accountPassword)
{
}

CNapsterAccount* CNapsterAccountList::Find(const char* name)
{
    // CompareKeys casts its keys to Estring, so the text has to be wrapped before Lookup gets it.
    Estring key(name);
    return Lookup(&key);
}

const void* CNapsterAccountList::ItemKey(CNapsterAccount* item) const { return &item->name; }

int CNapsterAccountList::CompareKeys(const void* key1, const void* key2) const
{
    return CompareNoCase(*static_cast<const Estring*>(key1), *static_cast<const Estring*>(key2));
}
