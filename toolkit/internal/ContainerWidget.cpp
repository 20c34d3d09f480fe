// The Qt table view behind the container.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "toolkit/internal/ContainerWidget.h"

#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTimer>

#include <algorithm>
#include <cmath>

#include "toolkit/PMContainerDetailCtrl.h"
#include "toolkit/PMWin.h"
#include "toolkit/internal/ContainerModel.h"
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

ContainerWidget::ContainerWidget(QWidget* parent) : QTableView(parent), rows(new ContainerModel(this))
{
    setModel(rows);
    setItemDelegate(new SeparatorDelegate(this));
    setShowGrid(false);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    setTabKeyNavigation(false);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    QHeaderView* side = verticalHeader();
    side->hide();
    side->setSectionResizeMode(QHeaderView::Fixed);
    side->setMinimumSectionSize(1);
    header()->setHighlightSections(false);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setIconSize(QSize(16, 16));
    FitRowHeight(false);
    setSortingEnabled(false);  // order is ours: SortBy and SortFn
    header()->setSectionsMovable(false);
    header()->setStretchLastSection(true);
    // Column widths fit the rows shown and some around them: Qt's own
    // thousand rows for each column held the window some 20 ms at each fit
    // while a long list came in.
    header()->setResizeContentsPrecision(200);
    // A width the user drags keeps; the header's own changes (the last
    // column stretching, columns added after it) do not.
    connect(header(), &QHeaderView::sectionResized, this, [this](int column, int, int) {
        if (!fitting && QGuiApplication::mouseButtons() != Qt::NoButton)
            FixColumn(column);
    });
    connect(this, &QAbstractItemView::activated, this,
        [this](const QModelIndex& index) { NotifyRecord(CN_ENTER, index); });
}

LONG ContainerWidget::KeyOf(const QModelIndex& index) const { return index.isValid() ? rows->KeyAt(index.row()) : -1; }

QIcon ContainerWidget::Icon(HPOINTER pointer)
{
    auto found = icons.find(pointer);
    if (found == icons.end())
        found = icons.emplace(pointer, IconOf(pointer)).first;
    return found->second;
}

void ContainerWidget::FitRowHeight(bool withIcons)
{
    // Every row as high as a line of text (and an icon) in a cell.
    QStyleOptionViewItem cell;
    initViewItemOption(&cell);
    cell.features |= QStyleOptionViewItem::HasDisplay;
    cell.text = QStringLiteral("Xy");
    if (withIcons) {
        cell.features |= QStyleOptionViewItem::HasDecoration;
        cell.decorationSize = iconSize();
    }
    QSize size = style()->sizeFromContents(QStyle::CT_ItemViewItem, &cell, QSize(), this);
    verticalHeader()->setDefaultSectionSize(std::max(size.height(), 1));
}

void ContainerWidget::ScheduleFit()
{
    if (fitPending)
        return;
    fitPending = true;
    constexpr qint64 FitInterval = 250;  // ms
    // The first rows of an empty list are fitted at once.
    qint64 wait = sinceFit.isValid() && !fittedEmpty ? std::max<qint64>(0, FitInterval - sinceFit.elapsed()) : 0;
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
    fittedEmpty = rows->rowCount() == 0;
    fitting = true;
    const int last = rows->columnCount() - 1;  // the last one stretches
    for (int c = 0; c < last; ++c) {
        if (fixedColumns.count(c))
            continue;
        QString text = rows->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        int title = header()->fontMetrics().horizontalAdvance(text) + 16;
        auto least = leastWidths.find(c);
        int floor = least == leastWidths.end() ? 24 : least->second;
        int wanted = std::max(std::min(std::max(ContentWidth(c), title), 360), floor);
        // While rows are shown a column only grows: figures that change
        // every second do not make the columns beside them jump.
        if (rows->rowCount() > 0)
            wanted = std::max(wanted, columnWidth(c));
        if (wanted != columnWidth(c))
            setColumnWidth(c, wanted);
    }
    fitting = false;
}

int ContainerWidget::ContentWidth(int column) const
{
    // As the style measures a cell of one line (its text and a margin each
    // side), without laying each text out as a paragraph: Qt's own measure
    // held the window some 10 ms at each fit of a long list.
    const int total = rows->rowCount();
    if (total == 0)
        return -1;
    // The rows shown, and as many after (or before) them as the precision
    // takes, as Qt picks them.
    const int most = std::max(header()->resizeContentsPrecision(), 1);
    int first = std::max(rowAt(0), 0);
    int last = std::min(first + most, total);
    first = std::max(0, last - most);
    const QFontMetricsF metrics(font());
    const int margin = 2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1);
    int widest = 0;
    for (int r = first; r < last; ++r) {
        QString text = rows->data(rows->index(r, column), Qt::DisplayRole).toString();
        if (!text.isEmpty())
            widest = std::max(widest, static_cast<int>(std::ceil(metrics.horizontalAdvance(text))) + margin);
    }
    return widest;
}

void ContainerWidget::contextMenuEvent(QContextMenuEvent* e)
{
    QModelIndex index;
    if (e->reason() == QContextMenuEvent::Keyboard)
        index = currentIndex();
    else
        // From the global position: the event comes through the viewport in
        // its coordinates, and mapping it again would pick the row above.
        index = indexAt(viewport()->mapFromGlobal(e->globalPos()));
    NotifyRecord(CN_CONTEXTMENU, index);
}

void ContainerWidget::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_F1) {
        Notify(CN_HELP, MPFROMHWND(HandleOf(this)));
        return;
    }
    bool enter = (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && currentIndex().isValid();
    QTableView::keyPressEvent(e);
    // Enter on a record opens it; it must not go on to press the dialog's
    // default button as well.
    if (enter)
        e->accept();
}

void ContainerWidget::NotifyRecord(unsigned code, const QModelIndex& index)
{
    // Rows hold no record objects: the one named stays until the next
    // notification.
    LONG key = KeyOf(index);
    notified.key = key;
    PRECORDCORE pointer = key < 0 ? nullptr : &notified;
    if (code == CN_ENTER) {
        NOTIFYRECORDENTER notify{HandleOf(this), 0, pointer};
        Notify(code, MPFROMP(&notify));
    } else {
        Notify(code, MPFROMP(pointer));
    }
}

void ContainerWidget::Notify(unsigned code, MPARAM mp2)
{
    WindowEntry* e = Entry(HandleOf(this));
    if (e)
        WinSendMsg(e->owner, WM_CONTROL, MPFROM2SHORT(e->id, code), mp2);
}

}  // namespace pmq
