// Tests: the container.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QHeaderView>
#include <QImage>
#include <QTableView>

#include <algorithm>
#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "ToolkitTestSupport.h"
#include "tests/support/GuiEvents.h"
#include "toolkit/PMContainerDetailCtrl.h"
#include "toolkit/PMIcons.h"
#include "toolkit/PMWin.h"

using namespace tktest;

namespace {

// Tests the container through a dialog with icon, name, size and nick columns: walking and
// changing records, sorting, filtering, deferred updates, batches, notifications and separators.
// Single records pass through the control's columns array, which Add fills and AddRecord commits;
// the same array receives what FirstRecord, NextRecord and GetRecord load. Batches have a columns
// array of their own, so a worker thread can stage and sort rows before AddRecords hands them
// over. The name column is limited to ten characters, which several tests depend on.
class ContainerDialog : public DemoDialog {
public:
    void OnInit() override
    {
        DemoDialog::OnInit();
        cnr.Bind(this, DemoContainer);
        cnr.AddColumn("", CFA_BITMAPORICON, true);
        cnr.AddColumn("File Name", CFA_STRING, false, 10);
        cnr.AddColumn("Size", CFA_ULONG, true);
        cnr.AddColumn("Nick", CFA_STRING);
    }
    PMContainerDetailCtrl cnr;
};

// Loads the dialog anew for each test, so keys, sort order and filter do not carry over.
class Container : public testing::Test {
protected:
    void SetUp() override
    {
        AddDemoTemplates();
        dlg.Load();
    }
    // Stages a full row and commits it under the key. The group goes into the name column's value,
    // which sorts ahead of the text. The staged values stay in the array afterwards, so a test may
    // change one column and call UpdateRecord.
    void Add(LONG key, const char* name, ULONG size, ULONG group = 0, const char* nick = "n")
    {
        dlg.cnr.columns[0].value = 0;
        dlg.cnr.columns[1].text = name;
        dlg.cnr.columns[1].value = group;
        dlg.cnr.columns[2].value = size;
        dlg.cnr.columns[3].text = nick;
        ASSERT_TRUE(dlg.cnr.AddRecord(key));
    }
    // Reads the view's order through ShownKeys, so filtered or pending rows are left out.
    std::vector<std::string> ShownNames()
    {
        std::vector<std::string> names;
        for (LONG k : dlg.cnr.ShownKeys())
            names.push_back(dlg.cnr.ShownText(k, 1).Text());
        return names;
    }
    ContainerDialog dlg;
};

}  // namespace

TEST_F(Container, RecordsWalkFromTheLargestKeyDown)
{
    EXPECT_EQ(dlg.cnr.FirstRecord(), -1);
    Add(3, "three", 3);
    Add(7, "seven", 7);
    Add(5, "five", 5);
    // The walk goes by key, whatever the display order, and loads the record it lands on into
    // columns. With keys 3, 7 and 5 it gives 7, 5, 3 and then -1 for the end.
    EXPECT_EQ(dlg.cnr.FirstRecord(), 7);
    EXPECT_STREQ(dlg.cnr.columns[1].text.Text(), "seven");
    EXPECT_EQ(dlg.cnr.NextRecord(), 5);
    EXPECT_EQ(dlg.cnr.columns[2].value, 5u);
    EXPECT_EQ(dlg.cnr.NextRecord(), 3);
    EXPECT_EQ(dlg.cnr.NextRecord(), -1);
    EXPECT_EQ(dlg.cnr.ShownKeys(), (std::vector<LONG>{3, 7, 5})) << "unsorted: shown in arrival order";
}

TEST_F(Container, KeysOperationsAndMissingKeys)
{
    Add(1, "a", 1);
    Add(2, "b", 2);
    // Staged but refused: the failed AddRecord must leave record 1 as it was, which the GetRecord
    // further down confirms.
    dlg.cnr.columns[1].text = "dup";
    EXPECT_FALSE(dlg.cnr.AddRecord(1)) << "keys are unique";
    EXPECT_FALSE(dlg.cnr.UpdateRecord(9));
    EXPECT_FALSE(dlg.cnr.RemoveRecord(9));
    EXPECT_FALSE(dlg.cnr.GetRecord(9));
    EXPECT_EQ(dlg.cnr.SelectedKey(), -1);
    dlg.cnr.SelectRecord(2);
    EXPECT_EQ(dlg.cnr.SelectedKey(), 2);
    // Removing the selected record clears the selection rather than passing it to a neighbour.
    EXPECT_TRUE(dlg.cnr.RemoveRecord(2));
    EXPECT_EQ(dlg.cnr.SelectedKey(), -1);
    EXPECT_EQ(dlg.cnr.RecordCount(), 1);
    ASSERT_TRUE(dlg.cnr.GetRecord(1));
    EXPECT_STREQ(dlg.cnr.columns[1].text.Text(), "a");
    dlg.cnr.RemoveAllRecords();
    EXPECT_EQ(dlg.cnr.RecordCount(), 0);
    EXPECT_TRUE(dlg.cnr.ShownKeys().empty());
}

