// The container in detail view: columns, records, sorting and selection.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "toolkit/PMContainerDetailCtrl.h"

#include <QHeaderView>
#include <QItemSelectionModel>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <deque>
#include <iterator>
#include <thread>

#include "toolkit/PMWin.h"
#include "toolkit/internal/ContainerModel.h"
#include "toolkit/internal/ContainerWidget.h"
#include "toolkit/internal/ControlFactory.h"
#include "toolkit/internal/Fatal.h"
#include "toolkit/internal/GuiThread.h"
#include "toolkit/internal/HandleTable.h"
#include "toolkit/internal/PackedRecord.h"
#include "toolkit/internal/RecordStore.h"
#include "toolkit/internal/Text.h"

using namespace pmq;

namespace {

// Packs each record's column values into a block, keeps the blocks in a store by slot, and shows
// slots as rows of the model attached to the view. Callers set the column fields before adding or
// updating a record, and reading one loads the same fields again. A batch copies the column
// layout, so it can pack and sort apart from the control until AddRecords takes its blocks over.
// While updates are deferred, new slots wait in `pending`. While a filter is set, `placed` holds
// the shown slots in order and the model only those that pass.
int Sign(long long v) { return (v > 0) - (v < 0); }

constexpr uint32_t Pending = 1;  // collected, not shown yet
constexpr uint32_t Placed = 2;   // among the shown records

// A record's sort field beside it, so comparing touches one array. The
// first 16 bytes of a text, case folded as CompareNoCase folds them, go in
// two numbers that order as the bytes do: most comparisons end there.
struct SortEntry {
    PMCellValue value;
    uint64_t head[2];
    // Null unless the column is a text column; otherwise it points into the block or into the
    // run's `unpacked` strings.
    const char* text;
    // Index into the list of blocks being sorted, not a store slot.
    uint32_t at;
};

constexpr size_t HeadBytes = 16;

unsigned char FoldByte(unsigned char c) { return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c - 'A' + 'a') : c; }

// The text's head; bytes after its end are zero, as its end compares.
void PutHead(SortEntry& e, const char* text)
{
    e.head[0] = e.head[1] = 0;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text ? text : "");
    for (size_t i = 0; i < HeadBytes && p[i] != '\0'; ++i)
        e.head[i / 8] |= static_cast<uint64_t>(FoldByte(p[i])) << (56 - 8 * (i % 8));
}

// By value, then (texts) by text in any case. Descending swaps the
// operands, so that equal rows keep arrival order.
struct EntryOrder {
    ULONG type;
    bool descending;
    bool operator()(const SortEntry& a, const SortEntry& b) const
    {
        const SortEntry& x = descending ? b : a;
        const SortEntry& y = descending ? a : b;
        if (x.value != y.value)
            return x.value < y.value;
        if (type != CFA_STRING)
            return false;
        if (x.head[0] != y.head[0])
            return x.head[0] < y.head[0];
        if (x.head[1] != y.head[1])
            return x.head[1] < y.head[1];
        // Equal heads: both end inside them (equal texts) or both go on.
        if ((x.head[1] & 0xFF) == 0)
            return false;
        return CompareNoCase(x.text + HeadBytes, y.text + HeadBytes) < 0;
    }
};

// The entries of blocks [from, to) sorted by the column, stable; texts not
// kept in their blocks as they are live in `unpacked`.
std::vector<SortEntry> SortedRun(const std::vector<const unsigned char*>& blocks, size_t from, size_t to, int c,
    ULONG type, bool descending, std::deque<std::string>& unpacked)
{
    std::vector<SortEntry> entries;
    entries.reserve(to - from);
    std::string scratch;
    for (size_t i = from; i < to; ++i) {
        const char* text = nullptr;
        if (type == CFA_STRING) {
            text = RecordText(blocks[i], c, scratch);
            if (text == scratch.c_str()) {
                unpacked.push_back(scratch);
                text = unpacked.back().c_str();
            }
        }
        SortEntry e{RecordValue(blocks[i], c), {0, 0}, text, static_cast<uint32_t>(i)};
        if (type == CFA_STRING)
            PutHead(e, text);
        entries.push_back(e);
    }
    std::stable_sort(entries.begin(), entries.end(), EntryOrder{type, descending});
    return entries;
}

