// The rows a container shows, as a flat item model over its records.
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

// Private to the toolkit. A row is the slot of a record in the container's
// store; its cells are made from the record's packed block when the view
// asks, so a row costs four bytes here and nothing in Qt objects.

#include <QAbstractTableModel>

#include <cstdint>
#include <vector>

#include "toolkit/PMTypes.h"

class PMContainerDetailCtrl;

namespace pmq {

class ContainerWidget;

class ContainerModel : public QAbstractTableModel {
public:
    // A cell's number (a PMCellValue), for the delegates.
    static constexpr int ValueRole = Qt::UserRole + 1;

    explicit ContainerModel(ContainerWidget* view);

    // The container whose records the rows show; null shows none.
    void Attach(PMContainerDetailCtrl* container);
    PMContainerDetailCtrl* Container() const { return cnr; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    const std::vector<uint32_t>& Rows() const { return rows; }
    LONG KeyAt(int row) const;
    int RowOf(uint32_t slot) const;  // -1 when not shown; no search

    // Changes, each told to the view as the smallest change it is.
    void Insert(int at, const uint32_t* list, int count);
    void RemoveAt(int row);
    // The row to the place it has among the others.
    void Move(int row, int to);
    // The same rows in another order; current and selected rows stay.
    void Reorder(std::vector<uint32_t> order);
    // Other rows; the current row stays when it is among them.
    void Replace(std::vector<uint32_t> order);
    void RowChanged(int row);
    void ColumnAdded();
    void HeaderChanged(int column);

private:
    // The rows from `from` on are where rowOfSlot says.
    void Index(size_t from);
    void Unindex(uint32_t slot);

    ContainerWidget* view;
    PMContainerDetailCtrl* cnr = nullptr;
    std::vector<uint32_t> rows;
    // Each shown slot's row, -1 for the others: an update finds its row at
    // once, not by a search through a long list.
    std::vector<int32_t> rowOfSlot;
    int columns = 1;
};

}  // namespace pmq