TEST_F(Container, TextsAreCutToTheColumnsMaximumLength)
{
    Add(1, "short", 1);
    // Cut after ten characters, spaces included, which leaves "a much lon". The stored text is
    // cut, not just the display, as GetRecord returns the short form too.
    dlg.cnr.columns[1].text = "a much longer file name";
    dlg.cnr.columns[3].text = "a nick column without a maximum keeps everything";
    ASSERT_TRUE(dlg.cnr.UpdateRecord(1));
    EXPECT_STREQ(dlg.cnr.ShownText(1, 1).Text(), "a much lon");
    EXPECT_STREQ(dlg.cnr.ShownText(1, 3).Text(), "a nick column without a maximum keeps everything");
    ASSERT_TRUE(dlg.cnr.GetRecord(1));
    EXPECT_STREQ(dlg.cnr.columns[1].text.Text(), "a much lon");
    EXPECT_STREQ(dlg.cnr.ShownText(1, 2).Text(), "1");
}

TEST_F(Container, SortingUsesGroupKeysThenTextIgnoringCase)
{
    Add(1, "delta", 40, 1);
    Add(2, "Bravo", 10, 0);
    Add(3, "alpha", 30, 1);
    Add(4, "charlie", 20, 0);
    dlg.cnr.SortBy(1);
    // Group 0 comes first with Bravo and charlie, then group 1 with alpha and delta; the text
    // decides only within a group.
    EXPECT_EQ(ShownNames(), (std::vector<std::string>{"Bravo", "charlie", "alpha", "delta"}));
    dlg.cnr.SortBy(2);
    EXPECT_EQ(dlg.cnr.ShownKeys(), (std::vector<LONG>{2, 4, 3, 1}));
    dlg.cnr.SortBy(0);
    // Icons have no order, so the rows stay as the size sort left them instead of going back to
    // arrival order.
    EXPECT_EQ(dlg.cnr.ShownKeys(), (std::vector<LONG>{2, 4, 3, 1})) << "an icon column leaves the order";
    dlg.cnr.SortBy(1);
    // Placed without another SortBy: in group 0 and ignoring case, BETA comes before Bravo.
    Add(5, "BETA", 5, 0);  // later insertions go to their sorted place
    EXPECT_EQ(ShownNames(), (std::vector<std::string>{"BETA", "Bravo", "charlie", "alpha", "delta"}));
}

TEST_F(Container, SortFnComparesUnsignedNumbersAndGroupKeys)
{
    // Read as signed 32-bit numbers these would be -16 and -1 and sort below the other record's 5
    // and 1.
    Add(1, "x", 0xFFFFFFF0u, 0xFFFFFFFFu);
    Add(2, "X", 5, 1);
    // These hold just a key; SortFn finds the values to compare in the container passed as its
    // third argument.
    PMRecord a{1}, b{2}, missing{9};
    // Set directly rather than through SortBy, so the comparison is tested without reordering the
    // rows.
    dlg.cnr.sortColumn = 2;
    EXPECT_GT(PMContainerDetailCtrl::SortFn(&a, &b, &dlg.cnr), 0);
    dlg.cnr.sortColumn = 1;
    EXPECT_GT(PMContainerDetailCtrl::SortFn(&a, &b, &dlg.cnr), 0) << "group keys compare unsigned";
    // A key that cannot be looked up compares as equal, so it does not break a sort.
    EXPECT_EQ(PMContainerDetailCtrl::SortFn(&a, &missing, &dlg.cnr), 0) << "a key not in the container";
    dlg.cnr.columns[1].text = "X";
    dlg.cnr.columns[1].value = 0xFFFFFFFFu;
    // Record 2 now has the same group as record 1, so the texts "x" and "X" decide and count as
    // equal.
    ASSERT_TRUE(dlg.cnr.UpdateRecord(2));
    EXPECT_EQ(PMContainerDetailCtrl::SortFn(&a, &b, &dlg.cnr), 0) << "then texts, ignoring case";
    dlg.cnr.sortColumn = 0;
    EXPECT_EQ(PMContainerDetailCtrl::SortFn(&a, &b, &dlg.cnr), 0);
}

