// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "foundation/PointerArray.h"

// Owning array of item pointers in insertion order, with a cursor.
// Walk it with Select(i) for i = 0 .. Count() - 1, or take the head with
// First() followed by RemoveCurrent().
//
// A class that overrides FreeItem must call Clear() in its own destructor:
// by the time a base destructor runs, the override is gone.
class ObjectStore : public PointerArray {
public:
    ObjectStore();

    int Add(void* item);  // appends; cursor on the new item; returns the new count
};

template <typename T>
class TObjectStore : public ObjectStore {
public:
    ~TObjectStore() override { Clear(); }

    int Add(T* item) { return ObjectStore::Add(item); }
    T* First() { return static_cast<T*>(ObjectStore::First()); }
    T* Select(int i) { return static_cast<T*>(ObjectStore::Select(i)); }
    T* ItemAt(int i) const { return static_cast<T*>(ObjectStore::ItemAt(i)); }
    // The other store's items become this one's and this one's the other's.
    void Swap(TObjectStore<T>& other) { SwapItems(other); }
    // The other store's items move to the end of this one; it is left empty.
    void Append(TObjectStore<T>& other) { TakeItems(other); }

protected:
    void FreeItem(void* item) override { delete static_cast<T*>(item); }
};
