// The Qt tree widget behind the container.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "toolkit/internal/ContainerWidget.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTimer>

#include <algorithm>

#include "toolkit/PMContainerDetailCtrl.h"
#include "toolkit/PMWin.h"
#include "toolkit/internal/HandleTable.h"
#include "toolkit/internal/Icons.h"
#include "toolkit/internal/Text.h"

namespace pmq {
namespace {

class SeparatorDelegate : public QStyledItemDelegate {
public:
    explicit SeparatorDelegate(ContainerWidget* v) : QStyledItemDelegate(v), view(v) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::paint(painter, option, index);
        if (!view->HasSeparator(index.column()))
            return;
        painter->save();
        painter->setPen(option.palette.color(QPalette::Mid));
        painter->drawLine(option.rect.topRight(), option.rect.bottomRight());
        painter->restore();
    }

private:
    ContainerWidget* view;
};

}  // namespace

ContainerWidget::ContainerWidget(QWidget* parent) : QTreeWidget(parent)
{
    setItemDelegate(new SeparatorDelegate(this));
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setIconSize(QSize(16, 16));
    setSortingEnabled(false);  // order is ours: SortBy and SortFn
    header()->setSectionsMovable(false);
    header()->setStretchLastSection(true);
    connect(header(), &QHeaderView::sectionResized, this, [this](int column, int, int) {
        if (!fitting)
            FixColumn(column);
    });
    connect(this, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* item, int) {
        NOTIFYRECORDENTER notify{HandleOf(this), 0, RecordOf(item)};
        Notify(CN_ENTER, MPFROMP(&notify));
    });
}

QVariant RecordItem::data(int column, int role) const
{
    const PMContainerDetailCtrl* cnr = record->container;
    // Columns added after the record was stored show nothing yet.
    if (!cnr || column < 0 || column >= cnr->columnCount || column >= static_cast<int>(record->values.size()))
        return QTreeWidgetItem::data(column, role);
    ULONG type = cnr->columns[column].type;
    PMCellValue value = record->values[column];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        if (type == CFA_STRING)
            return column < static_cast<int>(record->texts.size()) ? ToQ(record->texts[column]) : QString();
        if (type == CFA_ULONG)
            return QString::number(value);
        break;
    case Qt::TextAlignmentRole:
        if (type == CFA_ULONG)
            return static_cast<int>(Qt::AlignRight | Qt::AlignVCenter);
        break;
    case Qt::DecorationRole:
        if (type == CFA_BITMAPORICON) {
            auto* container = static_cast<ContainerWidget*>(treeWidget());
            return container ? container->Icon(static_cast<HPOINTER>(value)) : IconOf(static_cast<HPOINTER>(value));
        }
        break;
    case RecordItem::ValueRole: return QVariant::fromValue<qulonglong>(value);
    case Qt::UserRole:
        if (column == 0)
            return QVariant::fromValue<quintptr>(reinterpret_cast<quintptr>(record));
        break;
    default: break;
    }
    return QTreeWidgetItem::data(column, role);
}

PMRecord* ContainerWidget::RecordOf(const QTreeWidgetItem* item)
{
    if (!item || item->type() != RecordItem::Kind)
        return nullptr;
    return static_cast<const RecordItem*>(item)->record;
}

QIcon ContainerWidget::Icon(HPOINTER pointer)
{
    auto found = icons.find(pointer);
    if (found == icons.end())
        found = icons.emplace(pointer, IconOf(pointer)).first;
    return found->second;
}

void ContainerWidget::ScheduleFit()
{
    if (fitPending)
        return;
    fitPending = true;
    constexpr qint64 FitInterval = 250;  // ms
    qint64 wait = sinceFit.isValid() ? std::max<qint64>(0, FitInterval - sinceFit.elapsed()) : 0;
    QTimer::singleShot(static_cast<int>(wait), this, [this] { Fit(); });
}

void ContainerWidget::SetLeastWidth(int column, int width)
{
    leastWidths[column] = width;
    fitting = true;
    setColumnWidth(column, width);
    fitting = false;
    ScheduleFit();
}

void ContainerWidget::Fit()
{
    fitPending = false;
    sinceFit.start();
    fitting = true;
    const int last = columnCount() - 1;  // the last one stretches
    for (int c = 0; c < last; ++c) {
        if (fixedColumns.count(c))
            continue;
        int title = header()->fontMetrics().horizontalAdvance(headerItem()->text(c)) + 16;
        auto least = leastWidths.find(c);
        int floor = least == leastWidths.end() ? 24 : least->second;
        int wanted = std::max(std::min(std::max(sizeHintForColumn(c), title), 360), floor);
        if (wanted != columnWidth(c))
            setColumnWidth(c, wanted);
    }
    fitting = false;
}

void ContainerWidget::contextMenuEvent(QContextMenuEvent* e)
{
    QTreeWidgetItem* item = nullptr;
    if (e->reason() == QContextMenuEvent::Keyboard)
        item = currentItem();
    else
        // From the global position: the event comes through the viewport in
        // its coordinates, and mapping it again would pick the row above.
        item = itemAt(viewport()->mapFromGlobal(e->globalPos()));
    Notify(CN_CONTEXTMENU, MPFROMP(RecordOf(item)));
}

void ContainerWidget::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_F1) {
        Notify(CN_HELP, MPFROMHWND(HandleOf(this)));
        return;
    }
    bool enter = (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && currentItem();
    QTreeWidget::keyPressEvent(e);
    // Enter on a record opens it; it must not go on to press the dialog's
    // default button as well.
    if (enter)
        e->accept();
}

void ContainerWidget::Notify(unsigned code, MPARAM mp2)
{
    WindowEntry* e = Entry(HandleOf(this));
    if (e)
        WinSendMsg(e->owner, WM_CONTROL, MPFROM2SHORT(e->id, code), mp2);
}

}  // namespace pmq
