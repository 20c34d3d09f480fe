// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

// The owning array under the stores and collections: item pointers, a
// cursor, growth by 30 % when full, and freeing through FreeItem.
//
// A class that overrides FreeItem must call Clear() in its own destructor:
// by the time a base destructor runs, the override is gone.
class PointerArray {
public:
    virtual ~PointerArray();

    PointerArray(const PointerArray&) = delete;
    PointerArray& operator=(const PointerArray&) = delete;

    void* First();         // cursor := 0
    void* Select(int i);   // cursor := i even when out of range; null then
    void RemoveCurrent();  // frees the current item; the cursor then designates the next one
    void Clear();          // frees every item, keeps the array
    int Count() const { return count; }

    int Cursor() const { return cursor; }
    int Capacity() const { return capacity; }
    void* ItemAt(int i) const;  // no cursor change; null when out of range

protected:
    explicit PointerArray(int initialCapacity);

    // Puts item at position (0 .. Count()), the later items one up; the
    // cursor does not move.
    void InsertAt(int position, void* item);
    // Releases the item's memory without running a destructor; every
    // concrete class overrides it.
    virtual void FreeItem(void* item);
    // Exchanges the items (and cursors) of two arrays without copying them;
    // only for arrays of one item type.
    void SwapItems(PointerArray& other);
    // Moves the other array's items to the end of this one, no copies, and
    // leaves the other empty; only for arrays of one item type.
    void TakeItems(PointerArray& other);

private:
    void** items;
    int count;
    int capacity;
    int cursor;
};