TEST_F(Container, RecordsAddedWhileDeferredAppearTogether)
{
    Add(1, "one", 1);
    dlg.cnr.EnableUpdate(false);
    Add(2, "two", 2);
    Add(3, "three", 3);
    dlg.cnr.columns[1].text = "uno";
    dlg.cnr.UpdateRecord(1);
    // Records 2 and 3 wait outside the view, while RecordCount and RemoveRecord already know them.
    EXPECT_EQ(dlg.cnr.ShownKeys(), (std::vector<LONG>{1}));
    EXPECT_EQ(dlg.cnr.pendingCount, 2);
    EXPECT_EQ(dlg.cnr.RecordCount(), 3) << "already in the index";
    EXPECT_TRUE(dlg.cnr.RemoveRecord(2)) << "a pending record can go before it is shown";
    dlg.cnr.EnableUpdate(true);
    // Record 2 was removed while waiting, so turning updates on must not bring it up.
    EXPECT_EQ(dlg.cnr.ShownKeys(), (std::vector<LONG>{1, 3}));
    EXPECT_STREQ(dlg.cnr.ShownText(1, 1).Text(), "uno");
    EXPECT_FALSE(dlg.cnr.deferred);
}

TEST_F(Container, NotificationsCarryTheRecord)
{
    Add(11, "song.mp3", 100);
    auto* view = WidgetOf<QTableView>(dlg.cnr.hwnd);
    QModelIndex item = view->model()->index(0, 0);
    dlg.messages.clear();
    emit view->activated(item);
    auto controls = dlg.Received(WM_CONTROL);
    ASSERT_EQ(controls.size(), 1u);
    EXPECT_EQ(SHORT1FROMMP(controls[0].mp1), DemoContainer);
    EXPECT_EQ(SHORT2FROMMP(controls[0].mp1), CN_ENTER);

    // The context menu request names the record under the pointer.
    dlg.messages.clear();
    view->setCurrentIndex(item);
    QContextMenuEvent menu(QContextMenuEvent::Keyboard, QPoint(5, 5), view->mapToGlobal(QPoint(5, 5)));
    QCoreApplication::sendEvent(view, &menu);
    controls = dlg.Received(WM_CONTROL);
    ASSERT_EQ(controls.size(), 1u);
    EXPECT_EQ(SHORT2FROMMP(controls[0].mp1), CN_CONTEXTMENU);
    EXPECT_EQ(PMContainerDetailCtrl::RecordKey(static_cast<PRECORDCORE>(PVOIDFROMMP(controls[0].mp2))), 11);
    EXPECT_EQ(PMContainerDetailCtrl::RecordKey(nullptr), -1);
}

TEST_F(Container, TwentyColumnsAtMost)
{
    // Starts from the four columns OnInit added and fills up to the limit; the next one is refused
    // with -1 instead of an index.
    while (dlg.cnr.columnCount < PMContainerDetailCtrl::MaxColumns)
        EXPECT_GE(dlg.cnr.AddColumn("c", CFA_STRING), 0);
    EXPECT_EQ(dlg.cnr.AddColumn("one too many", CFA_STRING), -1);
}

TEST_F(Container, VerticalSeparatorsFollowTheColumnsThatAskForOne)
{
    Add(1, "song.mp3", 4000000);
    testsupport::ProcessEventsFor(30);
    auto* view = WidgetOf<QTableView>(dlg.cnr.hwnd);
    ASSERT_NE(view, nullptr);
    QImage shot = view->viewport()->grab().toImage();
    QColor line = view->palette().color(QPalette::Mid);
    // The columns as added: icon (separator), name (none), size (separator).
    const struct {
        int column;
        bool separator;
    } cases[] = {{0, true}, {1, false}, {2, true}};
    QModelIndex row = view->model()->index(0, 0);
    for (const auto& c : cases) {
        QRect cell = view->visualRect(row);
        int x = view->horizontalHeader()->sectionViewportPosition(c.column)
                + view->horizontalHeader()->sectionSize(c.column) - 1;
        int y = cell.center().y();
        EXPECT_EQ(shot.pixel(x, y) == line.rgb(), c.separator) << "column " << c.column;
    }
}

