// The Qt widgets behind the notebook and its pages.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "toolkit/internal/NotebookWidget.h"

#include <QStackedWidget>
#include <QStyle>
#include <QTabBar>

#include "toolkit/PMWin.h"
#include "toolkit/internal/HandleTable.h"

namespace pmq {

// Qt's tab and resize events are turned into WM_CONTROL messages for the notebook's owner, which
// can then ask PageArea how large a page may be. PageHolder divides each tab the same way: a
// status line of StatusHeight at the bottom and the page dialog in the rest.
NotebookWidget::NotebookWidget(QWidget* parent) : QTabWidget(parent)
{
    setTabPosition(QTabWidget::North);
    setDocumentMode(false);
    connect(this, &QTabWidget::currentChanged, this, [this](int) {
        WindowEntry* e = Entry(HandleOf(this));
        // A tab change or resize before the notebook is registered finds no entry and sends
        // nothing.
        if (e)
            WinSendMsg(e->owner, WM_CONTROL, MPFROM2SHORT(e->id, BKN_PAGESELECTED), MPFROMHWND(e->hwnd));
    });
}

QSize NotebookWidget::PageArea() const
{
    QSize area;
    auto* stack = findChild<QStackedWidget*>();
    if (isVisible() && stack)
        area = stack->size();
    else {
        // Until the notebook is shown the stack may not be laid out, so its size is worked out:
        // 400 by 300 with a frame of 2 and tabs 30 high leaves 396 by 266, less the status line.
        int frame = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);
        area = QSize(width() - 2 * frame, height() - tabBar()->sizeHint().height() - 2 * frame);
    }
    area.setHeight(area.height() - PageHolder::StatusHeight(this));
    return area.expandedTo(QSize(0, 0));
}

void NotebookWidget::resizeEvent(QResizeEvent* e)
{
    QTabWidget::resizeEvent(e);
    WindowEntry* entry = Entry(HandleOf(this));
    if (entry)
        WinSendMsg(entry->owner, WM_CONTROL, MPFROM2SHORT(entry->id, BKN_NEWPAGESIZE), MPFROMHWND(entry->hwnd));
}

PageHolder::PageHolder(QWidget* parent) : QWidget(parent), status(new QLabel(this))
{
    status->setTextFormat(Qt::PlainText);
    status->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

int PageHolder::StatusHeight(const QWidget* w) { return w->fontMetrics().height() + 4; }

void PageHolder::resizeEvent(QResizeEvent*)
{
    int sh = StatusHeight(this);
    status->setGeometry(4, height() - sh, width() - 8, sh);
    if (page)
        page->setGeometry(0, 0, width(), height() - sh);
}

}  // namespace pmq
