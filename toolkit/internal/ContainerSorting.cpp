// The container's header: clicks that sort and the arrow that shows how.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <QHeaderView>

#include <utility>

#include "toolkit/internal/ContainerWidget.h"

namespace pmq {

void ContainerWidget::SetHeaderClick(std::function<void(int)> onClick)
{
    bool first = !headerClick;
    headerClick = std::move(onClick);
    if (!first)
        return;
    header()->setSectionsClickable(true);
    connect(header(), &QHeaderView::sectionClicked, this, [this](int column) {
        if (headerClick)
            headerClick(column);
    });
}

void ContainerWidget::ShowSortIndicator(int column, bool descending)
{
    header()->setSortIndicatorShown(column >= 0);
    // Sorting stays ours (sortingEnabled is off): the arrow only shows it.
    header()->setSortIndicator(column, descending ? Qt::DescendingOrder : Qt::AscendingOrder);
}

}  // namespace pmq
