// Numbers in the profile, on top of its texts and bytes.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/settings/ProfileStore.h"

// Turns integers into the two kinds of value a store can hold: decimal text, and fixed-length
// bytes with the lowest byte first. A key has to be read by the partner of the function that wrote
// it, because the byte readers accept only their exact length. They fill a local buffer and assign
// the caller's value only after the store reports success.
int32_t ReadProfileInt(CProfileStore& store, const char* app, const char* key, int32_t fallback)
{
    Estring text;
    if (!store.ReadString(app, key, text))
        return fallback;
    return ToInt(text);
}

bool WriteProfileInt(CProfileStore& store, const char* app, const char* key, int32_t value)
{
    return store.WriteString(app, key, Estring::FromInt(value).Text());
}

bool ReadProfileByte(CProfileStore& store, const char* app, const char* key, int8_t& value)
{
    uint8_t byte = 0;
    if (!store.ReadData(app, key, &byte, 1))
        return false;
    value = static_cast<int8_t>(byte);
    return true;
}

bool WriteProfileByte(CProfileStore& store, const char* app, const char* key, int8_t value)
{
    uint8_t byte = static_cast<uint8_t>(value);
    return store.WriteData(app, key, &byte, 1);
}

bool ReadProfileLong(CProfileStore& store, const char* app, const char* key, int32_t& value)
{
    uint8_t bytes[4];
    if (!store.ReadData(app, key, bytes, sizeof bytes))
        return false;
    // Widening each byte before its shift keeps the arithmetic unsigned: bytes 2C 01 00 00 give 44
    // + 256 = 300 whatever the host's byte order.
    uint32_t v = uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
    value = static_cast<int32_t>(v);
    return true;
}

bool WriteProfileLong(CProfileStore& store, const char* app, const char* key, int32_t value)
{
    uint32_t v = static_cast<uint32_t>(value);
    uint8_t bytes[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    return store.WriteData(app, key, bytes, sizeof bytes);
}
