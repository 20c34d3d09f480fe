// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

#include "foundation/Estring.h"
#include "foundation/SortedCollection.h"
#include "toolkit/PMCtrl.h"

inline constexpr ULONG CFA_STRING = 0x0004;
inline constexpr ULONG CFA_ULONG = 0x0008;
inline constexpr ULONG CFA_BITMAPORICON = 0x0100;

#include <string>

class PMContainerDetailCtrl;

// A cell's number: 64 bits, so that sizes of large files fit.
using PMCellValue = uint64_t;

// One record: the key, and per column a value and (text columns) a text.
struct PMRecord {
    LONG key = 0;
    PMContainerDetailCtrl* container = nullptr;
    std::vector<PMCellValue> values;
    std::vector<std::string> texts;
    void* item = nullptr;  // the view's row; null until shown
    PMRecord* nextPending = nullptr;
};
using PRECORDCORE = PMRecord*;

// CN_ENTER's mp2 points to one of these, valid during the message.
struct NOTIFYRECORDENTER {
    HWND hwndCnr;
    ULONG fKey;
    PRECORDCORE pRecord;
};

// One column. text and value are the staging fields: set them before
// AddRecord or UpdateRecord, read them after GetRecord, FirstRecord or
// NextRecord. value is the icon (HPOINTER) of an icon column, the number of
// a number column, and the group key (sorted before the text) of a text one.
struct PMContainerField {
    ULONG type = CFA_STRING;
    Estring title;
    Estring text;
    LONG maxLength = -1;  // characters; -1 = no cut
    PMCellValue value = 0;
    bool separator = false;
};

// The records by key, largest key first; it does not own them.
//
// Keys mostly arrive in rising order, each one in front of all others: a
// record that does not belong at the end waits in a batch instead, and the
// batch joins the array in one pass when the order is next needed. The
// cursor keeps designating the same record across that.
class CRecordIndex : public TSortedCollection<PMRecord> {
public:
    ~CRecordIndex() override { Clear(); }
    // The cursor on the match; unchanged when absent.
    PMRecord* Find(LONG key);
    // 0 when added; -1 for a key present already. The cursor does not move.
    int Insert(PMRecord* record);
    PMRecord* Lookup(const void* key) { return Find(*static_cast<const LONG*>(key)); }
    PMRecord* First();
    PMRecord* Next();
    PMRecord* Select(int i);
    PMRecord* ItemAt(int i) const;
    void RemoveCurrent();
    void Clear();
    int Count() const;
    // Joins the waiting batch now (it costs a hash entry per record while
    // it waits); the cursor keeps its record.
    void Compact() { Join(); }

protected:
    const void* ItemKey(PMRecord* item) const override;
    // Item key minus key, so the order is descending.
    int CompareKeys(const void* key, const void* itemKey) const override;
    void FreeItem(void*) override {}

private:
    void Join() const;

    mutable std::unordered_map<LONG, PMRecord*> batch;
    // Set when Find's match was still in the batch.
    mutable std::optional<LONG> cursorKey;
};

class PMRecordBatch;

// A multi-column detail view of records identified by keys (unique within
// the container), with deferred insertion and sorting by a column, either
// way. A click on a column's header sorts by it (again: the other way). The
// owner receives WM_CONTROL with CN_ENTER, CN_CONTEXTMENU, CN_HELP and
// CN_SORTED.
class PMContainerDetailCtrl : public PMCtrl {
public:
    static constexpr int MaxColumns = 20;

    PMContainerDetailCtrl() = default;
    ~PMContainerDetailCtrl() override;

    void Create(PMWindow* parent, ULONG id, int x, int y, int width, int height);
    void Bind(PMWindow* parent, ULONG id);

    // Returns the column's index, or -1 when twenty exist.
    int AddColumn(const char* title, ULONG type, bool separator = false, LONG maxLength = -1);
    // Column 0 up to the given one take x pixels together.
    void SetSplitBar(int column, int x);

