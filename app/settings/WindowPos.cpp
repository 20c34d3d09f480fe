// Window positions as stored in the profile.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/settings/WindowPos.h"

namespace {

// Converts the frame's position record to and from its 36 stored bytes, and picks the rectangle
// worth storing. Words are taken apart and rebuilt byte by byte, so the stored form depends on
// neither host byte order nor struct padding. Encode and Decode must list the fields in the same
// order, with cy before cx and y before x.
void Put(uint8_t* at, uint32_t v)
{
    at[0] = uint8_t(v);
    at[1] = uint8_t(v >> 8);
    at[2] = uint8_t(v >> 16);
    at[3] = uint8_t(v >> 24);
}

uint32_t Get(const uint8_t* at)
{
    return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
}

}  // namespace

void CWindowPos::Encode(uint8_t (&bytes)[StoredSize]) const
{
    const uint32_t words[9] = {flags, uint32_t(cy), uint32_t(cx), uint32_t(y), uint32_t(x), insertBehind, window,
        reserved[0], reserved[1]};
    for (int i = 0; i < 9; ++i)
        Put(bytes + 4 * i, words[i]);
}

CWindowPos CWindowPos::Decode(const uint8_t (&bytes)[StoredSize])
{
    CWindowPos p;
    p.flags = Get(bytes);
    p.cy = int32_t(Get(bytes + 4));
    p.cx = int32_t(Get(bytes + 8));
    p.y = int32_t(Get(bytes + 12));
    p.x = int32_t(Get(bytes + 16));
    p.insertBehind = Get(bytes + 20);
    p.window = Get(bytes + 24);
    p.reserved[0] = Get(bytes + 28);
    p.reserved[1] = Get(bytes + 32);
    return p;
}

CWindowPos WindowPosToSave(const CWindowPos& current, const CWindowRestore& restore)
{
    CWindowPos saved = current;
    // Either bit is enough. Only the rectangle is swapped: with flags 0x0800 the saved record
    // still says maximised.
    if (current.flags & (CWindowPos::Minimized | CWindowPos::Maximized)) {
        saved.x = restore.x;
        saved.y = restore.y;
        saved.cx = restore.cx;
        saved.cy = restore.cy;
    }
    return saved;
}
