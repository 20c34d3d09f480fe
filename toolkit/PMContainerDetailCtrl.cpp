// The container in detail view: columns, records, sorting and selection.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "toolkit/PMContainerDetailCtrl.h"

#include <QHeaderView>
#include <QTreeWidgetItem>

#include <algorithm>
#include <iterator>

#include "toolkit/PMWin.h"
#include "toolkit/internal/ContainerWidget.h"
#include "toolkit/internal/ControlFactory.h"
#include "toolkit/internal/Fatal.h"
#include "toolkit/internal/GuiThread.h"
#include "toolkit/internal/HandleTable.h"
#include "toolkit/internal/Text.h"

using namespace pmq;

namespace {

int Sign(long long v) { return (v > 0) - (v < 0); }

// The text cut to maxChars characters, as UTF-8 again. ASCII, the usual
// case, needs no round trip through UTF-16: its bytes are its characters.
std::string CutText(const char* text, LONG maxChars)
{
    if (!text)
        return std::string();
    size_t n = 0;
    while (text[n] && static_cast<unsigned char>(text[n]) < 0x80)
        ++n;
    if (text[n] == '\0')
        return std::string(text, maxChars < 0 ? n : std::min(n, static_cast<size_t>(maxChars)));
    return FromQ(CutChars(ToQ(text), maxChars));
}

// A record's sort field beside it, so comparing touches one array.
struct SortEntry {
    PMCellValue value;
    const char* text;
    PMRecord* record;
};

}  // namespace

PMContainerDetailCtrl::~PMContainerDetailCtrl()
{
    RunOnGui([&] {
        FreeAll();
        if (created && hwnd)
            WinDestroyWindow(hwnd);
    });
    // The index must not outlive records it points to; it owns none.
}

void PMContainerDetailCtrl::Create(PMWindow* parentWindow, ULONG controlId, int x, int y, int width, int height)
{
    parent = parentWindow;
    id = controlId;
    bool ran = RunOnGui([&] {
        ControlDesc desc{PMControlKind::Container, id, "", 0, 0, 0, 0};
        hwnd = CreateControlAt(desc, parent ? parent->hwnd : NULLHANDLE, x, y, width, height);
        created = hwnd != NULLHANDLE;
    });
    if (ran)
        Require(hwnd != NULLHANDLE, "hwnd != NULL", "PMContainerDetailCtrl");
    SetUpView();
}

void PMContainerDetailCtrl::Bind(PMWindow* parentWindow, ULONG controlId)
{
    PMCtrl::Bind(parentWindow, controlId);
    SetUpView();
}

void PMContainerDetailCtrl::SetUpView()
{
    RunOnGui([&] {
        auto* view = WidgetAs<ContainerWidget>(hwnd);
        if (!view)
            return;
        view->setColumnCount(std::max(columnCount, 1));
        view->setHeaderHidden(false);
        view->SetHeaderClick([this](int column) { HeaderClicked(column); });
    });
}

