// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "toolkit/PMWindow.h"

// A single-line input field of at most 256 characters. Enter, Tab, Up and
// Down reach the parent's window procedure as WM_CHAR (a nonzero answer
// consumes the key); each change sends WM_CONTROL EN_CHANGE.
class PMEntryFieldCtrl : public PMWindow {
public:
    static constexpr int MaxChars = 256;

    PMEntryFieldCtrl() = default;
    PMEntryFieldCtrl(PMWindow* parentWindow, ULONG controlId, int x, int y, int width, int height)
    {
        Create(parentWindow, controlId, x, y, width, height);
    }
    ~PMEntryFieldCtrl() override;

    void Create(PMWindow* parent, ULONG id, int x, int y, int width, int height);

    PMWindow* parent = nullptr;
};
