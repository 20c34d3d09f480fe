// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "toolkit/PMWindow.h"

class PMCanvas;

// A top-level frame whose client window's messages go to WindowProc. hwnd is
// the client, hwndFrame the frame. The frame starts hidden.
class PMFrameWindow : public PMWindow {
public:
    // The icon of the given resource id becomes the frame's icon, if there is
    // one; extra flags are accepted for compatibility (menus, accelerators
    // are not attached to frames).
    explicit PMFrameWindow(ULONG resourceId, ULONG extraFlags = 0);
    ~PMFrameWindow() override;

    // Return nonzero for a handled message; zero asks for default
    // processing (WM_CLOSE then ends the message loop). WM_ACTIVATE comes
    // when the frame becomes active (mp1 TRUE) or stops being so.
    virtual MRESULT WindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
    // Offered first on every WM_PAINT; true means painted.
    virtual bool Paint(PMCanvas& canvas);

    // Shows the frame and runs the GUI thread's messages until WM_QUIT; the
    // shutdown begins when it returns.
    void RunMessageLoop();

    void Show(bool show);
    // Shows the frame without taking the keyboard focus from the window
    // the user is in.
    void ShowWithoutFocus();
    // The taskbar's attention flag for the frame (cleared when it is
    // activated), for news in a window the user is not in.
    void Flash();
    bool IsActive() const;
    void Activate();
    void SetTitle(const char* title);
    void SetTitle(const Estring& title) { SetTitle(title.Text()); }
    void PlaceFrame(int x, int y, int width, int height);

    static MRESULT WinProcMain(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

    ULONG frameFlags;
    bool eraseBackground = true;
    HWND hwndFrame = NULLHANDLE;
};