TEST_F(Container, RecordsAddedWhileDeferredJoinASortedListInPlace)
{
    dlg.cnr.SortBy(1);
    // Already in sorted order and shown, they are the rows the waiting ones must be merged with.
    Add(1, "b", 1);
    Add(2, "d", 1);
    dlg.cnr.EnableUpdate(false);
    Add(3, "c", 1);
    Add(4, "a", 1);
    Add(5, "B", 1);     // equal to "b" ignoring case: after the one shown first
    Add(6, "e", 1, 1);  // group key 1 after every group 0 record
    EXPECT_EQ(dlg.cnr.ShownKeys(), (std::vector<LONG>{1, 2}));
    dlg.cnr.EnableUpdate(true);
    // By name this reads a, b, B, c, d and then e, which comes last for its group and not for its
    // letter.
    EXPECT_EQ(dlg.cnr.ShownKeys(), (std::vector<LONG>{4, 1, 5, 3, 2, 6}));
    // Goes behind both "b" and "B" and before "c", so the merged list is still good for single
    // insertions.
    Add(7, "bb", 1);  // later insertions keep the order too
    EXPECT_EQ(dlg.cnr.ShownKeys(), (std::vector<LONG>{4, 1, 5, 7, 3, 2, 6}));
}

namespace {

// Same steps as the fixture's Add, but on the batch's own columns, so it can run on a worker
// thread. The key doubles as the size, which lets a test tell from column 2 whose values it has
// loaded.
void Stage(PMRecordBatch& batch, LONG key, const char* name, ULONG group = 0)
{
    batch.columns[1].text = name;
    batch.columns[1].value = group;
    batch.columns[2].value = static_cast<ULONG>(key);
    batch.columns[3].text = "n";
    batch.Add(key);
}

}  // namespace

// A batch staged on a worker thread reaches the window in one call per
// part; sorted on the worker, each part joins after the rows before it.
TEST_F(Container, BatchesFromAWorkerJoinTheSortedListInParts)
{
    // Batch::Sort is given no column, so the container's order has to be set before the batch is
    // built from it.
    dlg.cnr.SortBy(1);
    // Its "m" must end up between rows of the batch, so the parts cannot simply be put at the end
    // of the list.
    Add(100, "m", 1);
    int added = 0;
    // Atomic because this thread polls it while the worker runs. The plain count in added is read
    // after join, when the worker has finished writing.
    std::atomic<bool> done{false};
    std::thread worker([&] {
        PMRecordBatch batch(dlg.cnr);
        Stage(batch, 1, "d");
        Stage(batch, 2, "b");
        Stage(batch, 3, "averylongname");  // cut to the column's ten characters
        Stage(batch, 100, "dup");          // a key present already is refused
        Stage(batch, 4, "B");
        Stage(batch, 5, "z", 1);
        Stage(batch, 6, "c");
        Stage(batch, 6, "twice");  // the second record of a key is refused
        batch.Sort();
        // AddRecords takes at most three records per call and removes them from the batch, so the
        // loop ends when the batch is empty.
        while (batch.Count() > 0)
            added += dlg.cnr.AddRecords(batch, 3);
        done = true;
    });
    // Events are handled while the worker runs, so that its calls can reach the window; join comes
    // after, when there is nothing left to wait for.
    EXPECT_TRUE(testsupport::WaitForEvents([&] { return done.load(); }, 10000));
    worker.join();
    // Eight were staged; the second 100 and the second 6 do not count.
    EXPECT_EQ(added, 6);
    EXPECT_EQ(dlg.cnr.RecordCount(), 7);
    // "b" was staged before "B" and keeps that order as they compare equal; "z" is last for its
    // group.
    EXPECT_EQ(ShownNames(), (std::vector<std::string>{"averylongn", "b", "B", "c", "d", "m", "z"}));
    EXPECT_STREQ(dlg.cnr.ShownText(100, 1).Text(), "m");
}

