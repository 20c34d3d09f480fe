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
        int width = 0;   // pixels; not used for the last cell
        Estring widest;  // the text it is sized for, if any
    };

    explicit PMStatusBar(PMWindow* owner);

    // Width in dialog units of the owner's window; false when ten cells exist.
    bool AddCell(int widthDlgUnits);
    // As wide as the widest text the cell will show needs in the bar's
    // font, and again whenever the font changes (a scale, a setting).
    bool AddCellFor(const char* widestText);
    // The width in pixels of a cell that shows text whole.
    int WidthFor(const char* text) const;
    // Whether the cell shows its whole text now, without an ellipsis.
    bool CellTextFits(int index) const;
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
    int FittedWidth(const Estring& text) const;
    int Indent() const;

    Cell cells[MaxCells];
    int cellCount = 1;
};
