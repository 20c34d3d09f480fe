// The Qt widget behind a window with its own procedure.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "toolkit/internal/ProcWidget.h"

#include <QKeyEvent>
#include <QPainter>

#include "toolkit/PMMessages.h"
#include "toolkit/PMWin.h"
#include "toolkit/internal/Geometry.h"
#include "toolkit/internal/HandleTable.h"
#include "toolkit/internal/PaintContext.h"

namespace pmq {

// Qt events are translated into PM messages and sent to the window's own procedure through its
// handle. Painting registers its painter first, so that drawing code called during WM_PAINT can
// find it. Keys go to the procedure first and to Qt only when it does not take them.
ProcWidget::ProcWidget(QWidget* parent) : QWidget(parent)
{
    setAutoFillBackground(true);  // the system erases the background
    setFocusPolicy(Qt::ClickFocus);
}

void ProcWidget::paintEvent(QPaintEvent*)
{
    HWND hwnd = HandleOf(this);
    QPainter painter(this);
    // Declared after the painter and so destroyed before it: the registered pointer never outlives
    // the painter.
    PaintScope scope(hwnd, &painter);
    WinSendMsg(hwnd, WM_PAINT, 0, 0);
}

void ProcWidget::resizeEvent(QResizeEvent*)
{
    // Done before WM_SIZE is sent, so the procedure sees its children already at their new places.
    KeepChildrenAtBottom(this);
    QSize old = lastSize;
    lastSize = size();
    WinSendMsg(HandleOf(this), WM_SIZE, MPFROM2SHORT(old.width(), old.height()), MPFROM2SHORT(width(), height()));
}

void ProcWidget::keyPressEvent(QKeyEvent* e)
{
    HWND hwnd = HandleOf(this);
    if (e->key() == Qt::Key_F1) {
        WinSendMsg(hwnd, WM_HELP, 0, MPFROM2SHORT(CMDSRC_OTHER, TRUE));
        return;
    }
    MPARAM mp1, mp2;
    // A zero result means the procedure did not use the key, which then gets Qt's default
    // handling.
    if (KeyToChar(e, mp1, mp2) && WinSendMsg(hwnd, WM_CHAR, mp1, mp2))
        return;
    QWidget::keyPressEvent(e);
}

void ProcWidget::changeEvent(QEvent* e)
{
    if (e->type() == QEvent::FontChange)
        WinSendMsg(HandleOf(this), WM_PRESPARAMCHANGED, MPFROMLONG(PP_FONTNAMESIZE), 0);
    QWidget::changeEvent(e);
}

bool KeyToChar(const QKeyEvent* e, MPARAM& mp1, MPARAM& mp2)
{
    USHORT vk = 0;
    switch (e->key()) {
    case Qt::Key_Return: vk = VK_NEWLINE; break;
    case Qt::Key_Enter: vk = VK_ENTER; break;
    case Qt::Key_Tab: vk = VK_TAB; break;
    case Qt::Key_Backtab: vk = VK_BACKTAB; break;
    case Qt::Key_Up: vk = VK_UP; break;
    case Qt::Key_Down: vk = VK_DOWN; break;
    case Qt::Key_Escape: vk = VK_ESC; break;
    default: break;
    }
    USHORT flags = 0;
    USHORT ch = 0;
    if (vk)
        flags |= KC_VIRTUALKEY;
    QString text = e->text();
    // Printable ASCII only. The text of Return is a control character, so that key is reported by
    // its virtual key alone.
    if (!text.isEmpty() && text.at(0).unicode() >= 0x20 && text.at(0).unicode() < 0x7F) {
        flags |= KC_CHAR;
        ch = text.at(0).unicode();
    }
    // Modifiers are added after this test, so Shift pressed alone is no message. mp1 and mp2 are
    // left untouched. Shift+A passes with KC_CHAR and KC_SHIFT, ch = 65 and vk = 0.
    if (!flags)
        return false;
    if (e->modifiers() & Qt::ShiftModifier)
        flags |= KC_SHIFT;
    if (e->modifiers() & Qt::ControlModifier)
        flags |= KC_CTRL;
    if (e->modifiers() & Qt::AltModifier)
        flags |= KC_ALT;
    mp1 = MPFROMSH2CH(flags, 1, 0);
    mp2 = MPFROM2SHORT(ch, vk);
    return true;
}

}  // namespace pmq
