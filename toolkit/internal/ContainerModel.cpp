// The rows a container shows, as a flat item model over its records.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "toolkit/internal/ContainerModel.h"

#include <QItemSelectionModel>

#include <algorithm>
#include <string>

#include "toolkit/PMContainerDetailCtrl.h"
#include "toolkit/internal/ContainerWidget.h"
#include "toolkit/internal/PackedRecord.h"
#include "toolkit/internal/RecordStore.h"
#include "toolkit/internal/Text.h"

namespace pmq {

// Presents a container's records to its Qt view as a flat table. The model holds only slot
// numbers, in display order; texts and values are decoded from the packed records in the
// container's RecordStore when the view asks. The changing methods announce each change to Qt
// around the edit of the slot list, so that selection and current row follow it. They keep the
// model in step with the container but do not touch the records themselves.
ContainerModel::ContainerModel(ContainerWidget* v) : QAbstractTableModel(v), view(v) {}

void ContainerModel::Attach(PMContainerDetailCtrl* container)
{
    beginResetModel();
    cnr = container;
    rows.clear();
    rows.shrink_to_fit();
    rowOfSlot.clear();
    rowOfSlot.shrink_to_fit();
    columns = std::max(cnr ? cnr->columnCount : 0, 1);
    endResetModel();
}

int ContainerModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(rows.size());
}

int ContainerModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : columns; }

LONG ContainerModel::KeyAt(int row) const
{
    if (!cnr || row < 0 || row >= static_cast<int>(rows.size()))
        return -1;
    return cnr->Store().At(rows[static_cast<size_t>(row)]).key;
}

int ContainerModel::RowOf(uint32_t slot) const { return slot < rowOfSlot.size() ? rowOfSlot[slot] : -1; }

void ContainerModel::Index(size_t from)
{
    for (size_t i = from; i < rows.size(); ++i) {
        uint32_t slot = rows[i];
        if (slot >= rowOfSlot.size())
            rowOfSlot.resize(std::max<size_t>(slot + 1, rowOfSlot.size() * 3 / 2), -1);
        rowOfSlot[slot] = static_cast<int32_t>(i);
    }
}

void ContainerModel::Unindex(uint32_t slot)
{
    if (slot < rowOfSlot.size())
        rowOfSlot[slot] = -1;
}

QVariant ContainerModel::data(const QModelIndex& index, int role) const
{
    int row = index.row(), column = index.column();
    if (!cnr || !index.isValid() || row >= static_cast<int>(rows.size()) || column >= cnr->columnCount)
        return QVariant();
    const unsigned char* block = cnr->Store().At(rows[static_cast<size_t>(row)]).block;
    // Columns added after the record was stored show nothing yet.
    if (column >= RecordColumns(block))
        return QVariant();
    ULONG type = cnr->columns[column].type;
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        if (type == CFA_STRING) {
            std::string scratch;
            return ToQ(RecordText(block, column, scratch));
        }
        if (type == CFA_ULONG)
            return QString::number(RecordValue(block, column));
        break;
    case Qt::TextAlignmentRole:
        if (type == CFA_ULONG)
            return static_cast<int>(Qt::AlignRight | Qt::AlignVCenter);
        break;
    case Qt::DecorationRole:
        if (type == CFA_BITMAPORICON && view)
            return view->Icon(static_cast<HPOINTER>(RecordValue(block, column)));
        break;
    case ValueRole: return QVariant::fromValue<qulonglong>(RecordValue(block, column));
    case Qt::UserRole:
        // The record's key is offered on column 0 only; other columns return nothing for this
        // role.
        if (column == 0)
            return QVariant::fromValue<qlonglong>(cnr->Store().At(rows[static_cast<size_t>(row)]).key);
        break;
    default: break;
    }
    return QVariant();
}

QVariant ContainerModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || !cnr || section < 0 || section >= cnr->columnCount)
        return QVariant();
    const PMContainerField& f = cnr->columns[section];
    if (role == Qt::DisplayRole)
        return ToQ(f.title.Text());
    if (role == Qt::TextAlignmentRole)
        return static_cast<int>((f.type == CFA_ULONG ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    return QVariant();
}

Qt::ItemFlags ContainerModel::flags(const QModelIndex& index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

void ContainerModel::Insert(int at, const uint32_t* list, int count)
{
    if (count <= 0)
        return;
    beginInsertRows(QModelIndex(), at, at + count - 1);
    rows.insert(rows.begin() + at, list, list + count);
    Index(static_cast<size_t>(at));
    endInsertRows();
}

void ContainerModel::RemoveAt(int row)
{
    beginRemoveRows(QModelIndex(), row, row);
    Unindex(rows[static_cast<size_t>(row)]);
    rows.erase(rows.begin() + row);
    Index(static_cast<size_t>(row));
    endRemoveRows();
}

void ContainerModel::Move(int row, int to)
{
    if (to == row)
        return;
    // Qt counts the destination among the rows before the move.
    if (!beginMoveRows(QModelIndex(), row, row, QModelIndex(), to > row ? to + 1 : to))
        return;
    uint32_t slot = rows[static_cast<size_t>(row)];
    rows.erase(rows.begin() + row);
    rows.insert(rows.begin() + to, slot);
    for (int i = std::min(row, to); i <= std::max(row, to); ++i)
        rowOfSlot[rows[static_cast<size_t>(i)]] = i;
    endMoveRows();
}

void ContainerModel::Reorder(std::vector<uint32_t> order)
{
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    QModelIndexList before = persistentIndexList();
    std::vector<uint32_t> list;
    list.reserve(static_cast<size_t>(before.size()));
    for (const QModelIndex& i : before)
        list.push_back(rows[static_cast<size_t>(i.row())]);
    for (uint32_t slot : rows)
        Unindex(slot);
    rows = std::move(order);
    Index(0);
    QModelIndexList after;
    after.reserve(before.size());
    for (qsizetype i = 0; i < before.size(); ++i) {
        int row = RowOf(list[static_cast<size_t>(i)]);
        after.append(row < 0 ? QModelIndex() : index(row, before[i].column()));
    }
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void ContainerModel::Replace(std::vector<uint32_t> order)
{
    QModelIndex current = view ? view->currentIndex() : QModelIndex();
    uint32_t slot = current.isValid() ? rows[static_cast<size_t>(current.row())] : RecordStore::None;
    bool selected = current.isValid() && view->selectionModel()->isSelected(current);
    beginResetModel();
    for (uint32_t old : rows)
        Unindex(old);
    rows = std::move(order);
    Index(0);
    endResetModel();
    if (slot == RecordStore::None || !view)
        return;
    int row = RowOf(slot);
    if (row < 0)
        return;
    view->selectionModel()->setCurrentIndex(index(row, 0),
        selected ? QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows : QItemSelectionModel::NoUpdate);
}

void ContainerModel::RowChanged(int row) { emit dataChanged(index(row, 0), index(row, columns - 1)); }

void ContainerModel::ColumnAdded()
{
    // The first real column takes the place of the placeholder, so going from 0 to 1 inserts
    // nothing and only refreshes the header. Going from 1 to 2 announces column 1 as new.
    int want = std::max(cnr ? cnr->columnCount : 0, 1);
    if (want > columns) {
        beginInsertColumns(QModelIndex(), columns, want - 1);
        columns = want;
        endInsertColumns();
    }
    emit headerDataChanged(Qt::Horizontal, 0, columns - 1);
}

void ContainerModel::HeaderChanged(int column) { emit headerDataChanged(Qt::Horizontal, column, column); }

}  // namespace pmq
