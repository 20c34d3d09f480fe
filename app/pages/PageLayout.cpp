// Stretching a page's controls with the window.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/pages/PageLayout.h"

namespace {

// Works out the boxes of a page's lists from the page size, clamping sizes that the margins would
// push below zero.
int NotNegative(int n) { return n < 0 ? 0 : n; }

}  // namespace

CPageBox StretchBoth(int pageWidth, int pageHeight, int x, int y)
{
    // A 400 x 300 page with x 10 and y 40 gives cx 380 and cy 250.
    return CPageBox{x, y, NotNegative(pageWidth - 2 * x), NotNegative(pageHeight - y - x)};
}

CPageBox StretchHeight(int pageHeight, int x, int y, int width)
{
    return CPageBox{x, y, width, NotNegative(pageHeight - y - x)};
}

CPageBox StretchRightPart(int pageWidth, int pageHeight, int x2, int y2, int margin)
{
    return CPageBox{x2, y2, NotNegative(pageWidth - x2 - margin), NotNegative(pageHeight - y2 - margin)};
}

CPageBox BarAbove(const CPageBox& list, int barHeight)
{
    return CPageBox{list.x, list.y + list.cy, list.cx, barHeight};
}
