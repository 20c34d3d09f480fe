// Progress bars in a container column.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "toolkit/internal/ProgressDelegate.h"

#include <QApplication>
#include <QPainter>
#include <QStyleOptionProgressBar>

#include "toolkit/internal/ContainerModel.h"
#include "toolkit/internal/ContainerWidget.h"

namespace pmq {

// Paints a column's cells in two passes through the current style: an item without text gives
// background and selection, then a progress bar carrying the text goes on top. The widget makes
// the delegate as its own child, so Qt deletes it with the widget. While painting, the delegate
// asks the widget back whether the column has a separator.
ProgressDelegate::ProgressDelegate(ContainerWidget* v) : QStyledItemDelegate(v), view(v) {}

void ProgressDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem cell = option;
    initStyleOption(&cell, index);
    // Kept before the clear below, since the bar is drawn only for a non-empty text.
    QString text = cell.text;
    QStyle* style = cell.widget ? cell.widget->style() : QApplication::style();
    // The row's background and selection as in the other columns.
    cell.text.clear();
    style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, cell.widget);
    if (!text.isEmpty()) {
        QStyleOptionProgressBar bar;
        bar.rect = option.rect.adjusted(2, 2, -3, -2);
        bar.state = option.state | QStyle::State_Horizontal;
        bar.direction = option.direction;
        bar.fontMetrics = option.fontMetrics;
        bar.palette = option.palette;
        bar.minimum = 0;
        bar.maximum = 100;
        // The length comes from ValueRole and not from the text: 250 fills the bar to 100, the
        // text stays as it is.
        bar.progress = Filled(index.data(ContainerModel::ValueRole).toULongLong());
        bar.text = text;
        bar.textVisible = true;
        bar.textAlignment = Qt::AlignCenter;
        style->drawControl(QStyle::CE_ProgressBar, &bar, painter, cell.widget);
    }
    if (view->HasSeparator(index.column())) {
        // The painter is shared with the cells drawn next, so the pen must be put back.
        painter->save();
        painter->setPen(option.palette.color(QPalette::Mid));
        painter->drawLine(option.rect.topRight(), option.rect.bottomRight());
        painter->restore();
    }
}

void ContainerWidget::SetProgressColumn(int column)
{
    if (column < 0)
        return;
    setItemDelegateForColumn(column, new ProgressDelegate(this));
    // Wide enough for a bar to be read, not only its text.
    SetLeastWidth(column, 90);
}

}  // namespace pmq
