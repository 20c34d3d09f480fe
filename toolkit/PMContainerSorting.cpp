// The container's sort order as the user changes it, and rows that move
// in it when they change.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <QTreeWidgetItem>

#include "toolkit/PMContainerDetailCtrl.h"
#include "toolkit/PMWin.h"
#include "toolkit/internal/ContainerWidget.h"
#include "toolkit/internal/GuiThread.h"
#include "toolkit/internal/HandleTable.h"

using namespace pmq;

int PMContainerDetailCtrl::SortColumn() const
{
    return CallOnGui<int>(-1, [&] { return sortColumn; });
}

bool PMContainerDetailCtrl::SortDescending() const
{
    return CallOnGui<bool>(false, [&] { return sortDescending; });
}

void PMContainerDetailCtrl::HeaderClicked(int column)
{
    RunOnGui([&] {
        if (column < 0 || column >= columnCount || columns[column].type == CFA_BITMAPORICON)
            return;
        bool descending = column == sortColumn && !sortDescending;
        SortBy(column, descending);
        WindowEntry* e = Entry(hwnd);
        if (e)
            WinSendMsg(e->owner, WM_CONTROL, MPFROM2SHORT(e->id, CN_SORTED), MPFROM2SHORT(column, descending ? 1 : 0));
    });
}

void PMContainerDetailCtrl::ShowSortIndicator()
{
    if (auto* view = WidgetAs<ContainerWidget>(hwnd))
        view->ShowSortIndicator(sortColumn, sortDescending);
}

void PMContainerDetailCtrl::Reposition(PMRecord* r)
{
    auto* item = static_cast<QTreeWidgetItem*>(r->item);
    auto* view = WidgetAs<ContainerWidget>(hwnd);
    if (!item || !view || sortColumn < 0)
        return;
    int count = view->topLevelItemCount();
    int at = view->indexOfTopLevelItem(item);
    if (at < 0)
        return;
    bool afterPrevious = at == 0 || SortFn(ContainerWidget::RecordOf(view->topLevelItem(at - 1)), r, this) <= 0;
    bool beforeNext = at + 1 >= count || SortFn(r, ContainerWidget::RecordOf(view->topLevelItem(at + 1)), this) <= 0;
    if (afterPrevious && beforeNext)
        return;
    bool current = view->currentItem() == item;
    bool selected = item->isSelected();
    // Taking the current row out must not scroll the list to another one.
    bool autoScroll = view->hasAutoScroll();
    view->setAutoScroll(false);
    view->takeTopLevelItem(at);
    --count;
    // After the last row that does not sort after it, as a new row goes.
    int lo = 0, hi = count;
    while (lo < hi) {
        int mid = (lo + hi) / 2;
        if (SortFn(r, ContainerWidget::RecordOf(view->topLevelItem(mid)), this) < 0)
            hi = mid;
        else
            lo = mid + 1;
    }
    view->insertTopLevelItem(lo, item);
    if (!filter.empty() && !Passes(r))
        item->setHidden(true);
    if (current)
        view->setCurrentItem(item, 0, QItemSelectionModel::NoUpdate);
    item->setSelected(selected);
    view->setAutoScroll(autoScroll);
}

void PMContainerDetailCtrl::ShowAsProgress(int column)
{
    RunOnGui([&] {
        if (auto* view = WidgetAs<ContainerWidget>(hwnd))
            view->SetProgressColumn(column);
    });
}
