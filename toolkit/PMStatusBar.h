// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "foundation/Estring.h"
#include "toolkit/PMCustomCtrl.h"

// A status bar of up to ten cells along the bottom of its owner, each cell
// in a sunken frame; the last cell takes the rest of the bar.
class PMStatusBar : public PMCustomCtrl {
public:
    static constexpr int MaxCells = 10;

    struct Cell {
        Estring text;
        int width = 0;  // pixels; not used for the last cell
    };

    explicit PMStatusBar(PMWindow* owner);

    // Width in dialog units of the owner's window; false when ten cells exist.
    bool AddCell(int widthDlgUnits);
    void SetCellText(int index, const char* text);
    void SetCellText(int index, const Estring& text) { SetCellText(index, text.Text()); }
    Estring CellText(int index) const;
    int CellCount() const { return cellCount; }
    // Left edge and width in pixels of a cell as painted now.
    void CellExtent(int index, int& x, int& width) const;

    // Bottom of the owner, its full width, 1.2 font heights high; the owner
    // runs it whenever it is resized.
    void Layout();

    MRESULT WindowProc(ULONG msg, MPARAM mp1, MPARAM mp2) override;

private:
    void PaintBar();

    Cell cells[MaxCells];
    int cellCount = 1;
};
