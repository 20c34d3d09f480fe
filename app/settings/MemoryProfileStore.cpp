// A profile kept in memory, for tests and a run without a profile file.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/settings/MemoryProfileStore.h"

#include <cstring>

// Keeps profile values as a list of named applications, each with its own list of key and value
// pairs, searched from the front with letter case counting. Reads of a single value go through
// Find and writes through Put. Text and binary data share one byte string per key, so what one
// kind of write stores the other kind of read can see.
const CMemoryProfileStore::Entry* CMemoryProfileStore::Find(const char* app, const char* key) const
{
    for (const App& a : apps) {
        if (a.name != app)
            continue;
        for (const Entry& e : a.entries)
            if (e.first == key)
                return &e;
    }
    return nullptr;
}

// Replacing a value leaves the key at its place in the order; a new key goes to the end. An
// application is added here alone, after the search found none, so its name occurs once.
void CMemoryProfileStore::Put(const char* app, const char* key, std::string value)
{
    for (App& a : apps) {
        if (a.name != app)
            continue;
        for (Entry& e : a.entries) {
            if (e.first == key) {
                e.second = std::move(value);
                return;
            }
        }
        a.entries.emplace_back(key, std::move(value));
        return;
    }
    apps.push_back(App{app, {Entry(key, std::move(value))}});
}

bool CMemoryProfileStore::ReadString(const char* app, const char* key, Estring& out)
{
    out = "";
    const Entry* e = Find(app, key);
    if (!e)
        return false;
    // Copied as C text, so a value from WriteData is cut at its first NUL byte.
    out = e->second.c_str();
    return true;
}

bool CMemoryProfileStore::WriteString(const char* app, const char* key, const char* value)
{
    if (!app || !key)
        return false;
    // A null value removes the key, while an empty text is stored and the key stays.
    if (!value)
        return DeleteKey(app, key);
    Put(app, key, value);
    return true;
}

bool CMemoryProfileStore::ReadData(const char* app, const char* key, void* data, uint32_t length)
{
    const Entry* e = Find(app, key);
    // The size must match exactly: asking for 4 bytes of a 3-byte value fails, and data keeps what
    // the caller had in it.
    if (!e || e->second.size() != length)
        return false;
    std::memcpy(data, e->second.data(), length);
    return true;
}

bool CMemoryProfileStore::WriteData(const char* app, const char* key, const void* data, uint32_t length)
{
    if (!app || !key || (!data && length))
        return false;
    Put(app, key, std::string(static_cast<const char*>(data), length));
    return true;
}

// An absent key or application counts as deleted, so the result is true either way. An application
// that loses its last key stays in the list without entries.
bool CMemoryProfileStore::DeleteKey(const char* app, const char* key)
{
    for (App& a : apps) {
        if (a.name != app)
            continue;
        for (auto it = a.entries.begin(); it != a.entries.end(); ++it) {
            if (it->first == key) {
                a.entries.erase(it);
                return true;
            }
        }
    }
    return true;
}

bool CMemoryProfileStore::KeyNames(const char* app, EstringStore& names)
{
    names.Clear();
    for (const App& a : apps) {
        if (a.name != app)
            continue;
        for (const Entry& e : a.entries)
            names.Add(new Estring(e.first.c_str()));
    }
    // An unknown application and one without keys both give false.
    return names.Count() > 0;
}

bool CMemoryProfileStore::Has(const char* app, const char* key) const { return Find(app, key) != nullptr; }

std::string CMemoryProfileStore::Raw(const char* app, const char* key) const
{
    const Entry* e = Find(app, key);
    return e ? e->second : std::string();
}
