// Tests: sorting a container both ways by header clicks, rows that move
// when they change, 64-bit numbers, and the progress bar column.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QImage>
#include <QTableView>

#include <algorithm>
#include <string>
#include <vector>

#include "ToolkitTestSupport.h"
#include "foundation/Estring.h"
#include "toolkit/PMContainerDetailCtrl.h"
#include "toolkit/PMWin.h"

using namespace tktest;

namespace {

// Drives a three-column container through its header and its own calls, and checks the order of
// the rows shown, the sort indicator and the messages its owner gets. A row is staged in the
// container's shared columns array and then committed with AddRecord or UpdateRecord; GetRecord
// loads a row back into the same array. The Qt view behind the container is used to send clicks,
// read the indicator and grab pixels. These constants are column indexes and must match the order
// in which OnInit adds the columns.
enum : int { ColName = 0, ColSize = 1, ColProgress = 2 };

class SortDialog : public DemoDialog {
public:
    void OnInit() override
    {
        DemoDialog::OnInit();
        // Bind ties the container to the dialog's control before columns are added; the ones below
        // get indexes 0, 1 and 2 in call order.
        cnr.Bind(this, DemoContainer);
        cnr.AddColumn("Name", CFA_STRING);
        cnr.AddColumn("Size", CFA_ULONG, true);
        cnr.AddColumn("Progress", CFA_STRING, true);
        // Takes a column index, so the column has to be added first.
        cnr.ShowAsProgress(ColProgress);
    }
    PMContainerDetailCtrl cnr;
};

class ContainerSort : public testing::Test {
protected:
    void SetUp() override
    {
        AddDemoTemplates();
        dlg.Load();
        view = WidgetOf<QTableView>(dlg.cnr.hwnd);
        ASSERT_NE(view, nullptr);
    }
    void Stage(const char* name, PMCellValue size, PMCellValue percent = 0, const char* progress = "")
    {
        PMContainerField* c = dlg.cnr.columns;
        c[ColName].text = name;
        c[ColName].value = 0;
        c[ColSize].value = size;
        c[ColProgress].text = progress;
        c[ColProgress].value = percent;
    }
    void Add(LONG key, const char* name, PMCellValue size, PMCellValue percent = 0, const char* progress = "")
    {
        Stage(name, size, percent, progress);
        ASSERT_TRUE(dlg.cnr.AddRecord(key));
    }
    void Click(int column) { emit view->horizontalHeader()->sectionClicked(column); }
    std::vector<std::string> ShownNames()
    {
        std::vector<std::string> names;
        for (LONG k : dlg.cnr.ShownKeys())
            names.push_back(dlg.cnr.ShownText(k, ColName).Text());
        return names;
    }
    using Names = std::vector<std::string>;

    SortDialog dlg;
    QTableView* view = nullptr;
};

// The cast comes before the shift so that the constant, and products such as 3000 * GiB, are
// computed in the cell's wide type.
constexpr PMCellValue GiB = PMCellValue(1) << 30;

}  // namespace

TEST_F(ContainerSort, HeaderClicksSortBothWaysAndTellTheOwner)
{
    Add(1, "b", 9);
    Add(2, "C", 100);
    Add(3, "a", 10);
    const struct {
        int column;
        Names names;
        bool descending;
    } clicks[] = {
        {ColSize, {"b", "a", "C"}, false},  // numbers as numbers: 9 < 10 < 100
        {ColSize, {"C", "a", "b"}, true},   // the same header again reverses
        {ColName, {"a", "b", "C"}, false},  // another column starts smallest first, ignoring case
        {ColName, {"C", "b", "a"}, true},
        {ColName, {"a", "b", "C"}, false},
    };
    for (const auto& c : clicks) {
        dlg.messages.clear();
        Click(c.column);
        EXPECT_EQ(ShownNames(), c.names) << "column " << c.column;
        EXPECT_EQ(dlg.cnr.SortColumn(), c.column);
        EXPECT_EQ(dlg.cnr.SortDescending(), c.descending);
        EXPECT_TRUE(view->horizontalHeader()->isSortIndicatorShown());
        EXPECT_EQ(view->horizontalHeader()->sortIndicatorSection(), c.column);
        EXPECT_EQ(view->horizontalHeader()->sortIndicatorOrder(),
            c.descending ? Qt::DescendingOrder : Qt::AscendingOrder);
        auto controls = dlg.Received(WM_CONTROL);
        ASSERT_EQ(controls.size(), 1u);
        EXPECT_EQ(SHORT2FROMMP(controls[0].mp1), CN_SORTED);
        EXPECT_EQ(SHORT1FROMMP(controls[0].mp2), c.column);
        EXPECT_EQ(SHORT2FROMMP(controls[0].mp2), c.descending ? 1 : 0);
    }
}

