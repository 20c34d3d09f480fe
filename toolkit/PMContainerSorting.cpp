// The container's sort order as the user changes it, and rows that move
// in it when they change.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <algorithm>

#include "toolkit/PMContainerDetailCtrl.h"
#include "toolkit/PMWin.h"
#include "toolkit/internal/ContainerModel.h"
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

void PMContainerDetailCtrl::Reposition(uint32_t slot)
{
    ContainerModel* model = Model();
    if (!model || sortColumn < 0)
        return;
    if (!filter.empty()) {
        auto at = std::find(placed.begin(), placed.end(), slot);
        if (at != placed.end()) {
            placed.erase(at);
            placed.insert(placed.begin() + static_cast<std::ptrdiff_t>(Place(placed, slot)), slot);
        }
    }
    const std::vector<uint32_t>& rows = model->Rows();
    int count = static_cast<int>(rows.size());
    int at = model->RowOf(slot);
    if (at < 0)
        return;
    bool afterPrevious = at == 0 || !Before(slot, rows[static_cast<size_t>(at) - 1]);
    bool beforeNext = at + 1 >= count || !Before(rows[static_cast<size_t>(at) + 1], slot);
    if (afterPrevious && beforeNext)
        return;
    // After the last row that does not sort after it, as a new row goes;
    // a move keeps the current and selected rows as they are. The others
    // are in order, so the place is on the side it moves to.
    auto before = [this](uint32_t a, uint32_t b) { return Before(a, b); };
    if (!afterPrevious) {
        auto to = std::upper_bound(rows.begin(), rows.begin() + at, slot, before);
        model->Move(at, static_cast<int>(to - rows.begin()));
    } else {
        auto to = std::upper_bound(rows.begin() + at + 1, rows.end(), slot, before);
        model->Move(at, static_cast<int>(to - rows.begin()) - 1);
    }
}

void PMContainerDetailCtrl::ShowAsProgress(int column)
{
    RunOnGui([&] {
        if (auto* view = WidgetAs<ContainerWidget>(hwnd))
            view->SetProgressColumn(column);
    });
}
