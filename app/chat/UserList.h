// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "foundation/Estring.h"
#include "foundation/SortedCollection.h"

// One friend: the nick and whether the server last reported it online.
struct CFriend {
    Estring nick;
    bool online = false;
};

// The friends by nick, ignoring the case of A-Z; owns its records. Insert
// of a nick that is present is refused.
class CUserList : public TSortedCollection<CFriend> {
public:
    // Null when absent; when found the cursor is on it.
    CFriend* Find(const char* nick);
    // The position in the collection, -1 when absent.
    int PositionOf(const char* nick);
    // The nicks in order, joined by single spaces ("FriendList"). A nick
    // with a blank inside is quoted, so that NextField gives it back whole.
    Estring Text() const;

protected:
    const void* ItemKey(CFriend* item) const override { return &item->nick; }
    int CompareKeys(const void* key1, const void* key2) const override;
};
