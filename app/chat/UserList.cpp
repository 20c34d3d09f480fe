// The friends list: nicks in order and whether each is online.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/chat/UserList.h"

CFriend* CUserList::Find(const char* nick)
{
    // CompareKeys casts both keys to Estring, so the plain text must be wrapped in one before the
    // lookup.
    Estring key(nick);
    return Lookup(&key);
}

int CUserList::PositionOf(const char* nick)
{
    if (!Find(nick))
        return -1;
    // Find has just left the cursor on the record, so the cursor is its position.
    return Cursor();
}

Estring CUserList::Text() const
{
    Estring text;
    for (int i = 0; i < Count(); ++i) {
        const Estring& nick = ItemAt(i)->nick;
        if (i > 0)
            text += ' ';
        // The friends bob and "two words" give: bob "two words". Without the quotes the second
        // would be read back as two nicks.
        bool quote = nick.Find(' ') >= 0;
        if (quote)
            text += '"';
        text += nick;
        if (quote)
            text += '"';
    }
    return text;
}

int CUserList::CompareKeys(const void* key1, const void* key2) const
{
    return CompareNoCase(*static_cast<const Estring*>(key1), *static_cast<const Estring*>(key2));
}
