// The Qt dialog behind a dialog window.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "toolkit/internal/DialogWidget.h"

#include <QCloseEvent>
#include <QKeyEvent>

#include "toolkit/PMWin.h"
#include "toolkit/internal/Geometry.h"
#include "toolkit/internal/HandleTable.h"
#include "toolkit/internal/ProcWidget.h"

namespace pmq {

DialogWidget::DialogWidget(QWidget* parent, bool isPage)
    : QDialog(parent, isPage ? Qt::Widget : Qt::Dialog), page(isPage)
{
    // QDialog turns a plain widget type into Qt::Dialog; a page must be a
    // child of its notebook, not a window of its own.
    if (isPage)
        setWindowFlags(Qt::Widget);
    setSizeGripEnabled(false);
}

void DialogWidget::Dismiss(int result)
{
    done(result);  // hides a modeless dialog; ends a modal one's loop
}

void DialogWidget::resizeEvent(QResizeEvent* e)
{
    KeepChildrenAtBottom(this);
    QDialog::resizeEvent(e);
}

void DialogWidget::closeEvent(QCloseEvent* e)
{
    e->ignore();
    WinSendMsg(HandleOf(this), WM_CLOSE, 0, 0);
}

void DialogWidget::keyPressEvent(QKeyEvent* e)
{
    HWND hwnd = HandleOf(this);
    if (e->key() == Qt::Key_F1) {
        WinSendMsg(hwnd, WM_HELP, 0, MPFROM2SHORT(CMDSRC_OTHER, TRUE));
        return;
    }
    MPARAM mp1, mp2;
    if (e->key() != Qt::Key_Escape && KeyToChar(e, mp1, mp2) && WinSendMsg(hwnd, WM_CHAR, mp1, mp2))
        return;
    QDialog::keyPressEvent(e);  // Enter presses the default button, Escape rejects
}

void DialogWidget::reject()
{
    WinSendMsg(HandleOf(this), WM_COMMAND, MPFROMSHORT(DID_CANCEL), MPFROM2SHORT(CMDSRC_OTHER, TRUE));
}

}  // namespace pmq