int PMContainerDetailCtrl::AddColumn(const char* title, ULONG type, bool separator, LONG maxLength)
{
    return CallOnGui<int>(-1, [&] {
        if (columnCount >= MaxColumns)
            return -1;
        int c = columnCount++;
        PMContainerField& f = columns[c];
        f.type = type;
        f.title = title;
        f.separator = separator;
        f.maxLength = maxLength;
        if (auto* view = WidgetAs<ContainerWidget>(hwnd)) {
            view->setColumnCount(columnCount);
            QTreeWidgetItem* header = view->headerItem();
            header->setText(c, ToQ(title));
            header->setTextAlignment(c, (type == CFA_ULONG ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
            if (separator)
                view->SetSeparator(c);
            if (type == CFA_BITMAPORICON) {
                view->header()->resizeSection(c, 28);
                view->FixColumn(c);
            }
            view->ScheduleFit();
        }
        return c;
    });
}

void PMContainerDetailCtrl::SetSplitBar(int column, int x)
{
    RunOnGui([&] {
        auto* view = WidgetAs<ContainerWidget>(hwnd);
        if (!view || column < 0 || column >= columnCount)
            return;
        int left = 0;
        for (int c = 0; c < column; ++c)
            left += view->header()->sectionSize(c);
        view->SetLeastWidth(column, std::max(x - left, 20));
    });
}

void PMContainerDetailCtrl::Store(PMRecord* r) { StoreFields(r, columns, columnCount); }

void PMContainerDetailCtrl::StoreFields(PMRecord* r, const PMContainerField* fields, int count)
{
    r->values.assign(count, 0);
    r->texts.assign(count, std::string());
    for (int c = 0; c < count; ++c) {
        const PMContainerField& f = fields[c];
        r->values[c] = f.value;
        if (f.type == CFA_STRING)
            r->texts[c] = CutText(f.text.Text(), f.maxLength);
    }
}

void PMContainerDetailCtrl::Load(const PMRecord* r)
{
    for (int c = 0; c < columnCount; ++c) {
        PMContainerField& f = columns[c];
        f.value = c < static_cast<int>(r->values.size()) ? r->values[c] : 0;
        if (f.type == CFA_STRING)
            f.text = c < static_cast<int>(r->texts.size()) ? r->texts[c].c_str() : "";
    }
}

void PMContainerDetailCtrl::Refresh(PMRecord* r)
{
    auto* item = static_cast<RecordItem*>(static_cast<QTreeWidgetItem*>(r->item));
    if (!item)
        return;
    item->Changed();
    if (auto* view = static_cast<ContainerWidget*>(item->treeWidget()))
        view->ScheduleFit();
}

void PMContainerDetailCtrl::Show(PMRecord* r)
{
    auto* view = WidgetAs<ContainerWidget>(hwnd);
    if (!view)
        return;
    QTreeWidgetItem* item = new RecordItem(r);
    r->item = item;
    int count = view->topLevelItemCount();
    int at = count;
    if (sortColumn >= 0) {
        // After the last record that does not sort after it: equal keys keep
        // their arrival order.
        int lo = 0, hi = count;
        while (lo < hi) {
            int mid = (lo + hi) / 2;
            if (SortFn(r, ContainerWidget::RecordOf(view->topLevelItem(mid)), this) < 0)
                hi = mid;
            else
                lo = mid + 1;
        }
        at = lo;
    }
    view->insertTopLevelItem(at, item);
    if (!filter.empty() && !Passes(r))
        item->setHidden(true);
    view->ScheduleFit();
}

bool PMContainerDetailCtrl::AddRecord(LONG key)
{
    return CallOnGui<bool>(false, [&] {
        if (index.Find(key))
            return false;
        auto* r = new PMRecord;
        r->key = key;
        r->container = this;
        Store(r);
        index.Insert(r);
        if (deferred)
            Insert(r);
        else
            Show(r);
        return true;
    });
}

void PMContainerDetailCtrl::Insert(PMRecord* r)
{
    if (pendingLast)
        pendingLast->nextPending = r;
    else
        pendingFirst = r;
    pendingLast = r;
    ++pendingCount;
}

int PMContainerDetailCtrl::AddRecords(PMRecordBatch& batch, int most)
{
    size_t from = batch.taken;
    size_t left = batch.records.size() - from;
    size_t n = most < 0 ? left : std::min(left, static_cast<size_t>(most));
    batch.taken += n;
    int added = 0;
    RunOnGui([&] {
        for (size_t i = from; i < from + n; ++i) {
            PMRecord* r = batch.records[i];
            if (index.Find(r->key))
                continue;
            r->container = this;
            index.Insert(r);
            Insert(r);
            batch.records[i] = nullptr;
            ++added;
        }
        if (!deferred) {
            ShowPending();
            pendingFirst = pendingLast = nullptr;
            pendingCount = 0;
        }
        index.Compact();
    });
    for (size_t i = from; i < from + n; ++i) {
        delete batch.records[i];  // refused, or the window went away first
        batch.records[i] = nullptr;
    }
    if (batch.taken == batch.records.size()) {
        batch.records.clear();
        batch.taken = 0;
    }
    return added;
}

PMRecordBatch::PMRecordBatch(PMContainerDetailCtrl& cnr) : container(cnr)
{
    RunOnGui([&] {
        columnCount = container.columnCount;
        sortColumn = container.sortColumn;
        sortDescending = container.sortDescending;
        for (int c = 0; c < columnCount; ++c) {
            columns[c].type = container.columns[c].type;
            columns[c].maxLength = container.columns[c].maxLength;
        }
    });
}

PMRecordBatch::~PMRecordBatch()
{
    for (PMRecord* r : records)
        delete r;
}

void PMRecordBatch::Sort()
{
    if (sortColumn < 0 || sortColumn >= columnCount)
        return;
    std::vector<PMRecord*> rest(records.begin() + static_cast<std::ptrdiff_t>(taken), records.end());
    PMContainerDetailCtrl::SortRecords(rest, sortColumn, columns[sortColumn].type, sortDescending);
    std::copy(rest.begin(), rest.end(), records.begin() + static_cast<std::ptrdiff_t>(taken));
}

void PMRecordBatch::SetText(int position, int column, const Estring& text)
{
    size_t at = taken + static_cast<size_t>(position);
    if (position < 0 || at >= records.size() || column < 0 || column >= columnCount
        || columns[column].type != CFA_STRING)
        return;
    PMRecord* r = records[at];
    if (column < static_cast<int>(r->texts.size()))
        r->texts[column] = CutText(text.Text(), columns[column].maxLength);
}

void PMRecordBatch::Add(LONG key)
{
    auto* r = new PMRecord;
    r->key = key;
    PMContainerDetailCtrl::StoreFields(r, columns, columnCount);
    records.push_back(r);
}

bool PMContainerDetailCtrl::UpdateRecord(LONG key)
{
    return CallOnGui<bool>(false, [&] {
        PMRecord* r = index.Find(key);
        if (!r)
            return false;
        Store(r);
        Refresh(r);
        if (auto* item = static_cast<QTreeWidgetItem*>(r->item); item && !filter.empty())
            item->setHidden(!Passes(r));
        if (deferred) {
            refreshPending = true;
            resortPending = resortPending || (r->item && sortColumn >= 0);
        } else {
            Reposition(r);
        }
        return true;
    });
}

bool PMContainerDetailCtrl::RemoveRecord(LONG key)
{
    return CallOnGui<bool>(false, [&] {
        PMRecord* r = index.Find(key);
        if (!r)
            return false;
        index.RemoveCurrent();
        if (!r->item) {
            PMRecord** link = &pendingFirst;
            PMRecord* previous = nullptr;
            while (*link && *link != r) {
                previous = *link;
                link = &(*link)->nextPending;
            }
            if (*link) {
                *link = r->nextPending;
                if (pendingLast == r)
                    pendingLast = previous;
                --pendingCount;
            }
        }
        if (auto* item = static_cast<QTreeWidgetItem*>(r->item)) {
            bool wasSelected = item->isSelected();
            delete item;
            // Qt would select a neighbour; the selected record is simply gone.
            if (auto* view = WidgetAs<ContainerWidget>(hwnd); view && wasSelected)
                view->clearSelection();
        }
        delete r;
        return true;
    });
}

void PMContainerDetailCtrl::FreeAll()
{
    if (auto* view = WidgetAs<ContainerWidget>(hwnd))
        view->clear();
    for (PMRecord* r = index.First(); r; r = index.Next())
        delete r;  // the items went with the view's clear
    index.Clear();
    pendingFirst = pendingLast = nullptr;
    pendingCount = 0;
}

void PMContainerDetailCtrl::RemoveAllRecords()
{
    RunOnGui([&] { FreeAll(); });
}

bool PMContainerDetailCtrl::GetRecord(LONG key)
{
    return CallOnGui<bool>(false, [&] {
        PMRecord* r = index.Find(key);
        if (!r)
            return false;
        Load(r);
        return true;
    });
}

LONG PMContainerDetailCtrl::FirstRecord()
{
    return CallOnGui<LONG>(-1, [&]() -> LONG {
        PMRecord* r = index.First();
        if (!r)
            return -1;
        Load(r);
        return r->key;
    });
}

LONG PMContainerDetailCtrl::NextRecord()
{
    return CallOnGui<LONG>(-1, [&]() -> LONG {
        PMRecord* r = index.Next();
        if (!r)
            return -1;
        Load(r);
        return r->key;
    });
}

LONG PMContainerDetailCtrl::SelectedKey() const
{
    return CallOnGui<LONG>(-1, [&]() -> LONG {
        auto* view = WidgetAs<ContainerWidget>(hwnd);
        if (!view)
            return -1;
        QTreeWidgetItem* item = view->currentItem();
        if (!item || !item->isSelected())
            return -1;
        return RecordKey(ContainerWidget::RecordOf(item));
    });
}

void PMContainerDetailCtrl::SelectRecord(LONG key)
{
    RunOnGui([&] {
        auto* view = WidgetAs<ContainerWidget>(hwnd);
        PMRecord* r = index.Find(key);
        if (view && r && r->item) {
            auto* item = static_cast<QTreeWidgetItem*>(r->item);
            view->setCurrentItem(item);
            item->setSelected(true);
        }
    });
}

void PMContainerDetailCtrl::SortBy(int column, bool descending)
{
    RunOnGui([&] {
        bool same = column == sortColumn && descending == sortDescending;
        sortColumn = column;
        sortDescending = descending;
        ShowSortIndicator();
        if (!same)
            Resort();
    });
}

void PMContainerDetailCtrl::Resort()
{
    auto* view = WidgetAs<ContainerWidget>(hwnd);
    if (!view)
        return;
    std::vector<PMRecord*> shown;
    shown.reserve(static_cast<size_t>(view->topLevelItemCount()));
    for (int i = 0; i < view->topLevelItemCount(); ++i)
        shown.push_back(ContainerWidget::RecordOf(view->topLevelItem(i)));
    auto before = [this](PMRecord* a, PMRecord* b) { return SortFn(a, b, this) < 0; };
    if (sortColumn < 0 || std::is_sorted(shown.begin(), shown.end(), before))
        return;
    SortRecords(shown);
    QTreeWidgetItem* current = view->currentItem();
    bool updates = view->updatesEnabled();
    view->setUpdatesEnabled(false);
    // All rows out and back in one step each, not one row at a time.
    view->invisibleRootItem()->takeChildren();
    QList<QTreeWidgetItem*> items;
    items.reserve(static_cast<qsizetype>(shown.size()));
    for (PMRecord* r : shown)
        items.append(static_cast<QTreeWidgetItem*>(r->item));
    view->addTopLevelItems(items);
    ApplyFilter();
    if (current)
        view->setCurrentItem(current);
    view->setUpdatesEnabled(updates);
}

void PMContainerDetailCtrl::SetFilter(const Estring& text)
{
    RunOnGui([&] {
        filter = text.Text() ? text.Text() : "";
        auto* view = WidgetAs<ContainerWidget>(hwnd);
        if (!view)
            return;
        bool updates = view->updatesEnabled();
        view->setUpdatesEnabled(false);
        for (int i = 0; i < view->topLevelItemCount(); ++i) {
            QTreeWidgetItem* item = view->topLevelItem(i);
            item->setHidden(!Passes(ContainerWidget::RecordOf(item)));
        }
        // Enter must not act on a record that is no longer to be seen.
        if (QTreeWidgetItem* current = view->currentItem(); current && current->isHidden())
            view->clearSelection();
        view->setUpdatesEnabled(updates);
    });
}

bool PMContainerDetailCtrl::Passes(const PMRecord* r) const
{
    if (filter.empty() || !r)
        return true;
    QString wanted = ToQ(filter);
    for (int c = 0; c < columnCount && c < static_cast<int>(r->texts.size()); ++c)
        if (columns[c].type == CFA_STRING && ToQ(r->texts[c]).contains(wanted, Qt::CaseInsensitive))
            return true;
    return false;
}

void PMContainerDetailCtrl::ApplyFilter()
{
    auto* view = WidgetAs<ContainerWidget>(hwnd);
    if (!view || filter.empty())
        return;
    for (int i = 0; i < view->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = view->topLevelItem(i);
        if (!Passes(ContainerWidget::RecordOf(item)))
            item->setHidden(true);
    }
}

void PMContainerDetailCtrl::ShowPending()
{
    std::vector<PMRecord*> pending;
    pending.reserve(static_cast<size_t>(pendingCount));
    for (PMRecord* r = pendingFirst; r;) {
        PMRecord* next = r->nextPending;
        r->nextPending = nullptr;
        pending.push_back(r);
        r = next;
    }
    auto* view = WidgetAs<ContainerWidget>(hwnd);
    if (!view || pending.empty())
        return;
    for (PMRecord* r : pending)
        r->item = static_cast<QTreeWidgetItem*>(new RecordItem(r));
    // One insertion for all of them; one at a time into a sorted view would
    // move the rows below each new one.
    auto before = [this](PMRecord* a, PMRecord* b) { return SortFn(a, b, this) < 0; };
    std::vector<PMRecord*> rows;
    int count = view->topLevelItemCount();
    // Parts of a batch sorted on the worker come in order already.
    if (sortColumn >= 0 && !std::is_sorted(pending.begin(), pending.end(), before))
        SortRecords(pending);
    if (sortColumn >= 0 && count > 0
        && SortFn(pending.front(), ContainerWidget::RecordOf(view->topLevelItem(count - 1)), this) < 0) {
        std::vector<PMRecord*> shown;
        shown.reserve(static_cast<size_t>(view->topLevelItemCount()));
        for (QTreeWidgetItem* item : view->invisibleRootItem()->takeChildren())
            shown.push_back(ContainerWidget::RecordOf(item));
        rows.reserve(shown.size() + pending.size());
        // Rows already shown come first among equals, as at arrival.
        std::merge(shown.begin(), shown.end(), pending.begin(), pending.end(), std::back_inserter(rows), before);
    } else {
        rows = std::move(pending);
    }
    QList<QTreeWidgetItem*> items;
    items.reserve(static_cast<qsizetype>(rows.size()));
    for (PMRecord* r : rows)
        items.append(static_cast<QTreeWidgetItem*>(r->item));
    view->addTopLevelItems(items);
    ApplyFilter();
    view->ScheduleFit();
}

void PMContainerDetailCtrl::SortRecords(std::vector<PMRecord*>& records) const
{
    if (sortColumn < 0 || sortColumn >= columnCount)
        return;  // SortFn finds all equal
    SortRecords(records, sortColumn, columns[sortColumn].type, sortDescending);
}

void PMContainerDetailCtrl::SortRecords(std::vector<PMRecord*>& records, int c, ULONG type, bool descending)
{
    if (type != CFA_STRING && type != CFA_ULONG)
        return;
    std::vector<SortEntry> entries;
    entries.reserve(records.size());
    for (PMRecord* r : records) {
        bool has = c < static_cast<int>(r->values.size());
        bool hasText = type == CFA_STRING && c < static_cast<int>(r->texts.size());
        entries.push_back({has ? r->values[c] : 0, hasText ? r->texts[c].c_str() : nullptr, r});
    }
    auto textLess = [](const SortEntry& a, const SortEntry& b) {
        if (a.value != b.value)
            return a.value < b.value;
        return a.text && b.text && CompareNoCase(a.text, b.text) < 0;
    };
    auto valueLess = [](const SortEntry& a, const SortEntry& b) { return a.value < b.value; };
    // Descending swaps the operands, so that equal rows keep arrival order.
    if (type == CFA_STRING && descending)
        std::stable_sort(entries.begin(), entries.end(),
            [&](const SortEntry& a, const SortEntry& b) { return textLess(b, a); });
    else if (type == CFA_STRING)
        std::stable_sort(entries.begin(), entries.end(), textLess);
    else if (descending)
        std::stable_sort(entries.begin(), entries.end(),
            [&](const SortEntry& a, const SortEntry& b) { return valueLess(b, a); });
    else
        std::stable_sort(entries.begin(), entries.end(), valueLess);
    for (size_t i = 0; i < entries.size(); ++i)
        records[i] = entries[i].record;
}

void PMContainerDetailCtrl::EnableUpdate(bool enable)
{
    RunOnGui([&] {
        auto* view = WidgetAs<ContainerWidget>(hwnd);
        if (!enable) {
            deferred = true;
            if (view)
                view->setUpdatesEnabled(false);
            return;
        }
        deferred = false;
        if (resortPending)
            Resort();
        resortPending = false;
        ShowPending();
        pendingFirst = pendingLast = nullptr;
        pendingCount = 0;
        refreshPending = false;
        if (view) {
            view->setUpdatesEnabled(true);
            view->viewport()->update();
        }
    });
}

int PMContainerDetailCtrl::RecordCount() const
{
    return CallOnGui<int>(0, [&] { return index.Count(); });
}

std::vector<LONG> PMContainerDetailCtrl::ShownKeys() const
{
    std::vector<LONG> keys;
    RunOnGui([&] {
        auto* view = WidgetAs<ContainerWidget>(hwnd);
        if (!view)
            return;
        for (int i = 0; i < view->topLevelItemCount(); ++i)
            if (!view->topLevelItem(i)->isHidden())
                keys.push_back(RecordKey(ContainerWidget::RecordOf(view->topLevelItem(i))));
    });
    return keys;
}

Estring PMContainerDetailCtrl::ShownText(LONG key, int column) const
{
    std::string text;
    RunOnGui([&] {
        PMRecord* r = const_cast<CRecordIndex&>(index).Find(key);
        if (r && r->item && column >= 0 && column < columnCount)
            text = FromQ(static_cast<QTreeWidgetItem*>(r->item)->text(column));
    });
    return Estring(text.c_str());
}

LONG PMContainerDetailCtrl::RecordKey(PRECORDCORE record) { return record ? record->key : -1; }

SHORT PMContainerDetailCtrl::SortFn(PRECORDCORE a, PRECORDCORE b, void* container)
{
    auto* self = static_cast<PMContainerDetailCtrl*>(container);
    int c = self ? self->sortColumn : -1;
    if (!a || !b || c < 0 || c >= self->columnCount)
        return 0;
    PMCellValue va = c < static_cast<int>(a->values.size()) ? a->values[c] : 0;
    PMCellValue vb = c < static_cast<int>(b->values.size()) ? b->values[c] : 0;
    int order = 0;
    switch (self->columns[c].type) {
    case CFA_STRING:
        if (va != vb)
            order = va < vb ? -1 : 1;
        else if (c < static_cast<int>(a->texts.size()) && c < static_cast<int>(b->texts.size()))
            order = Sign(CompareNoCase(a->texts[c].c_str(), b->texts[c].c_str()));
        break;
    case CFA_ULONG: order = va == vb ? 0 : va < vb ? -1 : 1; break;
    default: break;
    }
    return static_cast<SHORT>(self->sortDescending ? -order : order);
}
