// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/Estring.h"
#include "toolkit/PMCtrl.h"

inline constexpr ULONG CFA_STRING = 0x0004;
inline constexpr ULONG CFA_ULONG = 0x0008;
inline constexpr ULONG CFA_BITMAPORICON = 0x0100;

#include <string>

class PMContainerDetailCtrl;

// A cell's number: 64 bits, so that sizes of large files fit.
using PMCellValue = uint64_t;

// A record as notifications name it: its key. The container keeps its
// records packed and hands one of these, valid during the message.
struct PMRecord {
    LONG key = 0;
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

class PMRecordBatch;
namespace pmq {
class ContainerModel;
class RecordStore;
}  // namespace pmq

// A multi-column detail view of records identified by keys (unique within
// the container), with deferred insertion and sorting by a column, either
// way. A click on a column's header sorts by it (again: the other way). The
// owner receives WM_CONTROL with CN_ENTER, CN_CONTEXTMENU, CN_HELP and
// CN_SORTED.
class PMContainerDetailCtrl : public PMCtrl {
public:
    static constexpr int MaxColumns = 20;

    PMContainerDetailCtrl();
    ~PMContainerDetailCtrl() override;

    void Create(PMWindow* parent, ULONG id, int x, int y, int width, int height);
    void Bind(PMWindow* parent, ULONG id);

    // Returns the column's index, or -1 when twenty exist.
    int AddColumn(const char* title, ULONG type, bool separator = false, LONG maxLength = -1);
    // Column 0 up to the given one take x pixels together.
    void SetSplitBar(int column, int x);
    // Shows or hides a column; its cells keep their texts either way.
    void ShowColumn(int column, bool shown);
    bool ColumnShown(int column) const;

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
    // Negative when the container's record of a's key sorts before b's by
    // its sort column; 0 when either key is absent.
    static SHORT SortFn(PRECORDCORE a, PRECORDCORE b, void* container);

    PMContainerField columns[MaxColumns];
    int columnCount = 0;
    bool deferred = false;
    int pendingCount = 0;  // records collected while deferred
    int sortColumn = -1;
    bool sortDescending = false;

    // For the toolkit's view.
    const pmq::RecordStore& Store() const { return *store; }

private:
    friend class PMRecordBatch;
    void SetUpView();
    pmq::ContainerModel* Model() const;
    unsigned char* Pack() const;
    void Load(uint32_t slot);
    void Show(uint32_t slot);
    void ShowPending();
    // Where a record goes among sorted ones: after its equals.
    size_t Place(const std::vector<uint32_t>& shown, uint32_t slot) const;
    // Puts sorted records among the shown ones; those shown first stay
    // first among equals.
    void MergeIntoView(const std::vector<uint32_t>& incoming);
    void MergeRows(const std::vector<uint32_t>& incoming);
    bool Before(uint32_t a, uint32_t b) const;
    int Compare(const unsigned char* a, const unsigned char* b) const;
    // Stable, by the sort column, as SortFn orders them.
    void SortSlots(std::vector<uint32_t>& list) const;
    // The shown rows in sort order again, in one step; nothing when they are.
    void Resort();
    // An updated row moved to where the sort order puts it now.
    void Reposition(uint32_t slot);
    void ShowSortIndicator();
    bool Passes(uint32_t slot) const;
    void Unplace(uint32_t slot);
    // The view's row out; a selection on it goes with it.
    void RemoveRow(int row);
    void FreeAll();

    bool created = false;
    std::string filter;
    std::unique_ptr<pmq::RecordStore> store;
    std::vector<uint32_t> pending;
    // While a filter is set: every shown record in order, passing or not.
    std::vector<uint32_t> placed;
    // Rows changed while updates were held back: sorted again when shown.
    bool resortPending = false;
    // The records collected are in the sort order already (a sorted batch's
    // parts): showing them needs no check of their order.
    bool pendingInOrder = true;
    uint64_t pendingBatch = 0;  // the batch they came from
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
    // Replaces one text of `count` records from the position on (in the
    // batch's order) before they are handed over.
    void SetTexts(int first, int count, int column, const Estring& text);
    int Count() const { return static_cast<int>(records.size() - taken); }
    // In the order the container shows them (its sort column when the
    // batch was made), so that handing them over in parts in this order
    // adds each part after the rows before it, off the window thread.
    void Sort();

    PMContainerField columns[PMContainerDetailCtrl::MaxColumns];

private:
    friend class PMContainerDetailCtrl;
    struct Staged {
        LONG key;
        unsigned char* block;
    };
    PMContainerDetailCtrl& container;
    int columnCount = 0;
    int sortColumn = -1;
    bool sortDescending = false;
    bool inSortOrder = false;  // in that order since Sort
    uint64_t serial;           // tells batches apart, however short-lived
    size_t taken = 0;          // records before this one went to the container
    std::vector<Staged> records;
};
