#include "foundation/ObjectStore.h"

#include <cstring>
#include <new>

namespace {

constexpr int InitialCapacity = 10;

} // namespace

ObjectStore::ObjectStore()
    : cursor(0), count(0), items(new void*[InitialCapacity]), capacity(InitialCapacity)
{
}

ObjectStore::~ObjectStore()
{
    Clear();
    delete[] items;
}

int ObjectStore::Add(void* item)
{
    if (count == capacity) {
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
    items[count] = item;
    cursor = count;
    return ++count;
}

void* ObjectStore::First()
{
    cursor = 0;
    return ItemAt(0);
}

void* ObjectStore::Select(int i)
{
    cursor = i;
    return ItemAt(i);
}

void* ObjectStore::ItemAt(int i) const
{
    return (i >= 0 && i < count) ? items[i] : nullptr;
}

void ObjectStore::RemoveCurrent()
{
    if (cursor < 0 || cursor >= count) {
        return;
    }
    void* item = items[cursor];
    std::memmove(items + cursor, items + cursor + 1,
                 sizeof(void*) * static_cast<size_t>(count - cursor - 1));
    --count;
    // Out of the array before freeing, so a FreeItem that looks at the store
    // (or takes its lock) sees a consistent state.
    FreeItem(item);
}

void ObjectStore::Clear()
{
    for (int i = 0; i < count; ++i) {
        FreeItem(items[i]);
    }
    count = 0;
}

void ObjectStore::FreeItem(void* item)
{
    ::operator delete(item);
}