TEST_F(ContainerSort, SortByFromTheProgramMovesTheIndicatorToo)
{
    Add(1, "x", 1);
    dlg.cnr.SortBy(ColSize, true);
    EXPECT_EQ(view->horizontalHeader()->sortIndicatorSection(), ColSize);
    EXPECT_EQ(view->horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);
    Click(ColSize);
    EXPECT_FALSE(dlg.cnr.SortDescending()) << "a click after SortBy reverses its order";
    dlg.cnr.SortBy(-1);
    EXPECT_FALSE(view->horizontalHeader()->isSortIndicatorShown());
}

TEST_F(ContainerSort, SizesAbove4GiBShowAndSortWhole)
{
    // Cut to 32 bits, 5 GiB would become 1 GiB and 3000 GiB would become 0, putting both before
    // "four", which is the largest 32-bit value.
    Add(1, "five", 5 * GiB);
    Add(2, "four", 4 * GiB - 1);
    Add(3, "small", 700);
    Add(4, "huge", 3000 * GiB);
    dlg.cnr.SortBy(ColSize);
    EXPECT_EQ(ShownNames(), (Names{"small", "four", "five", "huge"}));
    EXPECT_STREQ(dlg.cnr.ShownText(1, ColSize).Text(), "5368709120");
    EXPECT_STREQ(dlg.cnr.ShownText(4, ColSize).Text(), "3221225472000");
    // Adding the later rows overwrote the columns array; GetRecord fills it again from the stored
    // row.
    ASSERT_TRUE(dlg.cnr.GetRecord(1));
    EXPECT_EQ(dlg.cnr.columns[ColSize].value, 5 * GiB);
}

TEST_F(ContainerSort, UpdatedRowsMoveToTheirPlaceAndKeepTheSelection)
{
    Add(1, "a", 10);
    Add(2, "b", 20);
    Add(3, "c", 30);
    Add(4, "d", 40);
    dlg.cnr.SortBy(ColSize, true);
    EXPECT_EQ(ShownNames(), (Names{"d", "c", "b", "a"}));
    dlg.cnr.SelectRecord(1);
    // One at a time, as the Transfers page does with few changes.
    Stage("a", 35);
    ASSERT_TRUE(dlg.cnr.UpdateRecord(1));
    EXPECT_EQ(ShownNames(), (Names{"d", "a", "c", "b"}));
    EXPECT_EQ(dlg.cnr.SelectedKey(), 1) << "the moved row stays selected";
    // The same values as before: c has 30 and stays between a with 35 and b with 20.
    Stage("c", 30);
    ASSERT_TRUE(dlg.cnr.UpdateRecord(3));
    EXPECT_EQ(ShownNames(), (Names{"d", "a", "c", "b"})) << "an unchanged key leaves the row";
    // Many at once, while updates are held back: sorted when shown.
    dlg.cnr.EnableUpdate(false);
    Stage("d", 1);
    dlg.cnr.UpdateRecord(4);
    Stage("b", 99);
    dlg.cnr.UpdateRecord(2);
    dlg.cnr.EnableUpdate(true);
    EXPECT_EQ(ShownNames(), (Names{"b", "a", "c", "d"}));
    // The selection follows the record's key, not the position it had.
    EXPECT_EQ(dlg.cnr.SelectedKey(), 1);
}

