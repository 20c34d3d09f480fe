// The open chat and channel windows, found by nick or channel name.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/chat/ChatWindowCollections.h"

namespace {

int CompareNicks(const void* key1, const void* key2)
{
    return CompareNoCase(*static_cast<const Estring*>(key1), *static_cast<const Estring*>(key2));
}

}  // namespace

// The key may be the window's own name: take a copy before the window goes.
bool PMChatWindowCollection::Remove(const Estring& nick)
{
    Estring key = nick;
    if (!Lookup(&key))
        return false;
    RemoveCurrent();
    return true;
}

int PMChatWindowCollection::CompareKeys(const void* key1, const void* key2) const { return CompareNicks(key1, key2); }

bool PMChannelWindowCollection::Remove(const Estring& channel)
{
    Estring key = channel;
    if (!Lookup(&key))
        return false;
    RemoveCurrent();
    return true;
}

int PMChannelWindowCollection::CompareKeys(const void* key1, const void* key2) const
{
    // Real servers put '#' before the name a user joined with: "rock" and
    // "#rock" are one channel.
    const char* a = static_cast<const Estring*>(key1)->Text();
    const char* b = static_cast<const Estring*>(key2)->Text();
    return CompareNoCase(a[0] == '#' ? a + 1 : a, b[0] == '#' ? b + 1 : b);
}
