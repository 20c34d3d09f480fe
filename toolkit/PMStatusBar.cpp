// The status bar and its cells.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "toolkit/PMStatusBar.h"

#include <QFontMetrics>
#include <QWidget>

#include <cstring>

#include "toolkit/PMCanvas.h"
#include "toolkit/PMWin.h"
#include "toolkit/internal/Fatal.h"
#include "toolkit/internal/GuiThread.h"
#include "toolkit/internal/HandleTable.h"
#include "toolkit/internal/Text.h"

using namespace pmq;

namespace {

// Draws a row of sunken text cells along the bottom of the owner window. The constructor makes the
// window, sets its font and lays it out; adding a cell or changing a text only alters the cell
// array and invalidates the window, and the drawing happens on WM_PAINT. A changed font runs
// Layout again, because the bar's height follows the font. PaintBar and CellExtent work out the
// cell positions by the same rule and have to be changed together.
const char* const BarFont = "9.WarpSans";

}  // namespace

PMStatusBar::PMStatusBar(PMWindow* ownerWindow) : PMCustomCtrl(ownerWindow)
{
    // The position and size are provisional; Layout below replaces them.
    bool made = CreateWindow(0, 4, 4, 400, 22);
    if (!made && OnGuiThread())
        Fatal("hwnd != NULL", "PMStatusBar");
    // The size passed counts the terminating NUL.
    WinSetPresParam(hwnd, PP_FONTNAMESIZE, static_cast<ULONG>(std::strlen(BarFont) + 1), BarFont);
    Layout();
}

bool PMStatusBar::AddCell(int widthDlgUnits)
{
    return CallOnGui<bool>(false, [&] {
        if (cellCount >= MaxCells)
            return false;
        POINTL p{widthDlgUnits, 0};
        // TRUE maps from dialog units to pixels, by the owner's units when there is an owner.
        WinMapDlgPoints(owner ? owner->hwnd : hwnd, &p, 1, TRUE);
        // The width goes to the cell that was last until now, and the new cell takes the rest. A
        // new bar starts with one cell, so the first AddCell fixes the width of cell 0 and makes
        // cell 1 the open-ended one.
        cells[cellCount - 1].width = p.x;
        ++cellCount;
        WinInvalidateRect(hwnd, nullptr, FALSE);
        return true;
    });
}

bool PMStatusBar::AddCellFor(const char* widestText)
{
    return CallOnGui<bool>(false, [&] {
        if (cellCount >= MaxCells)
            return false;
        Cell& cell = cells[cellCount - 1];
        cell.widest = widestText ? widestText : "";
        cell.width = FittedWidth(cell.widest);
        ++cellCount;
        WinInvalidateRect(hwnd, nullptr, FALSE);
        return true;
    });
}

int PMStatusBar::Indent() const
{
    QWidget* w = Widget(hwnd);
    return w ? QFontMetrics(w->font()).averageCharWidth() : 0;
}

int PMStatusBar::FittedWidth(const Estring& text) const
{
    QWidget* w = Widget(hwnd);
    if (!w)
        return 0;
    // The text's indent on the left, as much room on the right, and the frame.
    return QFontMetrics(w->font()).horizontalAdvance(ToQ(text.Text())) + 2 * Indent() + 2;
}

int PMStatusBar::WidthFor(const char* text) const
{
    return CallOnGui<int>(0, [&] { return FittedWidth(text ? text : ""); });
}

bool PMStatusBar::CellTextFits(int index) const
{
    int x = 0, width = 0;
    CellExtent(index, x, width);
    return CallOnGui<bool>(false, [&] {
        QWidget* w = Widget(hwnd);
        if (!w || index < 0 || index >= cellCount)
            return false;
        return QFontMetrics(w->font()).horizontalAdvance(ToQ(cells[index].text.Text())) <= width - Indent() - 1;
    });
}

void PMStatusBar::SetCellText(int index, const char* text)
{
    RunOnGui([&] {
        if (index < 0 || index >= cellCount)
            return;
        cells[index].text = text;
        WinInvalidateRect(hwnd, nullptr, FALSE);
    });
}

Estring PMStatusBar::CellText(int index) const
{
    Estring text;
    RunOnGui([&] {
        if (index >= 0 && index < cellCount)
            text = cells[index].text;
    });
    return text;
}

void PMStatusBar::CellExtent(int index, int& x, int& width) const
{
    // Both stay 0 for an index without a cell.
    x = 0;
    width = 0;
    RunOnGui([&] {
        RECTL r{};
        WinQueryWindowRect(hwnd, &r);
        int border = WinQuerySysValue(HWND_DESKTOP, SV_CXBORDER);
        int left = 0;
        for (int i = 0; i < cellCount; ++i) {
            int w = (i == cellCount - 1) ? r.xRight - left : cells[i].width;
            if (i == index) {
                x = left;
                width = w;
                return;
            }
            // Leaves a gap of two borders between cells. In a bar 400 wide with a border of 1 and
            // a first cell of 100, the last cell starts at 102 and is 298 wide.
            left += w + 2 * border;
        }
    });
}

void PMStatusBar::Layout()
{
    RunOnGui([&] {
        QWidget* w = Widget(hwnd);
        QWidget* parent = w ? w->parentWidget() : nullptr;
        if (!w || !parent)
            return;
        int height = QFontMetrics(w->font()).height() * 12 / 10;
        for (int i = 0; i + 1 < cellCount; ++i)
            if (cells[i].widest.Length() > 0)
                cells[i].width = FittedWidth(cells[i].widest);
        WinSetWindowPos(hwnd, NULLHANDLE, 0, 0, parent->width(), height, SWP_MOVE | SWP_SIZE | SWP_SHOW);
        w->update();
    });
}

void PMStatusBar::PaintBar()
{
    PMCanvas canvas(hwnd);
    if (!canvas.IsValid())
        return;
    int barWidth = canvas.Width();
    int barHeight = canvas.Height();
    int border = WinQuerySysValue(HWND_DESKTOP, SV_CXBORDER);
    canvas.FillRect(0, 0, barWidth, barHeight, SYSCLR_DIALOGBACKGROUND);
    // Centres the text by its lower-case letters: a height of 18 and an ascent of 8 give 5.
    int textY = (barHeight - canvas.LowerCaseAscent()) / 2;
    int x = 0;
    for (int i = 0; i < cellCount; ++i) {
        int w = (i == cellCount - 1) ? barWidth - x : cells[i].width;
        int indent = canvas.AverageCharWidth();
        canvas.DrawTextClipped(x + indent, textY, w - indent - 1, cells[i].text.Text(), SYSCLR_WINDOWTEXT);
        // Sunken: light bottom and right edges, dark top and left.
        int right = x + w - 1;
        int top = barHeight - 1;
        // y counts upward from 0 at the bottom, so this first line is the bottom edge.
        canvas.Line(x, 0, right, 0, SYSCLR_BUTTONLIGHT);
        canvas.Line(right, 0, right, top, SYSCLR_BUTTONLIGHT);
        canvas.Line(x, top, right, top, SYSCLR_BUTTONDARK);
        canvas.Line(x, 0, x, top, SYSCLR_BUTTONDARK);
        x += w + 2 * border;
    }
}

MRESULT PMStatusBar::WindowProc(ULONG msg, MPARAM mp1, MPARAM mp2)
{
    switch (msg) {
    case WM_PAINT: PaintBar(); return 0;
    case WM_PRESPARAMCHANGED: Layout(); return 0;
    default: return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}
