// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

// Private to the toolkit. The painter of the window being painted, so that a
// PMCanvas made during WM_PAINT draws into it.

#include <QPainter>

#include "toolkit/PMTypes.h"

namespace pmq {

class PaintScope {
public:
    PaintScope(HWND hwnd, QPainter* painter);
    ~PaintScope();
    PaintScope(const PaintScope&) = delete;
    PaintScope& operator=(const PaintScope&) = delete;

private:
    HWND hwnd;
    QPainter* previous;
};

QPainter* CurrentPainter(HWND hwnd);

}  // namespace pmq
