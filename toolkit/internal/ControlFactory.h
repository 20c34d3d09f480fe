// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

// Private to the toolkit. Makes the widget of one control, gives it a handle
// and turns its Qt signals into WM_COMMAND, WM_CONTROL, WM_HELP and WM_CHAR
// messages for the owner.

#include <QWidget>

#include "toolkit/PMTemplates.h"

class QButtonGroup;

namespace pmq {

struct ControlDesc {
    PMControlKind kind;
    ULONG id;
    const char* text;
    ULONG style;
    LONG limit;
    LONG lower;
    LONG upper;
};

// radioGroup: the group a radio button joins; the factory starts a new one
// when the control is not a radio button or has WS_GROUP.
HWND CreateControl(const ControlDesc& desc, QWidget* parent, HWND owner, QButtonGroup*& radioGroup);

// Enter, Tab, Up and Down that an entry field does not use go to its owner
// as WM_CHAR; a nonzero answer consumes the key.
void ForwardKeysToOwner(QWidget* control);

}  // namespace pmq

namespace pmq {

// A visible control in the parent window at x, y pixels from its bottom
// left, owned by the parent. NULLHANDLE when the parent has no window.
HWND CreateControlAt(const ControlDesc& desc, HWND parent, int x, int y, int cx, int cy);

}  // namespace pmq
