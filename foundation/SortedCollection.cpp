#include "foundation/SortedCollection.h"

#include <cstring>
#include <new>

namespace {

constexpr int InitialCapacity = 100;

} // namespace

SortedCollection::SortedCollection()
    : items(new void*[InitialCapacity]), count(0), capacity(InitialCapacity), cursor(0)
{
}

SortedCollection::~SortedCollection()
{
    Clear();
    delete[] items;
}

bool SortedCollection::Search(const void* key, int* position) const
{
    int low = 0;
    int high = count - 1;
    while (low <= high) {
        int middle = (low + high) / 2;
        int c = Compare(key, items[middle]);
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
    std::memmove(items + position + 1, items + position,
                 sizeof(void*) * static_cast<size_t>(count - position));
    items[position] = item;
    ++count;
    return 0;
}

void* SortedCollection::Lookup(const void* key)
{
    int position = 0;
    if (!Search(key, &position)) {
        return nullptr;
    }
    cursor = position;
    return items[position];
}

void* SortedCollection::First()
{
    cursor = 0;
    return ItemAt(0);
}

void* SortedCollection::Next()
{
    ++cursor;
    return ItemAt(cursor);
}

void* SortedCollection::Select(int i)
{
    cursor = i;
    return ItemAt(i);
}

void* SortedCollection::ItemAt(int i) const
{
    return (i >= 0 && i < count) ? items[i] : nullptr;
}

void SortedCollection::RemoveCurrent()
{
    if (cursor < 0 || cursor >= count) {
        return;
    }
    void* item = items[cursor];
    std::memmove(items + cursor, items + cursor + 1,
                 sizeof(void*) * static_cast<size_t>(count - cursor - 1));
    --count;
    FreeItem(item);
}

void SortedCollection::Clear()
{
    for (int i = 0; i < count; ++i) {
        FreeItem(items[i]);
    }
    count = 0;
}

void SortedCollection::FreeItem(void* item)
{
    ::operator delete(item);
}

StringCollection::~StringCollection()
{
    Clear();
}

Estring* StringCollection::Lookup(const char* text)
{
    return static_cast<Estring*>(SortedCollection::Lookup(text ? text : ""));
}

const void* StringCollection::KeyOf(void* item) const
{
    return static_cast<Estring*>(item)->Text();
}

int StringCollection::Compare(const void* key, void* item) const
{
    return CompareNoCase(static_cast<const char*>(key), static_cast<Estring*>(item)->Text());
}

void StringCollection::FreeItem(void* item)
{
    delete static_cast<Estring*>(item);
}
