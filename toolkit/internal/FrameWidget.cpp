// The Qt widget behind a frame window.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "toolkit/internal/FrameWidget.h"

#include <QCloseEvent>

#include "toolkit/PMWin.h"
#include "toolkit/internal/HandleTable.h"
#include "toolkit/internal/ScreenRoom.h"

namespace pmq {

FrameWidget::FrameWidget() : QWidget(nullptr, Qt::Window) {}

void FrameWidget::closeEvent(QCloseEvent* e)
{
    e->ignore();  // the client decides: default processing ends the message loop
    if (client)
        WinSendMsg(HandleOf(client), WM_CLOSE, 0, 0);
}

void FrameWidget::changeEvent(QEvent* e)
{
    if (e->type() == QEvent::ActivationChange && client)
        WinSendMsg(HandleOf(client), WM_ACTIVATE, MPFROMSHORT(isActiveWindow() ? TRUE : FALSE), 0);
    QWidget::changeEvent(e);
}

void FrameWidget::setVisible(bool visible)
{
    // Whichever way it is shown: a frame never placed by the program keeps
    // the window manager's place, within the screen's room.
    if (visible && !isVisible() && !testAttribute(Qt::WA_Moved))
        FitToScreen(this);
    QWidget::setVisible(visible);
}

void FrameWidget::resizeEvent(QResizeEvent* e)
{
    if (client)
        client->setGeometry(rect());
    QWidget::resizeEvent(e);
}

}  // namespace pmq