TEST_F(ContainerSort, SortingKeepsTheFilterAndNewRowsFindTheirPlace)
{
    Add(1, "song one", 300);
    Add(2, "other", 100);
    Add(3, "song two", 200);
    dlg.cnr.SetFilter("SONG");
    Click(ColSize);
    EXPECT_EQ(ShownNames(), (Names{"song two", "song one"}));
    Click(ColSize);
    EXPECT_EQ(ShownNames(), (Names{"song one", "song two"}));
    // Its 250 falls between 300 and 200, so it is placed in the middle of the descending list; the
    // next row fails the filter although it is counted as added.
    Add(4, "song three", 250);
    Add(5, "hidden", 260);
    EXPECT_EQ(ShownNames(), (Names{"song one", "song three", "song two"}));
    Stage("song two", 1000);
    dlg.cnr.UpdateRecord(3);
    EXPECT_EQ(ShownNames(), (Names{"song two", "song one", "song three"}));
    // 2000 would be the top of the list, but the row still fails the filter. The new value is kept
    // and puts it first once the filter is cleared.
    Stage("other", 2000);
    dlg.cnr.UpdateRecord(2);
    EXPECT_EQ(ShownNames(), (Names{"song two", "song one", "song three"})) << "a hidden row stays hidden";
    dlg.cnr.SetFilter("");
    EXPECT_EQ(ShownNames(), (Names{"other", "song two", "song one", "hidden", "song three"}));
}

// Texts that agree on their first 16 bytes, or end inside them, in any
// case: the sort compares on where they differ, equal ones keep their order
// both ways, and a big list (sorted in parts side by side) sorts the same.
TEST_F(ContainerSort, TextsSortByAllTheirBytesInAnyCase)
{
    const Names texts = {"C:\\music\\album\\b.mp3", "c:\\MUSIC\\album\\a.mp3", "C:\\music\\album\\", "C:\\music\\album",
        "C:\\music\\ALBUM\\", "", "c:\\music\\album\\a.mp3x", "zero", "C:\\music\\album\\a.MP3"};
    auto sorted = [](Names v, bool descending) {
        std::stable_sort(v.begin(), v.end(), [&](const std::string& a, const std::string& b) {
            return descending ? CompareNoCase(b.c_str(), a.c_str()) < 0 : CompareNoCase(a.c_str(), b.c_str()) < 0;
        });
        return v;
    };
    for (int copies : {1, 3000}) {
        SCOPED_TRACE(copies);
        dlg.cnr.RemoveAllRecords();
        dlg.cnr.SortBy(-1);
        Names all;
        dlg.cnr.EnableUpdate(false);
        for (int k = 0; k < copies; ++k)
            for (const std::string& t : texts) {
                Add(static_cast<LONG>(all.size()), t.c_str(), 0);
                all.push_back(t);
            }
        dlg.cnr.EnableUpdate(true);
        for (bool descending : {false, true}) {
            dlg.cnr.SortBy(ColName, descending);
            Names want = sorted(all, descending);
            Names shown = ShownNames();
            ASSERT_EQ(shown, want) << (descending ? "descending" : "ascending");
            // Equal texts in the order they came.
            std::vector<LONG> keys = dlg.cnr.ShownKeys();
            for (size_t i = 1; i < keys.size(); ++i) {
                if (CompareNoCase(shown[i - 1].c_str(), shown[i].c_str()) == 0) {
                    ASSERT_LT(keys[i - 1], keys[i]) << shown[i];
                }
            }
        }
    }
}

TEST_F(ContainerSort, ProgressCellsAreBarsThatStopAtTheFull)
{
    Add(1, "empty", 0, 0, "0%");
    Add(2, "full", 0, 100, "100%");
    Add(3, "over", 0, 250, "100%");
    Add(4, "none", 0, 0, "");
    Add(5, "blank", 0, 0, "");
    testsupport::ProcessEventsFor(30);
    view->resize(400, 200);
    testsupport::ProcessEventsFor(30);
    QImage shot = view->viewport()->grab().toImage();
    auto cell = [&](LONG key) {
        int row = -1;
        std::vector<LONG> keys = dlg.cnr.ShownKeys();
        for (size_t i = 0; i < keys.size(); ++i)
            if (keys[i] == key)
                row = static_cast<int>(i);
        QRect r = view->visualRect(view->model()->index(row, 0));
        int x = view->horizontalHeader()->sectionViewportPosition(ColProgress);
        return shot.copy(QRect(x, r.top(), view->horizontalHeader()->sectionSize(ColProgress), r.height()));
    };
    EXPECT_EQ(cell(2), cell(3)) << "a value above 100 draws as a full bar";
    EXPECT_NE(cell(1), cell(2)) << "an empty bar differs from a full one";
    EXPECT_NE(cell(1), cell(4)) << "a cell with text has a bar, one without none";
    EXPECT_EQ(cell(4), cell(5));
    EXPECT_STREQ(dlg.cnr.ShownText(2, ColProgress).Text(), "100%");
}
