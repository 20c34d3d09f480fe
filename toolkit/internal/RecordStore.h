// A container's records by slot and by key.
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

// Private to the toolkit. Each record sits in a slot (its number stays while
// it lives) with its key and packed block. The keys are kept in a sorted
// array; keys that do not belong at its end wait in a hash until there are
// enough of them to join the array in one pass.

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "toolkit/PMTypes.h"

namespace pmq {

struct StoredRecord {
    LONG key = 0;
    uint32_t flags = 0;
    unsigned char* block = nullptr;
};

class RecordStore {
public:
    static constexpr uint32_t None = UINT32_MAX;

    RecordStore() = default;
    ~RecordStore() { Clear(); }
    RecordStore(const RecordStore&) = delete;
    RecordStore& operator=(const RecordStore&) = delete;

    uint32_t Find(LONG key) const;
    // The new record's slot; None (and the block not taken) for a key
    // present already.
    uint32_t Add(LONG key, unsigned char* block);
    void Remove(uint32_t slot);
    void Clear();
    int Count() const { return count; }
    StoredRecord& At(uint32_t slot) { return entries[slot]; }
    const StoredRecord& At(uint32_t slot) const { return entries[slot]; }

    // The waiting keys join the array now (a hash entry costs more).
    void Compact() { Join(); }

    // From the largest key down; None after the last.
    uint32_t First();
    uint32_t Next();

private:
    void Join() const;

    std::vector<StoredRecord> entries;
    std::vector<uint32_t> freeSlots;
    mutable std::vector<std::pair<LONG, uint32_t>> byKey;  // rising keys
    mutable std::unordered_map<LONG, uint32_t> waiting;
    LONG waitingHighest = 0;  // no waiting key is above it
    std::optional<LONG> cursor;
    int count = 0;
};

}  // namespace pmq
