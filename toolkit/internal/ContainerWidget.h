// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

// Private to the toolkit. The detail view of a container over its model;
// Enter or a double click sends CN_ENTER, the context menu request
// CN_CONTEXTMENU and F1 CN_HELP to the owner.

#include <QElapsedTimer>
#include <QHeaderView>
#include <QIcon>
#include <QTableView>

#include <functional>
#include <map>
#include <set>

#include "toolkit/PMContainerDetailCtrl.h"
#include "toolkit/PMTypes.h"

namespace pmq {

class ContainerModel;

// A flat table: its rows cost the view nothing each (a tree view keeps an
// item per row and lays all of them out again at each insertion).
class ContainerWidget : public QTableView {
public:
    explicit ContainerWidget(QWidget* parent);

    // The column titles.
    QHeaderView* header() const { return horizontalHeader(); }

    ContainerModel* Model() const { return rows; }
    // The key of the record on the index's row; -1 for none.
    LONG KeyOf(const QModelIndex& index) const;
    // Icons by handle, made once: a resource icon is read from its image.
    QIcon Icon(HPOINTER pointer);

    // Columns follow their contents (once per turn of the event loop) until
    // the program or the user gives one a width of its own.
    void ScheduleFit();
    void FixColumn(int column) { fixedColumns.insert(column); }
    // Rows as high as a line of text, and an icon when a column has them.
    void FitRowHeight(bool withIcons);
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
    // Tells the owner about the record of the index (none when invalid).
    void NotifyRecord(unsigned code, const QModelIndex& index);
    void Notify(unsigned code, MPARAM mp2);
    void Fit();
    // The width the column's texts take in the rows around those shown.
    int ContentWidth(int column) const;

    ContainerModel* rows;
    PMRecord notified;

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
    bool fittedEmpty = false;
};

}  // namespace pmq
