#pragma once

// Owning array of item pointers in insertion order, with a cursor.
// Walk it with Select(i) for i = 0 .. Count() - 1, or take the head with
// First() followed by RemoveCurrent().
//
// A class that overrides FreeItem must call Clear() in its own destructor:
// by the time a base destructor runs, the override is gone.
class ObjectStore {
public:
    ObjectStore();
    virtual ~ObjectStore();

    ObjectStore(const ObjectStore&) = delete;
    ObjectStore& operator=(const ObjectStore&) = delete;

    int Add(void* item);     // appends; cursor on the new item; returns the new count
    void* First();           // cursor := 0
    void* Select(int i);     // cursor := i even when out of range; null then
    void RemoveCurrent();    // frees the current item; the cursor then designates the next one
    void Clear();            // frees every item, keeps the array
    int Count() const { return count; }

    int Cursor() const { return cursor; }
    int Capacity() const { return capacity; }
    void* ItemAt(int i) const;  // no cursor change; null when out of range

protected:
    // Releases the item's memory without running a destructor; every
    // concrete store overrides it.
    virtual void FreeItem(void* item);

private:
    int cursor;
    int count;
    void** items;
    int capacity;
};

template <typename T>
class TObjectStore : public ObjectStore {
public:
    ~TObjectStore() override { Clear(); }

    int Add(T* item) { return ObjectStore::Add(item); }
    T* First() { return static_cast<T*>(ObjectStore::First()); }
    T* Select(int i) { return static_cast<T*>(ObjectStore::Select(i)); }
    T* ItemAt(int i) const { return static_cast<T*>(ObjectStore::ItemAt(i)); }

protected:
    void FreeItem(void* item) override { delete static_cast<T*>(item); }
};
