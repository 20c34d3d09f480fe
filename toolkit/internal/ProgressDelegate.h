// The delegate that draws a container column's cells as progress bars.
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QStyledItemDelegate>

namespace pmq {

class ContainerWidget;

// Private to the toolkit. A cell as a bar filled to its value (a
// percentage, never drawn above 100) with the cell's text on it; a cell
// without text is drawn as an empty cell.
class ProgressDelegate : public QStyledItemDelegate {
public:
    explicit ProgressDelegate(ContainerWidget* view);
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // The part of the bar drawn for a value.
    static int Filled(unsigned long long value) { return value > 100 ? 100 : static_cast<int>(value); }

private:
    ContainerWidget* view;
};

}  // namespace pmq
