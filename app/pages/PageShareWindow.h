// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "library/ShareWalkWindow.h"
#include "toolkit/PMTypes.h"

class CWindowHost;

// The share walk's view of the main window, for a walk a page starts (the
// login's, or the one that follows a change of the share directories): the
// status bar's shared cell, and message boxes owned by that page.
class CPageShareWindow : public CShareWalkWindow {
public:
    CPageShareWindow(CWindowHost& window, HWND page) : main(window), owner(page) {}

    uint8_t Status() override;
    int32_t SharedCount() override;
    void SetSharedCount(int32_t count) override;
    void SetSharedCell(const Estring& text) override;
    void ShowMessageBox(const Estring& caption, const Estring& text, uint32_t flags) override;

private:
    CWindowHost& main;
    HWND owner;
};
