// Controls drawn by the program.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "toolkit/PMCustomCtrl.h"

#include "toolkit/PMWin.h"
#include "toolkit/internal/Geometry.h"
#include "toolkit/internal/GuiThread.h"
#include "toolkit/internal/HandleTable.h"
#include "toolkit/internal/ProcWidget.h"

using namespace pmq;

PMCustomCtrl::PMCustomCtrl(PMWindow* ownerWindow) : owner(ownerWindow) {}

PMCustomCtrl::~PMCustomCtrl()
{
    RunOnGui([&] {
        if (!hwnd)
            return;
        // The derived part of the object is already gone here and WindowProc is pure virtual, so
        // messages sent during the destruction must find no object and get default processing.
        WinSetWindowPtr(hwnd, QWL_USER, nullptr);
        WinDestroyWindow(hwnd);
        hwnd = NULLHANDLE;
    });
}

bool PMCustomCtrl::CreateWindow(ULONG id, int x, int y, int width, int height)
{
    return CallOnGui<bool>(false, [&] {
        QWidget* parent = owner ? Widget(owner->hwnd) : nullptr;
        if (!parent)
            return false;
        auto* w = new ProcWidget(parent);
        HWND h = Register(w, Kind::Custom, id, owner->hwnd, &PMCustomCtrl::StaticProc);
        w->setGeometry(ToQtRect(parent, x, y, width, height));
        // Handled before hwnd is set, so a WindowProc that acts on WM_CREATE cannot use hwnd yet.
        WinSendMsg(h, WM_CREATE, MPFROMP(this), 0);
        hwnd = h;
        w->show();
        return true;
    });
}

MRESULT PMCustomCtrl::StaticProc(HWND h, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    if (msg == WM_CREATE)
        WinSetWindowPtr(h, QWL_USER, PVOIDFROMMP(mp1));
    // The pointer is stored just above for WM_CREATE, so that message already reaches WindowProc.
    // Earlier ones, such as those from setting the geometry, get default processing.
    if (auto* self = static_cast<PMCustomCtrl*>(WinQueryWindowPtr(h, QWL_USER)))
        return self->WindowProc(msg, mp1, mp2);
    return WinDefWindowProc(h, msg, mp1, mp2);
}
