// The server's channel list and its entries.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "protocol/ChannelList.h"

#include "protocol/NapsterMessage.h"

int CChannelList::CompareKeys(const void* key1, const void* key2) const
{
    // The casts hold because ItemKey hands out the entry itself as its key.
    return CompareNoCase(static_cast<const ChannelEntry*>(key1)->name, static_cast<const ChannelEntry*>(key2)->name);
}

ChannelEntry ParseChannelEntry(const Estring& payload)
{
    // Works on a copy, because each field read is cut off the front.
    Estring rest = payload;
    ChannelEntry entry;
    entry.name = NextField(rest);
    int64_t users = 0;
    // A count out of range becomes 0, but its field is still removed, so the topic starts in the
    // right place.
    entry.userCount = NextNumberField(rest, 0, INT32_MAX, &users) ? static_cast<int32_t>(users) : 0;
    entry.topic = rest;
    return entry;
}
