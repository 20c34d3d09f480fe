// The window object: text, state, focus and size.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "toolkit/PMWindow.h"

#include "toolkit/PMWin.h"

// Passes each operation on to the matching Win call with the stored handle, so thread changes and
// missing windows are dealt with there. The object keeps no copy of the window's state; each
// getter asks again.
Estring PMWindow::GetText() const
{
    char buffer[1000];
    WinQueryWindowText(hwnd, sizeof buffer, buffer);
    return Estring(buffer);
}

void PMWindow::SetText(const char* text) { WinSetWindowText(hwnd, text); }
void PMWindow::Enable(bool enable) { WinEnableWindow(hwnd, enable); }
bool PMWindow::IsEnabled() const { return WinIsWindowEnabled(hwnd); }
void PMWindow::Show(bool show) { WinShowWindow(hwnd, show); }
bool PMWindow::IsVisible() const { return WinIsWindowVisible(hwnd); }
void PMWindow::SetFocus() { WinSetFocus(HWND_DESKTOP, hwnd); }

// Without SWP_MOVE the two zeros are ignored and the window keeps its place.
void PMWindow::SetSize(int width, int height) { WinSetWindowPos(hwnd, NULLHANDLE, 0, 0, width, height, SWP_SIZE); }

void PMWindow::SetPosSize(int x, int y, int width, int height)
{
    WinSetWindowPos(hwnd, NULLHANDLE, x, y, width, height, SWP_SIZE | SWP_MOVE);
}

void PMWindow::GetPosition(int& x, int& y) const
{
    // Zeroed because WinQueryWindowPos writes nothing for a missing window; the caller then gets
    // 0, 0.
    SWP swp{};
    WinQueryWindowPos(hwnd, &swp);
    x = swp.x;
    y = swp.y;
}

void PMWindow::GetSize(int& width, int& height) const
{
    SWP swp{};
    WinQueryWindowPos(hwnd, &swp);
    width = swp.cx;
    height = swp.cy;
}

int PMWindow::DlgUnitsToPixelsX(int dlu) const
{
    // Only x matters here; the unused y is converted along with it.
    POINTL p{dlu, 0};
    WinMapDlgPoints(hwnd, &p, 1, TRUE);
    return p.x;
}

int PMWindow::DlgUnitsToPixelsY(int dlu) const
{
    POINTL p{0, dlu};
    WinMapDlgPoints(hwnd, &p, 1, TRUE);
    return p.y;
}

bool PMWindow::PostMsg(ULONG msg, MPARAM mp1, MPARAM mp2) const { return WinPostMsg(hwnd, msg, mp1, mp2); }
MRESULT PMWindow::SendMsg(ULONG msg, MPARAM mp1, MPARAM mp2) const { return WinSendMsg(hwnd, msg, mp1, mp2); }
