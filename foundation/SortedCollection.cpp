// Sorted collections: binary search, insertion and lookup.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "foundation/SortedCollection.h"

namespace {

// Keeps item pointers in key order through one binary search that insertion and lookup share:
// Insert uses the slot where the search failed, Lookup the index where it succeeded. Order and
// equality come from the virtual Compare alone, which StringCollection does without regard to
// case. A stored item's key must not change in a way that alters its order, or later searches can
// miss it.
constexpr int InitialCapacity = 100;

}  // namespace

SortedCollection::SortedCollection() : PointerArray(InitialCapacity) {}

bool SortedCollection::Search(const void* key, int* position) const
{
    int low = 0;
    int high = Count() - 1;
    // When the key is absent, low ends on its insertion slot. With keys a, c, e and key d: middle
    // 1 moves low to 2, middle 2 moves high to 1, and slot 2 lies between c and e.
    while (low <= high) {
        int middle = (low + high) / 2;
        int c = Compare(key, ItemAt(middle));
        if (c < 0) {
            high = middle - 1;
        } else if (c > 0) {
            low = middle + 1;
        } else {
            *position = middle;
            return true;
        }
    }
    *position = low;
    return false;
}

int SortedCollection::Insert(void* item)
{
    int position = 0;
    if (Search(KeyOf(item), &position)) {
        return -1;
    }
    InsertAt(position, item);
    return 0;
}

void* SortedCollection::Lookup(const void* key)
{
    int position = 0;
    if (!Search(key, &position)) {
        return nullptr;
    }
    return Select(position);
}

void* SortedCollection::Next() { return Select(Cursor() + 1); }

StringCollection::~StringCollection() { Clear(); }

Estring* StringCollection::Lookup(const char* text)
{
    return static_cast<Estring*>(SortedCollection::Lookup(text ? text : ""));
}

const void* StringCollection::KeyOf(void* item) const { return static_cast<Estring*>(item)->Text(); }

int StringCollection::Compare(const void* key, void* item) const
{
    return CompareNoCase(static_cast<const char*>(key), static_cast<Estring*>(item)->Text());
}

void StringCollection::FreeItem(void* item) { delete static_cast<Estring*>(item); }
