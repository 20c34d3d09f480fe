// Saving a window as a PNG picture.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "toolkit/PMScreenshot.h"

#include <QPixmap>
#include <QWidget>

#include "toolkit/internal/GuiThread.h"
#include "toolkit/internal/HandleTable.h"

using namespace pmq;

// Draws the widget behind the handle into a pixmap on the GUI thread and saves it, with FALSE
// alike for an unknown handle, a null path and a failed save.
BOOL PMGrabWindow(HWND hwnd, const char* pngPath)
{
    return CallOnGui<BOOL>(FALSE, [&]() -> BOOL {
        QWidget* w = Widget(hwnd);
        if (!w || !pngPath)
            return FALSE;
        return w->grab().save(QString::fromUtf8(pngPath), "PNG") ? TRUE : FALSE;
    });
}
