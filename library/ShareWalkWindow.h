// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <cstdint>

#include "foundation/Estring.h"

// Message box style bits, numbered as the window system takes them.
constexpr uint32_t ShareBoxOk = 0x0000;
constexpr uint32_t ShareBoxError = 0x0040;

// The main window's status code in which a failed file ends the walk without
// a message: the user already knows the connection is gone.
constexpr uint8_t ShareStatusDisconnected = 3;

// What the share walk needs of the main window, which implements it. The walk
// calls it from the login thread; an implementation carries each call to its
// own thread as it needs to.
class CShareWalkWindow {
public:
    virtual ~CShareWalkWindow() = default;

    // The main window's current status code.
    virtual uint8_t Status() = 0;

    // Files announced since login; the window sets it back to 0 when the
    // status becomes Disconnected.
    virtual int32_t SharedCount() = 0;
    virtual void SetSharedCount(int32_t count) = 0;

    // Status-bar cell 1.
    virtual void SetSharedCell(const Estring& text) = 0;

    // A modal box owned by the Login page; returns once it is dismissed.
    virtual void ShowMessageBox(const Estring& caption, const Estring& text, uint32_t flags) = 0;
};
