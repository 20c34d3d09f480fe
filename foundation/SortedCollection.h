// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "foundation/Estring.h"
#include "foundation/PointerArray.h"

// Owning array of item pointers kept in key order, keys unique, found by
// binary search. A concrete collection says what an item's key is (KeyOf)
// and how a key sorts against an item (Compare).
//
// A class that overrides FreeItem must call Clear() in its own destructor:
// by the time a base destructor runs, the override is gone.
class SortedCollection : public PointerArray {
public:
    SortedCollection();

    // 0 when inserted; -1 for a duplicate key, and the item stays with the
    // caller. The cursor does not move.
    int Insert(void* item);
    void* Lookup(const void* key);  // cursor on the match; unchanged when absent
    void* Next();                   // cursor + 1; null past the end

protected:
    virtual const void* KeyOf(void* item) const = 0;
    // Negative when key sorts before the item's key, 0 equal, positive after.
    virtual int Compare(const void* key, void* item) const = 0;

private:
    // True when found at *position; otherwise *position is where it belongs.
    bool Search(const void* key, int* position) const;
};

template <typename T>
class TSortedCollection : public SortedCollection {
public:
    ~TSortedCollection() override { Clear(); }

    int Insert(T* item) { return SortedCollection::Insert(item); }
    T* Lookup(const void* key) { return static_cast<T*>(SortedCollection::Lookup(key)); }
    T* First() { return static_cast<T*>(SortedCollection::First()); }
    T* Next() { return static_cast<T*>(SortedCollection::Next()); }
    T* Select(int i) { return static_cast<T*>(SortedCollection::Select(i)); }
    T* ItemAt(int i) const { return static_cast<T*>(SortedCollection::ItemAt(i)); }

protected:
    virtual const void* ItemKey(T* item) const = 0;
    virtual int CompareKeys(const void* key1, const void* key2) const = 0;

    const void* KeyOf(void* item) const override { return ItemKey(static_cast<T*>(item)); }
    int Compare(const void* key, void* item) const override { return CompareKeys(key, ItemKey(static_cast<T*>(item))); }
    void FreeItem(void* item) override { delete static_cast<T*>(item); }
};

// Case-insensitive set of texts (the session's shared list of paths).
class StringCollection : public SortedCollection {
public:
    ~StringCollection() override;

    int Insert(Estring* text) { return SortedCollection::Insert(text); }
    Estring* Lookup(const char* text);
    Estring* Lookup(const Estring& text) { return Lookup(text.Text()); }
    Estring* First() { return static_cast<Estring*>(SortedCollection::First()); }
    Estring* Next() { return static_cast<Estring*>(SortedCollection::Next()); }
    Estring* Select(int i) { return static_cast<Estring*>(SortedCollection::Select(i)); }
    Estring* ItemAt(int i) const { return static_cast<Estring*>(SortedCollection::ItemAt(i)); }

protected:
    const void* KeyOf(void* item) const override;
    int Compare(const void* key, void* item) const override;
    void FreeItem(void* item) override;
};
