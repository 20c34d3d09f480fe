#include "protocol/ChannelList.h"

#include "protocol/NapsterMessage.h"

int CChannelList::CompareKeys(const void* key1, const void* key2) const
{
    return CompareNoCase(static_cast<const ChannelEntry*>(key1)->name,
                         static_cast<const ChannelEntry*>(key2)->name);
}

ChannelEntry ParseChannelEntry(const Estring& payload)
{
    Estring rest = payload;
    ChannelEntry entry;
    entry.name = NextField(rest);
    entry.userCount = ToInt(NextField(rest));
    entry.topic = rest;
    return entry;
}
