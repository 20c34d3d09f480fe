// The container's index of records by key.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "toolkit/PMContainerDetailCtrl.h"

#include <algorithm>

// Keeps records in descending key order, with a side batch for keys that arrive out of order.
// Insert appends a key smaller than the last one straight away and puts others in the batch. Join
// merges the batch into the sorted collection before any call that depends on positions, while
// Find and Count work on both places without joining. While the current record is still in the
// batch, cursorKey stands in for the cursor.
const void* CRecordIndex::ItemKey(PMRecord* item) const { return &item->key; }

int CRecordIndex::CompareKeys(const void* key, const void* itemKey) const
{
    // The result is reversed so that larger keys come first: key 5 against item 7 gives 1, which
    // puts 5 after 7.
    LONG k = *static_cast<const LONG*>(key);
    LONG i = *static_cast<const LONG*>(itemKey);
    return (i > k) - (i < k);
}

PMRecord* CRecordIndex::Find(LONG key)
{
    if (auto b = batch.find(key); b != batch.end()) {
        // A batched record has no position yet, so its key is kept until Join can set the cursor
        // on it.
        cursorKey = key;
        return b->second;
    }
    PMRecord* r = TSortedCollection::Lookup(&key);
    if (r)
        cursorKey.reset();
    return r;
}

int CRecordIndex::Insert(PMRecord* record)
{
    if (batch.count(record->key))
        return -1;
    // The duplicate test below moves the cursor, so its position is saved first.
    int at = Cursor();
    bool present = TSortedCollection::Lookup(&record->key) != nullptr;
    TSortedCollection::Select(at);  // the cursor does not move
    if (present)
        return -1;
    int n = TSortedCollection::Count();
    // With 9 and 5 stored, 3 is appended, but 7 goes to the batch.
    if (n == 0 || TSortedCollection::ItemAt(n - 1)->key > record->key)
        InsertAt(n, record);  // past the cursor: it still designates its record
    else
        batch.emplace(record->key, record);
    return 0;
}

void CRecordIndex::Join() const
{
    if (batch.empty())
        return;
    auto* self = const_cast<CRecordIndex*>(this);
    int n = TSortedCollection::Count();
    int at = Cursor();
    // Positions change in the merge, so the current record itself is remembered.
    PMRecord* current = at >= 0 && at < n ? TSortedCollection::ItemAt(at) : nullptr;
    std::vector<PMRecord*> joined;
    joined.reserve(static_cast<size_t>(n) + batch.size());
    for (int i = 0; i < n; ++i)
        joined.push_back(TSortedCollection::ItemAt(i));
    auto middle = joined.insert(joined.end(), batch.size(), nullptr);
    std::transform(batch.begin(), batch.end(), middle, [](const auto& entry) { return entry.second; });
    batch.clear();
    auto larger = [](const PMRecord* a, const PMRecord* b) { return a->key > b->key; };
    std::sort(middle, joined.end(), larger);
    std::inplace_merge(joined.begin(), middle, joined.end(), larger);
    self->PointerArray::Clear();  // frees nothing: the index owns no record
    for (size_t i = 0; i < joined.size(); ++i)
        self->InsertAt(static_cast<int>(i), joined[i]);
    // A remembered batch key wins over the old cursor position, as Find set it later.
    if (cursorKey) {
        LONG key = *cursorKey;
        cursorKey.reset();
        self->TSortedCollection::Lookup(&key);
    } else if (current) {
        self->TSortedCollection::Lookup(&current->key);
    }
}

PMRecord* CRecordIndex::First()
{
    Join();
    cursorKey.reset();
    return TSortedCollection::First();
}

PMRecord* CRecordIndex::Next()
{
    Join();
    return TSortedCollection::Next();
}

PMRecord* CRecordIndex::Select(int i)
{
    Join();
    cursorKey.reset();
    return TSortedCollection::Select(i);
}

PMRecord* CRecordIndex::ItemAt(int i) const
{
    Join();
    return TSortedCollection::ItemAt(i);
}

void CRecordIndex::RemoveCurrent()
{
    Join();
    TSortedCollection::RemoveCurrent();
}

void CRecordIndex::Clear()
{
    batch.clear();
    cursorKey.reset();
    TSortedCollection::Clear();
}

int CRecordIndex::Count() const { return TSortedCollection::Count() + static_cast<int>(batch.size()); }