    // From the staging fields. A key that is present already is refused.
    bool AddRecord(LONG key);
    // The batch's first `most` records (all for -1) in one call to the
    // window thread, shown together as after EnableUpdate (unless updates
    // are held back); keys present already are refused. They leave the
    // batch; returns the number added.
    int AddRecords(PMRecordBatch& batch, int most = -1);
    bool UpdateRecord(LONG key);
    bool RemoveRecord(LONG key);
    void RemoveAllRecords();
    bool GetRecord(LONG key);
    LONG FirstRecord();  // -1 when empty
    LONG NextRecord();   // -1 after the last
    LONG SelectedKey() const;
    void SelectRecord(LONG key);
    // Sorts by the column (-1: arrival order), smallest first unless
    // descending; the column's header shows the direction. Rows added or
    // updated later take their places in that order.
    void SortBy(int column, bool descending = false);
    int SortColumn() const;
    bool SortDescending() const;
    // What a click on the column's header does: sorts by it, the other way
    // when it is the sort column already, and tells the owner (CN_SORTED).
    void HeaderClicked(int column);
    // The column's cells show a bar filled to their value (a percentage,
    // drawn as 100 above that) with their text on it; an empty text shows
    // no bar.
    void ShowAsProgress(int column);
    // Shows only the records with a text cell holding the text, in any case;
    // an empty text shows all. The records stay in the container.
    void SetFilter(const Estring& text);
    // false: collect insertions and updates; true: show them all at once.
    void EnableUpdate(bool enable);

    int RecordCount() const;
    // Keys in the order shown, top first (records collected while deferred
    // are not shown yet, nor those the filter hides).
    std::vector<LONG> ShownKeys() const;
    // The text a cell shows now.
    Estring ShownText(LONG key, int column) const;

    static LONG RecordKey(PRECORDCORE record);  // -1 for none
    // Negative when a sorts before b by the container's sort column.
    static SHORT SortFn(PRECORDCORE a, PRECORDCORE b, void* container);

    PMContainerField columns[MaxColumns];
    int columnCount = 0;
    CRecordIndex index;
    bool deferred = false;
    PMRecord* pendingFirst = nullptr;
    PMRecord* pendingLast = nullptr;
    int pendingCount = 0;
    bool refreshPending = false;
    int sortColumn = -1;
    bool sortDescending = false;

private:
    friend class PMRecordBatch;
    void SetUpView();
    void Store(PMRecord* record);
    static void StoreFields(PMRecord* record, const PMContainerField* fields, int count);
    void Insert(PMRecord* record);
    void Load(const PMRecord* record);
    void Show(PMRecord* record);
    void ShowPending();
    // Stable, by the sort column, as SortFn orders them.
    void SortRecords(std::vector<PMRecord*>& records) const;
    static void SortRecords(std::vector<PMRecord*>& records, int column, ULONG type, bool descending);
    // The shown rows in sort order again, in one step; nothing when they are.
    void Resort();
    // An updated row moved to where the sort order puts it now.
    void Reposition(PMRecord* record);
    void ShowSortIndicator();
    void Refresh(PMRecord* record);
    bool Passes(const PMRecord* record) const;
    // Hides the rows the filter does not pass (after rows were put back).
    void ApplyFilter();
    void FreeAll();

    bool created = false;
    std::string filter;
    // Rows changed while updates were held back: sorted again when shown.
    bool resortPending = false;
};

// Records staged on any thread with staging fields of their own, then
// handed to the container by AddRecords: one call to the window thread for
// the whole batch instead of one per record.
class PMRecordBatch {
public:
    // Takes the container's columns (their types and lengths).
    explicit PMRecordBatch(PMContainerDetailCtrl& container);
    ~PMRecordBatch();
    PMRecordBatch(const PMRecordBatch&) = delete;
    PMRecordBatch& operator=(const PMRecordBatch&) = delete;

    // A record of the staging fields' values under the key.
    void Add(LONG key);
    // Replaces one text of the record at the position (in the batch's
    // order) before it is handed over.
    void SetText(int position, int column, const Estring& text);
    int Count() const { return static_cast<int>(records.size() - taken); }
    // In the order the container shows them (its sort column when the
    // batch was made), so that handing them over in parts in this order
    // adds each part after the rows before it, off the window thread.
    void Sort();

    PMContainerField columns[PMContainerDetailCtrl::MaxColumns];

private:
    friend class PMContainerDetailCtrl;
    PMContainerDetailCtrl& container;
    int columnCount = 0;
    int sortColumn = -1;
    bool sortDescending = false;
    size_t taken = 0;  // records before this one went to the container
    std::vector<PMRecord*> records;
};
