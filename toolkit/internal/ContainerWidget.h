// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

// Private to the toolkit. The detail view of a container. Each row's item
// carries its record; Enter or a double click sends CN_ENTER, the context
// menu request CN_CONTEXTMENU and F1 CN_HELP to the owner.

#include <QElapsedTimer>
#include <QTreeWidget>

#include <functional>
#include <map>
#include <set>

#include "toolkit/PMTypes.h"

struct PMRecord;

namespace pmq {

// A row that shows its record's fields as they are now, so making one costs
// no copies of the texts; Changed repaints it after the record changed.
class RecordItem : public QTreeWidgetItem {
public:
    static constexpr int Kind = QTreeWidgetItem::UserType + 1;
    // A cell's number (a PMCellValue), for the delegates.
    static constexpr int ValueRole = Qt::UserRole + 1;

    explicit RecordItem(PMRecord* r) : QTreeWidgetItem(Kind), record(r) {}
    QVariant data(int column, int role) const override;
    void Changed() { emitDataChanged(); }

    PMRecord* const record;
};

class ContainerWidget : public QTreeWidget {
public:
    explicit ContainerWidget(QWidget* parent);

    static PMRecord* RecordOf(const QTreeWidgetItem* item);
    // Icons by handle, made once: a resource icon is read from its image.
    QIcon Icon(HPOINTER pointer);

    // Columns follow their contents (once per turn of the event loop) until
    // the program or the user gives one a width of its own.
    void ScheduleFit();
    void FixColumn(int column) { fixedColumns.insert(column); }
    // A width the column keeps at least while it follows its contents.
    void SetLeastWidth(int column, int width);
    // A vertical line after the column's cells.
    void SetSeparator(int column) { separators.insert(column); }
    bool HasSeparator(int column) const { return separators.count(column) != 0; }
    // A click on a header goes to the function (ContainerSorting.cpp).
    void SetHeaderClick(std::function<void(int)> onClick);
    // The header's arrow on the column (none for -1).
    void ShowSortIndicator(int column, bool descending);
    // The column's cells drawn as progress bars (ProgressDelegate.cpp).
    void SetProgressColumn(int column);

protected:
    void contextMenuEvent(QContextMenuEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void Notify(unsigned code, MPARAM mp2);
    void Fit();

    std::set<int> fixedColumns;
    std::set<int> separators;
    std::map<int, int> leastWidths;
    std::map<HPOINTER, QIcon> icons;
    std::function<void(int)> headerClick;
    bool fitPending = false;
    bool fitting = false;
    // Measuring the widths lays out the texts of many rows: while a list
    // fills in parts it is done a few times a second, not after each part.
    QElapsedTimer sinceFit;
};

}  // namespace pmq
