// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <cstdint>

// The frame's position record as "WindowPos" stores it: nine little-endian
// 32-bit words in this order. Only x, y, cx and cy are applied on load; the
// handles mean nothing to a later run and are kept only for the layout.
struct CWindowPos {
    static constexpr uint32_t Minimized = 0x0400;
    static constexpr uint32_t Maximized = 0x0800;
    static constexpr uint32_t StoredSize = 36;

    uint32_t flags = 0;
    int32_t cy = 0;
    int32_t cx = 0;
    int32_t y = 0;
    int32_t x = 0;
    uint32_t insertBehind = 0;
    uint32_t window = 0;
    uint32_t reserved[2] = {0, 0};

    void Encode(uint8_t (&bytes)[StoredSize]) const;
    static CWindowPos Decode(const uint8_t (&bytes)[StoredSize]);
};

// The frame's restore rectangle: where it goes back to from minimised or
// maximised.
struct CWindowRestore {
    int32_t x = 0;
    int32_t y = 0;
    int32_t cx = 0;
    int32_t cy = 0;
};

// What is saved at exit: the current record, except that a minimised or
// maximised frame keeps its restored rectangle, not the full-screen one.
CWindowPos WindowPosToSave(const CWindowPos& current, const CWindowRestore& restore);