// Below this many rows one thread does the work of a batch; above it, a few
// threads take parts of the rows side by side, so that the sort of a big
// browse takes a fraction of the time the user waits.
constexpr size_t ParallelRows = 20000;
constexpr unsigned MostThreads = 4;

unsigned PartsFor(size_t rows)
{
    // hardware_concurrency may return 0, which the clamp turns into 1. With 8 hardware threads,
    // 19999 rows get one part and 20000 rows get four.
    return rows < ParallelRows ? 1u : std::clamp(std::thread::hardware_concurrency(), 1u, MostThreads);
}

// Calls work(part, from, to) for each of `parts` even parts of [0, rows),
// the last on this thread, and returns when all are done.
template <typename Work>
void InParts(size_t rows, unsigned parts, Work work)
{
    std::vector<std::thread> helpers;
    for (unsigned p = 0; p < parts; ++p) {
        // Each part begins where the one before it ends, so no row is missed or done twice: 10
        // rows in 3 parts give [0, 3), [3, 6) and [6, 10).
        size_t from = rows * p / parts, to = rows * (p + 1) / parts;
        if (p + 1 < parts)
            helpers.emplace_back([&work, p, from, to] { work(p, from, to); });
        else
            work(p, from, to);
    }
    for (std::thread& t : helpers)
        t.join();
}

// The positions of the blocks in their order by the column, stable.
std::vector<uint32_t> SortedOrder(const std::vector<const unsigned char*>& blocks, int c, ULONG type, bool descending)
{
    std::vector<uint32_t> order(blocks.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = static_cast<uint32_t>(i);
    // Other column types have no order, so the rows stay as they came.
    if (type != CFA_STRING && type != CFA_ULONG)
        return order;
    unsigned parts = PartsFor(blocks.size());
    // Each part has its own deque, so the threads share no container that grows. The deques must
    // live until merging is done, as the entries point into them.
    std::vector<std::deque<std::string>> unpacked(parts);
    std::vector<std::vector<SortEntry>> runs(parts);
    InParts(blocks.size(), parts, [&](unsigned p, size_t from, size_t to) {
        runs[p] = SortedRun(blocks, from, to, c, type, descending, unpacked[p]);
    });
    // Merging keeps the order of equals: an earlier part's rows come first,
    // as they arrived first.
    while (runs.size() > 1) {
        std::vector<std::vector<SortEntry>> merged;
        // Neighbouring runs are merged in pairs and an odd last run moves on unchanged, so 3 runs
        // become 2 and then 1. Pairing only neighbours is what keeps equal rows in arrival order.
        for (size_t i = 0; i + 1 < runs.size(); i += 2) {
            std::vector<SortEntry> both;
            both.reserve(runs[i].size() + runs[i + 1].size());
            std::merge(runs[i].begin(), runs[i].end(), runs[i + 1].begin(), runs[i + 1].end(), std::back_inserter(both),
                EntryOrder{type, descending});
            merged.push_back(std::move(both));
        }
        if (runs.size() % 2 == 1)
            merged.push_back(std::move(runs.back()));
        runs = std::move(merged);
    }
    for (size_t i = 0; i < runs[0].size(); ++i)
        order[i] = runs[0][i].at;
    return order;
}

bool IsAscii(const char* text)
{
    // The cast matters where char is signed: byte 0xC5 would be negative there and pass for ASCII.
    for (; *text; ++text)
        if (static_cast<unsigned char>(*text) >= 0x80)
            return false;
    return true;
}

// Changes only A to Z, whatever the locale, which is enough for texts that IsAscii has accepted.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Whether an ASCII text holds an ASCII word, in any case.
bool ContainsAscii(const char* text, const std::string& word)
{
    size_t n = std::strlen(text), m = word.size();
    // Written as a sum because n - m would wrap around for a word longer than the text. An empty
    // word matches at once only because m is 0.
    for (size_t i = 0; i + m <= n; ++i) {
        size_t j = 0;
        while (j < m && Lower(text[i + j]) == Lower(word[j]))
            ++j;
        if (j == m)
            return true;
    }
    return false;
}

}  // namespace

PMContainerDetailCtrl::PMContainerDetailCtrl() : store(std::make_unique<RecordStore>()) {}

