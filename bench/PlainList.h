// SPDX-License-Identifier: GPL-2.0-or-later
// The plain list the window benchmarks measure against: a table model over
// rows of texts, shown by a tree view with uniform row heights, the way a
// Qt program writes a flat list.
#pragma once

#include <QAbstractTableModel>
#include <QCoreApplication>
#include <QStringList>
#include <QTreeView>

#include <utility>
#include <vector>

namespace bench {

class PlainTextModel : public QAbstractTableModel {
public:
    explicit PlainTextModel(int columns) : columnTotal(columns) {}

    int rowCount(const QModelIndex& parent) const override
    {
        return parent.isValid() ? 0 : static_cast<int>(rows.size());
    }
    int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : columnTotal; }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role != Qt::DisplayRole || !index.isValid())
            return {};
        const QStringList& row = rows[static_cast<size_t>(index.row())];
        return index.column() < row.size() ? row[index.column()] : QString();
    }
    void Append(std::vector<QStringList>&& more)
    {
        if (more.empty())
            return;
        int first = static_cast<int>(rows.size());
        beginInsertRows({}, first, first + static_cast<int>(more.size()) - 1);
        rows.insert(rows.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
        endInsertRows();
    }
    void SetText(int row, int column, const QString& text)
    {
        rows[static_cast<size_t>(row)][column] = text;
        emit dataChanged(index(row, column), index(row, column));
    }

    std::vector<QStringList> rows;

private:
    int columnTotal;
};

struct PlainList {
    explicit PlainList(int columns) : model(columns)
    {
        view.setUniformRowHeights(true);
        view.setRootIsDecorated(false);
        view.setModel(&model);
        view.resize(900, 600);
        view.show();
        QCoreApplication::processEvents();
    }
    PlainTextModel model;
    QTreeView view;
};

}  // namespace bench
