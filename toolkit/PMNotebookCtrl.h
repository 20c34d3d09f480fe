// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "foundation/Estring.h"
#include "toolkit/PMWindow.h"

class PMDialog;

// A tabbed notebook whose pages are dialogs, each with a status line under
// it. The owner (the parent window) receives WM_CONTROL with BKN_NEWPAGESIZE
// whenever the page area changes size, and BKN_PAGESELECTED when a page
// comes to the top.
class PMNotebookCtrl : public PMWindow {
public:
    PMNotebookCtrl() = default;
    PMNotebookCtrl(PMWindow* parentWindow, ULONG controlId, int x, int y, int width, int height)
    {
        Create(parentWindow, controlId, x, y, width, height);
    }
    ~PMNotebookCtrl() override;

    void Create(PMWindow* parent, ULONG id, int x, int y, int width, int height);

    // Loads the dialog as the new last page; returns the page id.
    ULONG AddPage(PMDialog* dialog, const char* tabText);
    void SetStatusText(ULONG pageId, const char* text);
    Estring StatusText(ULONG pageId) const;
    void TurnToPage(ULONG pageId);
    ULONG TopPageId() const;
    // The top page's tab text, "~" included, at most 100 bytes.
    Estring TopPageText() const;
    // The page area the notebook's present size leaves for a page.
    void PageSize(int& width, int& height) const;
    int PageCount() const;

    PMWindow* parent = nullptr;
    ULONG id = 0;
};