// A batch as big as a large browse is sorted in parts side by side and
// merged: the order is the one a plain stable sort gives, both ways, and
// equal rows keep the order they came in. One text for a run of rows goes
// into each of them.
TEST_F(Container, BigBatchesSortAsOneStableSortWould)
{
    // Ignoring case there are just five different names, so 30000 rows give long runs of equals in
    // which an unstable sort would show.
    const char* names[] = {"delta", "Alpha", "alpha", "charlie", "Bravo", "echo", "bravo"};
    const int rows = 30000;
    struct Row {
        LONG key;
        ULONG group;
        std::string name;
    };
    std::vector<Row> staged;
    // Keys count up from 1 in arrival order. The name depends on i / 13 modulo 7, so it changes
    // every 13 rows: rows 0 to 12 are "delta", 13 to 25 "Alpha". Every eleventh row goes into
    // group 1.
    for (int i = 0; i < rows; ++i)
        staged.push_back({i + 1, static_cast<ULONG>(i % 11 == 0), names[(i * 7 + i / 13) % 7]});
    // Works out the right answer with one std::stable_sort over the rows as they arrived.
    auto expected = [&](bool descending) {
        std::vector<Row> order = staged;
        std::stable_sort(order.begin(), order.end(), [&](const Row& a, const Row& b) {
            // Descending swaps the two sides instead of reversing the finished list; a reversal
            // would also turn round the equal rows, which must stay in arrival order.
            const Row& x = descending ? b : a;
            const Row& y = descending ? a : b;
            if (x.group != y.group)
                return x.group < y.group;
            return CompareNoCase(x.name.c_str(), y.name.c_str()) < 0;
        });
        std::vector<LONG> keys;
        for (const Row& r : order)
            keys.push_back(r.key);
        return keys;
    };

    dlg.cnr.SortBy(1);
    {
        PMRecordBatch batch(dlg.cnr);
        for (const Row& r : staged)
            Stage(batch, r.key, r.name.c_str(), r.group);
        // Takes a first row counted from 0, and a count: rows 100 to 29899, which are keys 101 to
        // 29900. It goes by position, so it has to come before Sort moves the rows.
        batch.SetTexts(100, rows - 200, 3, "10.0.0.9");
        batch.Sort();
        // Without a limit the whole batch goes over in one call.
        EXPECT_EQ(dlg.cnr.AddRecords(batch), rows);
    }
    EXPECT_EQ(dlg.cnr.ShownKeys(), expected(false));
    // The four checks stand on both sides of each end of the run, where counting one row too many
    // or too few would show.
    EXPECT_STREQ(dlg.cnr.ShownText(100, 3).Text(), "n");
    EXPECT_STREQ(dlg.cnr.ShownText(101, 3).Text(), "10.0.0.9");
    EXPECT_STREQ(dlg.cnr.ShownText(rows - 100, 3).Text(), "10.0.0.9");
    EXPECT_STREQ(dlg.cnr.ShownText(rows - 99, 3).Text(), "n");
    // The shown rows sorted again the other way, as a header click does.
    dlg.cnr.SortBy(1, true);
    EXPECT_EQ(dlg.cnr.ShownKeys(), expected(true));
}

TEST_F(Container, BatchesWaitWhileUpdatesAreHeldBack)
{
    Add(1, "one", 1);
    dlg.cnr.EnableUpdate(false);
    PMRecordBatch batch(dlg.cnr);
    Stage(batch, 2, "two");
    Stage(batch, 3, "three");
    // Records count as added while they still wait to be shown, and the batch is empty at once.
    EXPECT_EQ(dlg.cnr.AddRecords(batch), 2);
    EXPECT_EQ(batch.Count(), 0);
    EXPECT_EQ(dlg.cnr.ShownKeys(), (std::vector<LONG>{1}));
    // A waiting record from a batch can be removed as one from AddRecord can.
    EXPECT_TRUE(dlg.cnr.RemoveRecord(3));
    dlg.cnr.EnableUpdate(true);
    EXPECT_EQ(dlg.cnr.ShownKeys(), (std::vector<LONG>{1, 2}));
    EXPECT_TRUE(dlg.cnr.GetRecord(2));
    // Stage put the key in as the size, so 2 shows that the batch's values reached the record.
    EXPECT_EQ(dlg.cnr.columns[2].value, 2u);
}

