// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <cstdint>

#include "foundation/Estring.h"
#include "foundation/SortedCollection.h"

// One channel of the server's channel list.
struct ChannelEntry {
    Estring name;
    int32_t userCount = 0;
    Estring topic;
};

// Channels ordered by name, ignoring ASCII case; a second entry with the
// same name is refused (Insert gives -1 and the entry stays with the caller).
class CChannelList : public TSortedCollection<ChannelEntry> {
protected:
    const void* ItemKey(ChannelEntry* item) const override { return item; }
    int CompareKeys(const void* key1, const void* key2) const override;
};

// A 618 payload: name, user count, and the rest as the topic with its
// quotes kept.
ChannelEntry ParseChannelEntry(const Estring& payload);
