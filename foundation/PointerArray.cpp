// The owning pointer array under the collections.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "foundation/PointerArray.h"

#include <cstring>
#include <new>
#include <utility>

// Keeps owned item pointers packed at the front of a heap array that InsertAt enlarges when it is
// full. First and Select place the cursor, and RemoveCurrent acts on it. RemoveCurrent and Clear,
// which the destructor also runs, give items up through the virtual FreeItem.
PointerArray::PointerArray(int initialCapacity)
    : items(new void*[initialCapacity]), count(0), capacity(initialCapacity), cursor(0)
{
}

PointerArray::~PointerArray()
{
    Clear();
    delete[] items;
}

void PointerArray::InsertAt(int position, void* item)
{
    if (count == capacity) {
        // Integer division: 10 grows to 13, but 3 * 13 / 10 is 3 again, so small arrays need the
        // step of one below.
        int grown = capacity * 13 / 10;
        if (grown <= capacity) {
            grown = capacity + 1;
        }
        void** larger = new void*[grown];
        std::memcpy(larger, items, sizeof(void*) * static_cast<size_t>(count));
        delete[] items;
        items = larger;
        capacity = grown;
    }
    std::memmove(items + position + 1, items + position, sizeof(void*) * static_cast<size_t>(count - position));
    items[position] = item;
    ++count;
}

void* PointerArray::First()
{
    cursor = 0;
    return ItemAt(0);
}

void* PointerArray::Select(int i)
{
    cursor = i;
    return ItemAt(i);
}

void* PointerArray::ItemAt(int i) const { return (i >= 0 && i < count) ? items[i] : nullptr; }

void PointerArray::RemoveCurrent()
{
    if (cursor < 0 || cursor >= count) {
        return;
    }
    void* item = items[cursor];
    // With the last item selected this moves nothing, and the cursor then equals count, so a
    // further call returns early.
    std::memmove(items + cursor, items + cursor + 1, sizeof(void*) * static_cast<size_t>(count - cursor - 1));
    --count;
    // Out of the array before freeing, so a FreeItem that looks at the store
    // (or takes its lock) sees a consistent state.
    FreeItem(item);
}

void PointerArray::Clear()
{
    for (int i = 0; i < count; ++i) {
        FreeItem(items[i]);
    }
    count = 0;
}

void PointerArray::FreeItem(void* item) { ::operator delete(item); }

void PointerArray::SwapItems(PointerArray& other)
{
    std::swap(items, other.items);
    std::swap(count, other.count);
    std::swap(capacity, other.capacity);
    std::swap(cursor, other.cursor);
}

void PointerArray::TakeItems(PointerArray& other)
{
    if (&other == this)
        return;
    for (int i = 0; i < other.count; ++i)
        InsertAt(count, other.items[i]);
    other.count = 0;
    other.cursor = 0;
}
