// A container's records by slot and by key.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "toolkit/internal/RecordStore.h"

#include <algorithm>

#include "toolkit/internal/PackedRecord.h"

namespace pmq {
namespace {

// Finds records through a sorted array of keys plus a hash of keys that came out of order. Add
// appends a key above the array's last and puts others in the hash; Join merges the hash into the
// array, and First and Next call it so that they can walk the array alone. A key stands in one of
// the two, never both, and Find and Remove rely on that.
bool KeyBelow(const std::pair<LONG, uint32_t>& entry, LONG key) { return entry.first < key; }

}  // namespace

uint32_t RecordStore::Find(LONG key) const
{
    auto at = std::lower_bound(byKey.begin(), byKey.end(), key, KeyBelow);
    if (at != byKey.end() && at->first == key)
        return at->second;
    auto w = waiting.find(key);
    return w == waiting.end() ? None : w->second;
}

uint32_t RecordStore::Add(LONG key, unsigned char* block)
{
    // A key past every stored one is new: rows added in key order skip the
    // search.
    bool beyond = (byKey.empty() || key > byKey.back().first) && (waiting.empty() || key > waitingHighest);
    if (!beyond && Find(key) != None)
        return None;
    uint32_t slot;
    if (!freeSlots.empty()) {
        slot = freeSlots.back();
        freeSlots.pop_back();
    } else {
        slot = static_cast<uint32_t>(entries.size());
        entries.emplace_back();
    }
    entries[slot] = StoredRecord{key, 0, block};
    ++count;
    if (beyond) {
        byKey.emplace_back(key, slot);
    } else {
        waiting.emplace(key, slot);
        waitingHighest = waiting.size() == 1 ? key : std::max(waitingHighest, key);
        // Joining costs a pass over the array: wait for a good number.
        if (waiting.size() > std::max<size_t>(4096, byKey.size() / 2))
            Join();
    }
    return slot;
}

void RecordStore::Remove(uint32_t slot)
{
    StoredRecord& r = entries[slot];
    if (!waiting.erase(r.key)) {
        auto at = std::lower_bound(byKey.begin(), byKey.end(), r.key, KeyBelow);
        if (at != byKey.end() && at->first == r.key)
            byKey.erase(at);
    }
    FreeRecord(r.block);
    // Clear visits free slots too: a block pointer left here would be freed twice.
    r = StoredRecord{};
    freeSlots.push_back(slot);
    --count;
}

void RecordStore::Clear()
{
    for (StoredRecord& r : entries)
        FreeRecord(r.block);
    entries = {};
    freeSlots = {};
    byKey = {};
    waiting = {};
    cursor.reset();
    count = 0;
}

void RecordStore::Join() const
{
    if (waiting.empty())
        return;
    size_t n = byKey.size();
    byKey.insert(byKey.end(), waiting.begin(), waiting.end());
    waiting.clear();
    // Only the new tail needs sorting; the merge then takes both sorted runs.
    std::sort(byKey.begin() + static_cast<std::ptrdiff_t>(n), byKey.end());
    std::inplace_merge(byKey.begin(), byKey.begin() + static_cast<std::ptrdiff_t>(n), byKey.end());
}

uint32_t RecordStore::First()
{
    Join();
    if (byKey.empty()) {
        cursor.reset();
        return None;
    }
    // The cursor is a key, not a position, so records may come and go between calls. With keys 3,
    // 5, 9 and the cursor at 5, Next gives 3 even if 5 was removed.
    cursor = byKey.back().first;
    return byKey.back().second;
}

uint32_t RecordStore::Next()
{
    if (!cursor)
        return None;
    Join();
    auto at = std::lower_bound(byKey.begin(), byKey.end(), *cursor, KeyBelow);
    if (at == byKey.begin()) {
        cursor.reset();
        return None;
    }
    --at;
    cursor = at->first;
    return at->second;
}

}  // namespace pmq
