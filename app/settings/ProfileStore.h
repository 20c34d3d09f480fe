// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <cstdint>

#include "foundation/Estring.h"
#include "foundation/EstringStore.h"

// The settings and accounts code sees the profile only through this, so it
// can be tested without a window system and stays independent of the profile
// service behind it. Applications and keys are case-sensitive names.
class CProfileStore {
public:
    virtual ~CProfileStore() = default;

    // False, and out emptied, when the key is absent.
    virtual bool ReadString(const char* app, const char* key, Estring& out) = 0;
    virtual bool WriteString(const char* app, const char* key, const char* value) = 0;

    // Exact-length read: false, and data untouched, when the key is absent or
    // holds a value of another length.
    virtual bool ReadData(const char* app, const char* key, void* data, uint32_t length) = 0;
    virtual bool WriteData(const char* app, const char* key, const void* data, uint32_t length) = 0;

    // True when the key is gone afterwards, also when it was never there.
    virtual bool DeleteKey(const char* app, const char* key) = 0;

    // The application's key names in the profile's order; false when the
    // application has none or cannot be read.
    virtual bool KeyNames(const char* app, EstringStore& names) = 0;

    // Writes between the two reach the file together at the end (once for
    // many keys); calls nest. A store in memory has nothing to gather.
    virtual void BeginUpdate() {}
    virtual void EndUpdate() {}
};

// One update of the store for the lifetime of the object.
class CProfileUpdate {
public:
    explicit CProfileUpdate(CProfileStore& profileStore) : store(profileStore) { store.BeginUpdate(); }
    ~CProfileUpdate() { store.EndUpdate(); }
    CProfileUpdate(const CProfileUpdate&) = delete;
    CProfileUpdate& operator=(const CProfileUpdate&) = delete;

private:
    CProfileStore& store;
};

// Decimal keys: text read with ToInt, so a value that is not a number reads
// as its leading digits or 0; fallback when the key is absent.
int32_t ReadProfileInt(CProfileStore& store, const char* app, const char* key, int32_t fallback);
bool WriteProfileInt(CProfileStore& store, const char* app, const char* key, int32_t value);

// Binary keys of 1 and 4 bytes, little-endian. A missing key, or one of
// another length, leaves value unchanged and gives false.
bool ReadProfileByte(CProfileStore& store, const char* app, const char* key, int8_t& value);
bool WriteProfileByte(CProfileStore& store, const char* app, const char* key, int8_t value);
bool ReadProfileLong(CProfileStore& store, const char* app, const char* key, int32_t& value);
bool WriteProfileLong(CProfileStore& store, const char* app, const char* key, int32_t value);