PMContainerDetailCtrl::~PMContainerDetailCtrl()
{
    // The rows are cleared before the model is detached, since Model() returns null once the model
    // no longer names this container.
    RunOnGui([&] {
        FreeAll();
        // A view of a dialog may outlive its control: it shows nothing then.
        if (ContainerModel* model = Model())
            model->Attach(nullptr);
        // Only a window made by Create is destroyed here; one taken over by Bind is left alone.
        if (created && hwnd)
            WinDestroyWindow(hwnd);
    });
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
    // Having no window is fatal only if the creating code ran at all; RunOnGui may return without
    // running it.
    if (ran)
        Require(hwnd != NULLHANDLE, "hwnd != NULL", "PMContainerDetailCtrl");
    SetUpView();
}

void PMContainerDetailCtrl::Bind(PMWindow* parentWindow, ULONG controlId)
{
    PMCtrl::Bind(parentWindow, controlId);
    SetUpView();
}

// Gives null when the window is not a container view, and also when its model is attached to
// another container, so this object never changes rows that belong to another control.
ContainerModel* PMContainerDetailCtrl::Model() const
{
    auto* view = WidgetAs<ContainerWidget>(hwnd);
    return view && view->Model()->Container() == this ? view->Model() : nullptr;
}

void PMContainerDetailCtrl::SetUpView()
{
    RunOnGui([&] {
        auto* view = WidgetAs<ContainerWidget>(hwnd);
        if (!view)
            return;
        view->Model()->Attach(this);
        view->header()->setVisible(true);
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
            if (ContainerModel* model = Model())
                model->ColumnAdded();
            if (separator)
                view->SetSeparator(c);
            if (type == CFA_BITMAPORICON) {
                view->header()->resizeSection(c, 28);
                view->FixColumn(c);
                view->FitRowHeight(true);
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
        // The bar's position becomes a least width for the column to its left. With columns 0 and
        // 1 at 100 and 60 pixels, column 2 and x 240 give 240 - 160 = 80. The width never goes
        // below 20.
        int left = 0;
        for (int c = 0; c < column; ++c)
            left += view->header()->sectionSize(c);
        view->SetLeastWidth(column, std::max(x - left, 20));
    });
}

void PMContainerDetailCtrl::ShowColumn(int column, bool shown)
{
    RunOnGui([&] {
        auto* view = WidgetAs<ContainerWidget>(hwnd);
        if (!view || column < 0 || column >= columnCount || view->isColumnHidden(column) == !shown)
            return;
        view->setColumnHidden(column, !shown);
        view->ScheduleFit();
    });
}

bool PMContainerDetailCtrl::ColumnShown(int column) const
{
    return CallOnGui<bool>(false, [&] {
        auto* view = WidgetAs<ContainerWidget>(hwnd);
        return view && column >= 0 && column < columnCount && !view->isColumnHidden(column);
    });
}

unsigned char* PMContainerDetailCtrl::Pack() const { return PackRecord(columns, columnCount); }

// Unpacks a record into the column fields. These are the fields Pack reads, so loading a record
// replaces values set for the next add.
void PMContainerDetailCtrl::Load(uint32_t slot)
{
    const unsigned char* block = store->At(slot).block;
    std::string scratch;
    for (int c = 0; c < columnCount; ++c) {
        PMContainerField& f = columns[c];
        f.value = RecordValue(block, c);
        if (f.type == CFA_STRING)
            f.text = RecordText(block, c, scratch);
    }
}

// Compares two blocks by the current sort column, giving a negative number, 0 or a positive one.
// Without a valid sort column, or for a type that has no order, all records are equal.
int PMContainerDetailCtrl::Compare(const unsigned char* a, const unsigned char* b) const
{
    int c = sortColumn;
    if (c < 0 || c >= columnCount)
        return 0;
    PMCellValue va = RecordValue(a, c), vb = RecordValue(b, c);
    int order = 0;
    switch (columns[c].type) {
    case CFA_STRING:
        if (va != vb) {
            order = va < vb ? -1 : 1;
        } else {
            std::string sa, sb;
            // Reduced to -1, 0 or 1 so that SortFn can narrow the result to SHORT: a difference of
            // 65536 would become 0 there.
            order = Sign(CompareNoCase(RecordText(a, c, sa), RecordText(b, c, sb)));
        }
        break;
    case CFA_ULONG: order = va == vb ? 0 : va < vb ? -1 : 1; break;
    default: break;
    }
    return sortDescending ? -order : order;
}

bool PMContainerDetailCtrl::Before(uint32_t a, uint32_t b) const
{
    return Compare(store->At(a).block, store->At(b).block) < 0;
}

// Finds where a slot belongs in a list already in sort order. It goes after its equals, which
// keeps arrival order: a record with 5 goes to position 3 among 3, 5, 5, 8. Without a sort column
// it goes to the end.
size_t PMContainerDetailCtrl::Place(const std::vector<uint32_t>& shown, uint32_t slot) const
{
    if (sortColumn < 0)
        return shown.size();
    return static_cast<size_t>(std::upper_bound(shown.begin(), shown.end(), slot, [this](uint32_t a, uint32_t b) {
        return Before(a, b);
    }) - shown.begin());
}

void PMContainerDetailCtrl::Show(uint32_t slot)
{
    ContainerModel* model = Model();
    if (!model)
        return;
    store->At(slot).flags = Placed;
    if (!filter.empty()) {
        // The slot enters `placed` even if the filter hides it, so that it is found when the
        // filter changes.
        placed.insert(placed.begin() + static_cast<std::ptrdiff_t>(Place(placed, slot)), slot);
        if (!Passes(slot))
            return;
    }
    model->Insert(static_cast<int>(Place(model->Rows(), slot)), &slot, 1);
    WidgetAs<ContainerWidget>(hwnd)->ScheduleFit();
}

bool PMContainerDetailCtrl::AddRecord(LONG key)
{
    return CallOnGui<bool>(false, [&] {
        unsigned char* block = Pack();
        if (!block)
            return false;
        uint32_t slot = store->Add(key, block);
        if (slot == RecordStore::None) {
            FreeRecord(block);  // the key is there already
            return false;
        }
        if (deferred) {
            store->At(slot).flags = Pending;
            pending.push_back(slot);
            pendingInOrder = pending.size() == 1;
            pendingCount = static_cast<int>(pending.size());
        } else {
            Show(slot);
        }
        return true;
    });
}

int PMContainerDetailCtrl::AddRecords(PMRecordBatch& batch, int most)
{
    size_t from = batch.taken;
    size_t left = batch.records.size() - from;
    size_t n = most < 0 ? left : std::min(left, static_cast<size_t>(most));
    batch.taken += n;
    int added = 0;
    RunOnGui([&] {
        // The parts of a batch sorted as the rows are come in order.
        pendingInOrder = (pending.empty() || (pendingInOrder && pendingBatch == batch.serial)) && batch.inSortOrder
                         && batch.sortColumn == sortColumn && batch.sortDescending == sortDescending;
        pendingBatch = batch.serial;
        pending.reserve(pending.size() + n);
        for (size_t i = from; i < from + n; ++i) {
            PMRecordBatch::Staged& r = batch.records[i];
            uint32_t slot = store->Add(r.key, r.block);
            if (slot == RecordStore::None)
                continue;
            store->At(slot).flags = Pending;
            pending.push_back(slot);
            r.block = nullptr;
            ++added;
        }
        pendingCount = static_cast<int>(pending.size());
        if (!deferred)
            ShowPending();
        if (from + n == batch.records.size())
            store->Compact();  // the batch's last part: no more keys come soon
    });
    for (size_t i = from; i < from + n; ++i) {
        FreeRecord(batch.records[i].block);  // refused, or the window went away first
        batch.records[i].block = nullptr;
    }
    if (batch.taken == batch.records.size()) {
        batch.records.clear();
        batch.taken = 0;
    }
    return added;
}

PMRecordBatch::PMRecordBatch(PMContainerDetailCtrl& cnr) : container(cnr)
{
    static std::atomic<uint64_t> made{0};
    serial = ++made;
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
    for (Staged& r : records)
        FreeRecord(r.block);
}

void PMRecordBatch::Sort()
{
    if (sortColumn < 0 || sortColumn >= columnCount)
        return;
    std::vector<const unsigned char*> blocks;
    blocks.reserve(records.size() - taken);
    for (size_t i = taken; i < records.size(); ++i)
        blocks.push_back(records[i].block);
    std::vector<uint32_t> order = SortedOrder(blocks, sortColumn, columns[sortColumn].type, sortDescending);
    std::vector<Staged> sorted;
    sorted.reserve(records.size());
    sorted.insert(sorted.end(), records.begin(), records.begin() + static_cast<std::ptrdiff_t>(taken));
    for (uint32_t at : order)
        sorted.push_back(records[taken + at]);
    records = std::move(sorted);
    inSortOrder = true;
}

void PMRecordBatch::SetTexts(int first, int count, int column, const Estring& text)
{
    size_t from = taken + static_cast<size_t>(std::max(first, 0));
    size_t to = std::min(records.size(), from + static_cast<size_t>(std::max(count, 0)));
    if (from >= to || column < 0 || column >= columnCount || columns[column].type != CFA_STRING)
        return;
    const std::string cut = CutText(text.Text(), columns[column].maxLength);
    if (column == sortColumn)
        inSortOrder = false;
    InParts(to - from, PartsFor(to - from), [&](unsigned, size_t begin, size_t end) {
        for (size_t at = from + begin; at < from + end; ++at) {
            Staged& r = records[at];
            if (column >= RecordColumns(r.block) || ReplaceTextInPlace(r.block, column, cut.c_str()))
                continue;
            if (unsigned char* block = ReplaceText(r.block, column, cut.c_str())) {
                FreeRecord(r.block);
                r.block = block;
            }
        }
    });
}

void PMRecordBatch::Add(LONG key)
{
    if (unsigned char* block = PackRecord(columns, columnCount)) {
        records.push_back({key, block});
        inSortOrder = false;
    }
}

bool PMContainerDetailCtrl::UpdateRecord(LONG key)
{
    return CallOnGui<bool>(false, [&] {
        uint32_t slot = store->Find(key);
        if (slot == RecordStore::None)
            return false;
        unsigned char* block = Pack();
        if (!block)
            return false;
        StoredRecord& r = store->At(slot);
        FreeRecord(r.block);
        r.block = block;
        if (r.flags & Pending)
            pendingInOrder = pending.size() <= 1;
        ContainerModel* model = Model();
        if (!model || !(r.flags & Placed))
            return true;
        if (deferred)
            resortPending = resortPending || sortColumn >= 0;
        else
            Reposition(slot);
        int row = model->RowOf(slot);
        if (!filter.empty() && (row >= 0) != Passes(slot)) {
            if (row >= 0) {
                RemoveRow(row);
            } else {
                // Among the rows the filter passes, where it is among all.
                int at = 0;
                for (uint32_t s : placed) {
                    if (s == slot)
                        break;
                    if (at < static_cast<int>(model->Rows().size()) && model->Rows()[static_cast<size_t>(at)] == s)
                        ++at;
                }
                model->Insert(at, &slot, 1);
            }
        } else if (row >= 0) {
            model->RowChanged(row);
        }
        WidgetAs<ContainerWidget>(hwnd)->ScheduleFit();
        return true;
    });
}

// Takes a shown slot out of the filter's list and out of the rows; the record itself stays in the
// store.
void PMContainerDetailCtrl::Unplace(uint32_t slot)
{
    if (!filter.empty()) {
        auto at = std::find(placed.begin(), placed.end(), slot);
        if (at != placed.end())
            placed.erase(at);
    }
    ContainerModel* model = Model();
    if (!model)
        return;
    int row = model->RowOf(slot);
    if (row >= 0)
        RemoveRow(row);
}

void PMContainerDetailCtrl::RemoveRow(int row)
{
    auto* view = WidgetAs<ContainerWidget>(hwnd);
    QModelIndex current = view->currentIndex();
    // Asked before the removal, because afterwards the row number belongs to another record.
    bool wasSelected = current.isValid() && current.row() == row && view->selectionModel()->isSelected(current);
    view->Model()->RemoveAt(row);
    // Qt would select a neighbour; the selected record is simply gone.
    if (wasSelected)
        view->clearSelection();
}

bool PMContainerDetailCtrl::RemoveRecord(LONG key)
{
    return CallOnGui<bool>(false, [&] {
        uint32_t slot = store->Find(key);
        if (slot == RecordStore::None)
            return false;
        uint32_t flags = store->At(slot).flags;
        // The slot must leave the pending list too, or ShowPending would later use a slot whose
        // record is gone.
        if (flags & Pending) {
            auto at = std::find(pending.begin(), pending.end(), slot);
            if (at != pending.end())
                pending.erase(at);
            pendingCount = static_cast<int>(pending.size());
        }
        if (flags & Placed)
            Unplace(slot);
        // Comes last, once neither the pending list nor the rows refer to the slot.
        store->Remove(slot);
        return true;
    });
}

void PMContainerDetailCtrl::FreeAll()
{
    if (ContainerModel* model = Model())
        model->Replace({});
    store->Clear();
    pending = {};
    pendingInOrder = true;
    placed = {};
    pendingCount = 0;
}

void PMContainerDetailCtrl::RemoveAllRecords()
{
    RunOnGui([&] { FreeAll(); });
}

bool PMContainerDetailCtrl::GetRecord(LONG key)
{
    return CallOnGui<bool>(false, [&] {
        uint32_t slot = store->Find(key);
        if (slot == RecordStore::None)
            return false;
        Load(slot);
        return true;
    });
}

// Starts a walk over the store and loads the first record into the column fields. It returns -1
// when there is none. The walk follows the store, not the rows, so it includes pending and
// filtered-out records.
LONG PMContainerDetailCtrl::FirstRecord()
{
    return CallOnGui<LONG>(-1, [&]() -> LONG {
        uint32_t slot = store->First();
        if (slot == RecordStore::None)
            return -1;
        Load(slot);
        return store->At(slot).key;
    });
}

LONG PMContainerDetailCtrl::NextRecord()
{
    return CallOnGui<LONG>(-1, [&]() -> LONG {
        // Continues from the store's own position, so FirstRecord must come first.
        uint32_t slot = store->Next();
        if (slot == RecordStore::None)
            return -1;
        Load(slot);
        return store->At(slot).key;
    });
}

LONG PMContainerDetailCtrl::SelectedKey() const
{
    return CallOnGui<LONG>(-1, [&]() -> LONG {
        auto* view = WidgetAs<ContainerWidget>(hwnd);
        if (!view || !Model())
            return -1;
        QModelIndex current = view->currentIndex();
        // Qt keeps a current index after the selection is cleared, as RemoveRow does, so a current
        // row alone does not count as selected.
        if (!current.isValid() || !view->selectionModel()->isSelected(current))
            return -1;
        return view->KeyOf(current);
    });
}

void PMContainerDetailCtrl::SelectRecord(LONG key)
{
    RunOnGui([&] {
        auto* view = WidgetAs<ContainerWidget>(hwnd);
        ContainerModel* model = Model();
        uint32_t slot = store->Find(key);
        if (!view || !model || slot == RecordStore::None)
            return;
        int row = model->RowOf(slot);
        // A record that is pending or hidden by the filter has no row, and the selection then
        // stays as it was.
        if (row < 0)
            return;
        view->selectionModel()->setCurrentIndex(model->index(row, 0),
            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    });
}

void PMContainerDetailCtrl::SortSlots(std::vector<uint32_t>& list) const
{
    if (sortColumn < 0 || sortColumn >= columnCount)
        return;  // SortFn finds all equal
    std::vector<const unsigned char*> blocks;
    blocks.reserve(list.size());
    for (uint32_t s : list)
        blocks.push_back(store->At(s).block);
    std::vector<uint32_t> order = SortedOrder(blocks, sortColumn, columns[sortColumn].type, sortDescending);
    std::vector<uint32_t> sorted;
    sorted.reserve(list.size());
    // SortedOrder gives positions in `list`, which are turned back into slots here.
    for (uint32_t at : order)
        sorted.push_back(list[at]);
    list = std::move(sorted);
}

void PMContainerDetailCtrl::SortBy(int column, bool descending)
{
    RunOnGui([&] {
        bool same = column == sortColumn && descending == sortDescending;
        sortColumn = column;
        sortDescending = descending;
        ShowSortIndicator();
        if (!same) {
            pendingInOrder = pending.size() <= 1;
            Resort();
        }
    });
}

// Puts the shown records in the current order. Rows already in order are left alone, which saves
// the model a change. Without a sort column the rows keep the order they have.
void PMContainerDetailCtrl::Resort()
{
    ContainerModel* model = Model();
    if (!model || sortColumn < 0)
        return;
    auto before = [this](uint32_t a, uint32_t b) { return Before(a, b); };
    if (!filter.empty()) {
        if (std::is_sorted(placed.begin(), placed.end(), before))
            return;
        SortSlots(placed);
        std::vector<uint32_t> rows;
        rows.reserve(model->Rows().size());
        // The rows are picked out of the sorted list, so both keep the same order and no second
        // sort is needed.
        for (uint32_t s : placed)
            if (Passes(s))
                rows.push_back(s);
        model->Reorder(std::move(rows));
        return;
    }
    if (std::is_sorted(model->Rows().begin(), model->Rows().end(), before))
        return;
    std::vector<uint32_t> rows = model->Rows();
    SortSlots(rows);
    model->Reorder(std::move(rows));
}

void PMContainerDetailCtrl::SetFilter(const Estring& text)
{
    RunOnGui([&] {
        std::string wanted = text.Text() ? text.Text() : "";
        ContainerModel* model = Model();
        if (!model) {
            filter = wanted;
            return;
        }
        if (wanted == filter)
            return;
        // Until now there was no filter, so the rows were the full list; from here on `placed`
        // keeps it.
        if (filter.empty())
            placed = model->Rows();
        filter = wanted;
        std::vector<uint32_t> rows;
        if (filter.empty()) {
            // With the filter gone, the full list becomes the rows again, including records added
            // or sorted meanwhile.
            rows = std::move(placed);
            placed = {};
        } else {
            for (uint32_t s : placed)
                if (Passes(s))
                    rows.push_back(s);
        }
        // Enter must not act on a record that is no longer to be seen: the
        // selection stays only on a row that stays.
        model->Replace(std::move(rows));
    });
}

// Tells whether any text column holds the filter text, in any case. Numbers are not searched, and
// an empty filter passes every record.
bool PMContainerDetailCtrl::Passes(uint32_t slot) const
{
    if (filter.empty())
        return true;
    const unsigned char* block = store->At(slot).block;
    bool asciiWord = IsAscii(filter.c_str());
    QString wanted;
    std::string scratch;
    // A block packed before a column was added has fewer columns than the control, hence both
    // limits.
    for (int c = 0; c < columnCount && c < RecordColumns(block); ++c) {
        if (columns[c].type != CFA_STRING)
            continue;
        const char* text = RecordText(block, c, scratch);
        // When both texts are ASCII they are compared byte by byte, which avoids making a QString
        // for each cell.
        if (asciiWord && IsAscii(text)) {
            if (ContainsAscii(text, filter))
                return true;
            continue;
        }
        // The filter is converted at most once per call, and only if some cell needs the Unicode
        // comparison.
        if (wanted.isEmpty())
            wanted = ToQ(filter);
        if (ToQ(text).contains(wanted, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

// Adds slots to the rows. If a sort column is set, `incoming` must already be in its order. The
// cheapest way that fits is used: appending, inserting a few runs, or replacing all rows by a
// merged list.
void PMContainerDetailCtrl::MergeRows(const std::vector<uint32_t>& incoming)
{
    ContainerModel* model = Model();
    if (!model || incoming.empty())
        return;
    const std::vector<uint32_t>& rows = model->Rows();
    // Parts of a batch sorted on the worker come after the rows before them.
    if (rows.empty() || sortColumn < 0 || !Before(incoming.front(), rows.back())) {
        model->Insert(static_cast<int>(rows.size()), incoming.data(), static_cast<int>(incoming.size()));
        return;
    }
    // A few runs go in as they are; many at once in one change.
    std::vector<size_t> at(incoming.size());
    size_t runs = 0;
    for (size_t i = 0; i < incoming.size(); ++i) {
        at[i] = Place(rows, incoming[i]);
        // Slots that go to the same place form one run. Among rows 10, 20, 30, the incoming 12,
        // 15, 25 get places 1, 1, 2, which makes two runs.
        runs += i == 0 || at[i] != at[i - 1];
    }
    if (runs <= 16) {
        // Runs go in from the last to the first, so that an insertion does not shift the places
        // worked out for the runs before it.
        for (size_t end = incoming.size(); end > 0;) {
            size_t begin = end - 1;
            while (begin > 0 && at[begin - 1] == at[end - 1])
                --begin;
            model->Insert(static_cast<int>(at[end - 1]), incoming.data() + begin, static_cast<int>(end - begin));
            end = begin;
        }
        return;
    }
    std::vector<uint32_t> merged;
    merged.reserve(rows.size() + incoming.size());
    // For equal records std::merge takes the existing row first, the same order that Place gives.
    std::merge(rows.begin(), rows.end(), incoming.begin(), incoming.end(), std::back_inserter(merged),
        [this](uint32_t a, uint32_t b) { return Before(a, b); });
    model->Replace(std::move(merged));
}

void PMContainerDetailCtrl::MergeIntoView(const std::vector<uint32_t>& incoming)
{
    if (filter.empty()) {
        MergeRows(incoming);
        return;
    }
    std::vector<uint32_t> merged;
    merged.reserve(placed.size() + incoming.size());
    // Without a sort column the comparison is always false, so the merge simply puts the incoming
    // slots after the placed ones.
    std::merge(placed.begin(), placed.end(), incoming.begin(), incoming.end(), std::back_inserter(merged),
        [this](uint32_t a, uint32_t b) { return sortColumn >= 0 && Before(a, b); });
    placed = std::move(merged);
    std::vector<uint32_t> passing;
    // Only slots that pass become rows. Picking them in sequence keeps them sorted, as MergeRows
    // needs.
    for (uint32_t s : incoming)
        if (Passes(s))
            passing.push_back(s);
    MergeRows(passing);
}

void PMContainerDetailCtrl::ShowPending()
{
    std::vector<uint32_t> incoming = std::move(pending);
    bool inOrder = pendingInOrder;
    pending = {};
    pendingInOrder = true;
    pendingCount = 0;
    ContainerModel* model = Model();
    if (!model || incoming.empty())
        return;
    for (uint32_t s : incoming)
        store->At(s).flags = Placed;
    // Parts of a batch sorted on the worker come in order already.
    auto before = [this](uint32_t a, uint32_t b) { return Before(a, b); };
    if (sortColumn >= 0 && !inOrder && !std::is_sorted(incoming.begin(), incoming.end(), before))
        SortSlots(incoming);
    MergeIntoView(incoming);
    WidgetAs<ContainerWidget>(hwnd)->ScheduleFit();
}

// Turning updates off makes added records wait and stops painting. Turning them on first sorts the
// rows if an update asked for it, then merges the waiting records, and only then paints again.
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
        // Must come before ShowPending, whose searches and merges expect the existing rows to be
        // in order.
        if (resortPending)
            Resort();
        resortPending = false;
        ShowPending();
        if (view) {
            view->setUpdatesEnabled(true);
            view->viewport()->update();
        }
    });
}

// Counts every stored record, including pending ones and those the filter hides.
int PMContainerDetailCtrl::RecordCount() const
{
    return CallOnGui<int>(0, [&] { return store->Count(); });
}

// Gives the keys from the top row down, without pending records and those hidden by the filter.
std::vector<LONG> PMContainerDetailCtrl::ShownKeys() const
{
    std::vector<LONG> keys;
    RunOnGui([&] {
        ContainerModel* model = Model();
        if (!model)
            return;
        keys.reserve(model->Rows().size());
        for (uint32_t s : model->Rows())
            keys.push_back(store->At(s).key);
    });
    return keys;
}

Estring PMContainerDetailCtrl::ShownText(LONG key, int column) const
{
    std::string text;
    RunOnGui([&] {
        uint32_t slot = store->Find(key);
        // Placed also covers records the filter hides, so their text is still given; pending
        // records give an empty text.
        if (slot == RecordStore::None || !(store->At(slot).flags & Placed) || column < 0 || column >= columnCount)
            return;
        const unsigned char* block = store->At(slot).block;
        if (column >= RecordColumns(block))
            return;
        std::string scratch;
        if (columns[column].type == CFA_STRING)
            text = RecordText(block, column, scratch);
        else if (columns[column].type == CFA_ULONG)
            text = std::to_string(RecordValue(block, column));
    });
    return Estring(text.c_str());
}

LONG PMContainerDetailCtrl::RecordKey(PRECORDCORE record) { return record ? record->key : -1; }

// A comparison of two record cores by key, using the same order as the rows. It returns 0, meaning
// equal, if a pointer is null or a key is not in the store.
SHORT PMContainerDetailCtrl::SortFn(PRECORDCORE a, PRECORDCORE b, void* container)
{
    auto* self = static_cast<PMContainerDetailCtrl*>(container);
    if (!a || !b || !self)
        return 0;
    uint32_t sa = self->store->Find(a->key), sb = self->store->Find(b->key);
    if (sa == RecordStore::None || sb == RecordStore::None)
        return 0;
    return static_cast<SHORT>(self->Compare(self->store->At(sa).block, self->store->At(sb).block));
}
