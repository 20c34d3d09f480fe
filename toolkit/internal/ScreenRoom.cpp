// Keeping top-level windows within reach on the screens there are.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "toolkit/internal/ScreenRoom.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace pmq {

// Picks the screen sharing the largest area with the window and takes the window's frame off its
// available area. KeepOnScreen shrinks and moves a window into that room, FitToScreen only shrinks
// it. Both do nothing when the room is empty or the window fits already.
QRect RoomOnScreen(QWidget* top, const QRect& g)
{
    QScreen* screen = nullptr;
    int best = 0;
    for (QScreen* s : QGuiApplication::screens()) {
        QRect common = s->availableGeometry().intersected(g);
        int area = common.isEmpty() ? 0 : common.width() * common.height();
        if (area > best) {
            best = area;
            screen = s;
        }
    }
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return QRect();
    QMargins frame = top->windowHandle() ? top->windowHandle()->frameMargins() : QMargins();
    if (frame.isNull()) {
        // Not decorated yet: room for a title bar and a border.
        int bar = top->style()->pixelMetric(QStyle::PM_TitleBarHeight);
        frame = QMargins(4, bar > 0 ? bar : 24, 4, 4);
    }
    // A widget's geometry leaves its frame out, so the room has to leave it out as well.
    return screen->availableGeometry().marginsRemoved(frame);
}

void KeepOnScreen(QWidget* top)
{
    QRect g = top->geometry();
    QRect room = RoomOnScreen(top, g);
    if (room.isEmpty())
        return;
    int width = std::min(g.width(), room.width());
    int height = std::min(g.height(), room.height());
    // The width was cut to the room first, so the upper bound cannot fall below the lower. In a
    // room from 4, 1000 wide, a window 300 wide at 900 moves to 704.
    int x = std::clamp(g.x(), room.left(), room.left() + room.width() - width);
    int y = std::clamp(g.y(), room.top(), room.top() + room.height() - height);
    QRect fitted(x, y, width, height);
    if (fitted != g)
        top->setGeometry(fitted);
}

void FitToScreen(QWidget* top)
{
    QRect room = RoomOnScreen(top, top->geometry());
    if (room.isEmpty())
        return;
    QSize fitted = top->size().boundedTo(room.size());
    if (fitted != top->size())
        top->resize(fitted);
}

}  // namespace pmq
