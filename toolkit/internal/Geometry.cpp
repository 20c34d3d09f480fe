// Coordinates: bottom-up positions and dialog units to pixels.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "toolkit/internal/Geometry.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>
#include <QVariant>

#include "toolkit/internal/HandleTable.h"

namespace pmq {
namespace {

// Two coordinate systems meet here: PM measures y upward from the bottom edge of the parent, Qt
// downward from the top. ToQtRect and ToPmPos are each other's inverse, and both rest on
// LayoutHeight, so a parent's recorded height has to be current before its children are placed or
// asked for their position.
const char* const LayoutHeightProperty = "pmLayoutHeight";

int ScreenHeight()
{
    QScreen* s = QGuiApplication::primaryScreen();
    return s ? s->geometry().height() : 768;
}

}  // namespace

int LayoutHeight(const QWidget* parent)
{
    if (!parent)
        return ScreenHeight();
    QVariant v = parent->property(LayoutHeightProperty);
    return v.isValid() ? v.toInt() : parent->height();
}

void SetLayoutHeight(QWidget* parent, int height) { parent->setProperty(LayoutHeightProperty, height); }

void KeepChildrenAtBottom(QWidget* parent)
{
    int old = LayoutHeight(parent);
    int delta = parent->height() - old;
    // Recorded before the early return, so even a parent that never had a recorded height has one
    // from here on.
    SetLayoutHeight(parent, parent->height());
    if (delta == 0)
        return;
    for (QObject* o : parent->children()) {
        auto* w = qobject_cast<QWidget*>(o);
        if (w && !w->isWindow() && HandleOf(w))
            w->move(w->x(), w->y() + delta);
    }
}

QRect ToQtRect(const QWidget* parent, int x, int y, int cx, int cy)
{
    // With a parent 100 high, y = 10 and cy = 20 give a Qt top of 100 - 10 - 20 = 70.
    return QRect(x, LayoutHeight(parent) - y - cy, cx, cy);
}

void ToPmPos(const QWidget* widget, int& x, int& y)
{
    const QWidget* parent = widget->isWindow() ? nullptr : widget->parentWidget();
    QRect g = widget->geometry();
    x = g.x();
    y = LayoutHeight(parent) - g.y() - g.height();
}

int DluToPixelsX(const QFont& font, int dlu)
{
    QFontMetrics fm(font);
    // Multiplied first to keep the fraction: 10 units at a width of 7 give 70 / 4 = 17, while 7 /
    // 4 first would give 10.
    return dlu * fm.averageCharWidth() / 4;
}

int DluToPixelsY(const QFont& font, int dlu)
{
    QFontMetrics fm(font);
    return dlu * fm.height() / 8;
}

}  // namespace pmq
