// The painter of the paint in progress.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "toolkit/internal/PaintContext.h"

#include <map>

namespace pmq {
namespace {

std::map<HWND, QPainter*> painters;  // GUI thread only

}  // namespace

PaintScope::PaintScope(HWND h, QPainter* painter) : hwnd(h), previous(CurrentPainter(h)) { painters[hwnd] = painter; }

PaintScope::~PaintScope()
{
    if (previous)
        painters[hwnd] = previous;
    else
        painters.erase(hwnd);
}

QPainter* CurrentPainter(HWND hwnd)
{
    auto it = painters.find(hwnd);
    return it == painters.end() ? nullptr : it->second;
}

}  // namespace pmq
