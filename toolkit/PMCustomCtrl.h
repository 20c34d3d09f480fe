// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "toolkit/PMWindow.h"

// The base of custom-drawn controls. The derived class creates the window
// (CreateWindow) with the object as creation data; StaticProc then hands
// every message to WindowProc: WM_PAINT (draw with a PMCanvas on hwnd),
// WM_SIZE, WM_PRESPARAMCHANGED on a font change, WM_CHAR, WM_DESTROY.
class PMCustomCtrl : public PMWindow {
public:
    explicit PMCustomCtrl(PMWindow* owner);
    // Clears the object pointer from the window's data, then destroys it.
    ~PMCustomCtrl() override;

    virtual MRESULT WindowProc(ULONG msg, MPARAM mp1, MPARAM mp2) = 0;

    static MRESULT StaticProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

    PMWindow* owner;

protected:
    // A child of the owner's window at x, y (from its bottom left).
    // Returns false when the owner has no window.
    bool CreateWindow(ULONG id, int x, int y, int width, int height);
};
