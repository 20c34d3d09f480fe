// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "foundation/Estring.h"
#include "toolkit/PMMessages.h"
#include "toolkit/PMTypes.h"

// A window handle with the common operations. Every operation may be called
// from any thread (see PMWin.h); on a window that does not exist (hwnd 0, or
// destroyed) it does nothing and reports 0 or false.
class PMWindow {
public:
    PMWindow() = default;
    explicit PMWindow(HWND h) : hwnd(h) {}
    virtual ~PMWindow() = default;

    PMWindow(const PMWindow&) = delete;
    PMWindow& operator=(const PMWindow&) = delete;

    // At most 999 bytes, as the 1000-byte buffer of PM allows.
    Estring GetText() const;
    void SetText(const char* text);
    void SetText(const Estring& text) { SetText(text.Text()); }
    void Enable(bool enable);
    bool IsEnabled() const;
    void Show(bool show);
    bool IsVisible() const;
    void SetFocus();

    // Positions count from the parent's bottom left corner, in pixels.
    void SetSize(int width, int height);
    void SetPosSize(int x, int y, int width, int height);
    void GetPosition(int& x, int& y) const;
    void GetSize(int& width, int& height) const;

    // Dialog units to pixels with this window's font.
    int DlgUnitsToPixelsX(int dlu) const;
    int DlgUnitsToPixelsY(int dlu) const;

    bool PostMsg(ULONG msg, MPARAM mp1 = 0, MPARAM mp2 = 0) const;
    MRESULT SendMsg(ULONG msg, MPARAM mp1 = 0, MPARAM mp2 = 0) const;

    HWND hwnd = NULLHANDLE;
    HAB hab = 1;
};
