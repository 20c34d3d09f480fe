// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <span>

#include "toolkit/PMTemplates.h"
#include "toolkit/PMWindow.h"

// The input fields of the chat and channel windows are 8 dialog units high
// and sit 4 above the bottom. PM draws an entry field's frame outside that
// rectangle, Qt inside it, so the field grows by the frame on both sides to
// leave its text the room PM gives it.
inline constexpr int ChatInputY = 4;
inline constexpr int ChatInputHeight = 8;
inline constexpr int EntryFrame = 2;

struct CControlRect {
    int x = 0;
    int y = 0;
    int cx = 0;
    int cy = 0;
};

// Dialog units to pixels with a window's font, for the windows that make
// their controls themselves.
class CDluPlacer {
public:
    explicit CDluPlacer(const PMWindow* placed) : window(placed) {}

    int X(int dlu) const { return window->DlgUnitsToPixelsX(dlu); }
    int Y(int dlu) const { return window->DlgUnitsToPixelsY(dlu); }
    // The control of the layout with that id, in pixels; all zero when absent.
    CControlRect Rect(std::span<const PMControlTemplate> layout, ULONG id) const;
    // The input field along the bottom of a client width pixels wide.
    CControlRect InputRect(int width) const;

private:
    const PMWindow* window;
};