// Parts of sorted batches collected while updates are held back show in
// the list's order even where the parts together are not in it: two
// batches, a record added or changed among them, the sort changed since.
TEST_F(Container, SortedBatchesHeldBackShowInTheListsOrder)
{
    struct Case {
        const char* what;
        std::function<void(PMContainerDetailCtrl&)> between;
        std::vector<std::string> shown;
    };
    const std::vector<Case> cases = {
        {"a second batch", [](PMContainerDetailCtrl&) {}, {"a", "b", "c", "d"}},
        {"a record added between them", [this](PMContainerDetailCtrl&) { Add(9, "bb", 0); },
            {"a", "b", "bb", "c", "d"}},
        {"a record of the first changed",
            [](PMContainerDetailCtrl& cnr) {
                cnr.columns[1].text = "e";
                cnr.columns[1].value = 0;
                cnr.UpdateRecord(1);
            },
            {"b", "c", "d", "e"}},
        {"the sort turned the other way", [](PMContainerDetailCtrl& cnr) { cnr.SortBy(1, true); },
            {"d", "c", "b", "a"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dlg.cnr.RemoveAllRecords();
        dlg.cnr.SortBy(1);
        dlg.cnr.EnableUpdate(false);
        PMRecordBatch first(dlg.cnr);
        Stage(first, 1, "a");
        Stage(first, 3, "c");
        first.Sort();
        dlg.cnr.AddRecords(first);
        c.between(dlg.cnr);
        PMRecordBatch second(dlg.cnr);
        Stage(second, 4, "d");
        Stage(second, 2, "b");
        second.Sort();
        dlg.cnr.AddRecords(second);
        dlg.cnr.EnableUpdate(true);
        EXPECT_EQ(ShownNames(), c.shown);
    }
}

// The filter over a sorted list: updates and new records show or hide as
// they pass it, in their sorted places, and the rows it hid come back.
TEST_F(Container, TheFilterFollowsUpdatesAndNewRecords)
{
    dlg.cnr.SortBy(1);
    Add(1, "alpha", 1);
    Add(2, "beta", 2);
    Add(3, "gamma", 3);
    Add(4, "delta", 4);
    // Of the four names just "beta" contains "et"; "delta" has both letters, but apart.
    dlg.cnr.SetFilter("ET");
    EXPECT_EQ(ShownNames(), (std::vector<std::string>{"beta"})) << "any case";
    dlg.cnr.SelectRecord(2);
    EXPECT_EQ(dlg.cnr.SelectedKey(), 2);

    const struct {
        LONG key;
        const char* name;
        std::vector<std::string> shown;
    } updates[] = {
        {1, "metal", {"beta", "metal"}},
        {3, "aether", {"aether", "beta", "metal"}},
        {1, "mole", {"aether", "beta"}},
    };
    // The steps build on each other: record 1 appears as "metal" and is hidden again as "mole",
    // while record 3 stays.
    for (const auto& u : updates) {
        SCOPED_TRACE(u.name);
        dlg.cnr.columns[1].text = u.name;
        // UpdateRecord stores the whole array, so the size is set again too. Keeping it equal to
        // the key makes the last check, sorted by size, readable as keys.
        dlg.cnr.columns[2].value = static_cast<ULONG>(u.key);
        ASSERT_TRUE(dlg.cnr.UpdateRecord(u.key));
        EXPECT_EQ(ShownNames(), u.shown);
    }
    EXPECT_EQ(dlg.cnr.SelectedKey(), 2) << "the selected row stayed";
    Add(5, "pete", 5);
    Add(6, "zulu", 6);
    EXPECT_EQ(ShownNames(), (std::vector<std::string>{"aether", "beta", "pete"}));
    // The selected record stops matching, so it leaves the list and the selection goes with it.
    dlg.cnr.columns[1].text = "bob";
    dlg.cnr.columns[2].value = 2;
    ASSERT_TRUE(dlg.cnr.UpdateRecord(2));
    EXPECT_EQ(dlg.cnr.SelectedKey(), -1) << "a hidden row is not selected";
    EXPECT_TRUE(dlg.cnr.RemoveRecord(5));
    EXPECT_EQ(ShownNames(), (std::vector<std::string>{"aether"}));

    // Hidden rows were kept up to date: record 2 comes back as "bob" and record 1 as "mole", each
    // in its sorted place.
    dlg.cnr.SetFilter("");
    EXPECT_EQ(ShownNames(), (std::vector<std::string>{"aether", "bob", "delta", "mole", "zulu"}));
    EXPECT_EQ(dlg.cnr.RecordCount(), 5);
    // UTF-8 bytes, with the final "e" in a literal of its own because the hex escape before it
    // would take it as another digit.
    Add(7,
        "gr\xC3\xBC\xC3\x9F"
        "e",
        7);
    dlg.cnr.SetFilter("R\xC3\x9C");  // beyond ASCII, in any case too
    EXPECT_EQ(dlg.cnr.ShownKeys(), (std::vector<LONG>{7}));
    // The order changes while one row is shown; clearing the filter must bring the others back in
    // the new order, from size 7 down.
    dlg.cnr.SortBy(2, true);
    dlg.cnr.SetFilter("");
    EXPECT_EQ(dlg.cnr.ShownKeys(), (std::vector<LONG>{7, 6, 4, 3, 2, 1}));
}
