// The entry field control.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "toolkit/PMEntryFieldCtrl.h"

#include "toolkit/PMWin.h"
#include "toolkit/internal/ControlFactory.h"
#include "toolkit/internal/Fatal.h"
#include "toolkit/internal/GuiThread.h"

using namespace pmq;

PMEntryFieldCtrl::~PMEntryFieldCtrl()
{
    // The control owns its window, so it must not outlive the use of that handle elsewhere.
    if (hwnd)
        WinDestroyWindow(hwnd);
}

void PMEntryFieldCtrl::Create(PMWindow* parentWindow, ULONG id, int x, int y, int width, int height)
{
    parent = parentWindow;
    bool made = RunOnGui([&] {
        ControlDesc desc{PMControlKind::EntryField, id, "", 0, MaxChars, 0, 0};
        hwnd = CreateControlAt(desc, parent ? parent->hwnd : NULLHANDLE, x, y, width, height);
    });
    // A null handle is fatal only if the creation really ran; when RunOnGui reports that it did
    // not, hwnd is left as it was.
    if (made)
        Require(hwnd != NULLHANDLE, "hwnd != NULL", "PMEntryFieldCtrl");
}
