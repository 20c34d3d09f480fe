// Tests: the Search page's result records and filters.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include "app/pages/SearchPageResults.h"
#include "protocol/NapsterMessage.h"
#include "protocol/RemoteFile.h"
#include "toolkit/PMContainerDetailCtrl.h"

// Checks the functions behind the Search page without a window or a server: how control positions
// become search conditions, which texts the choice lists show, and how a found file is turned into
// the cells of a result row. Most tests walk a table of inputs with the expected result beside
// each. The positions and texts belong together, since the page passes list positions on as
// conditions and reads the bit rate from the item's text.
TEST(SearchPageResults, BitRateConditionFromQualityAndCompareButtons)
{
    // compare is the code expected back: 1 for equal, 2 for at least, 3 for at most and 0 for no
    // condition.
    struct {
        int32_t bitRate;
        bool equal, min, max;
        uint8_t compare;
    } cases[] = {
        {0, true, false, false, 0},  // "Any" reads as 0: no condition whatever is set
        {0, false, true, false, 0},
        {0, false, false, true, 0},
        {128, true, false, false, 1},
        {128, false, true, false, 2},
        {128, false, false, true, 3},
        {128, true, true, true, 1},  // tested in the order equal, min, max
        {128, false, true, true, 2},
        {128, false, false, false, 0},
    };
    for (const auto& c : cases) {
        BitRateFilter f = SearchBitRateFilter(c.bitRate, c.equal, c.min, c.max);
        EXPECT_EQ(f.compare, c.compare) << c.bitRate << c.equal << c.min << c.max;
        // The bit rate is passed through even when compare is 0.
        EXPECT_EQ(f.bitRate, c.bitRate);
    }
}

TEST(SearchPageResults, SpeedConditionFromTheListPosition)
{
    // Position 0 is a real condition here, unlike a bit rate of 0; no condition has a value of its
    // own, NoLinkSpeedFilter.
    EXPECT_EQ(SearchSpeedCondition(0), 0);
    EXPECT_EQ(SearchSpeedCondition(4), 4);  // "56k": at least code 4
    EXPECT_EQ(SearchSpeedCondition(10), 10);
    EXPECT_EQ(SearchSpeedCondition(11), NoLinkSpeedFilter);  // "Any"
    EXPECT_EQ(SearchSpeedCondition(-1), NoLinkSpeedFilter);  // nothing selected
}

TEST(SearchPageResults, ChoiceListTexts)
{
    const char* quality[] = {"32", "64", "96", "128", "160", "192", "224", "256", "Any", "320"};
    for (int i = 0; i < QualityItemCount; ++i)
        EXPECT_STREQ(QualityItemText(i), quality[i]);
    const char* speed[] = {"N/A", "14k", "28k", "33k", "56k", "64k", "128k", "Cable", "DSL", "T1", "T3+", "Any"};
    for (int i = 0; i < SpeedItemCount; ++i)
        EXPECT_STREQ(SpeedItemText(i), speed[i]);
    EXPECT_EQ(ToInt(QualityItemText(8)), 0) << "Any reads as no bit rate";
}

TEST(SearchPageResults, BaseNameAfterTheLastBackslash)
{
    EXPECT_STREQ(ResultBaseName("C:\\music\\a\\Band - Song.mp3").Text(), "Band - Song.mp3");
    EXPECT_STREQ(ResultBaseName("song.mp3").Text(), "song.mp3");
    // Nothing follows the last backslash, so the name is empty.
    EXPECT_STREQ(ResultBaseName("C:\\dir\\").Text(), "");
}

TEST(SearchPageResults, SizesKeepAll64Bits)
{
    const struct {
        int64_t size;
        PMCellValue staged;
    } cases[] = {
        {400000, 400000},
        {int64_t(UINT32_MAX), UINT32_MAX},
        {int64_t(UINT32_MAX) + 1, PMCellValue(UINT32_MAX) + 1},
        {int64_t(5) << 30, PMCellValue(5) << 30},
        {-1, 0},
    };
    for (const auto& c : cases) {
        CRemoteFile file(nullptr, CNapsterMessage(0), Estring());
        file.fileName = "C:\\mp3\\big.mp3";
        file.size = c.size;
        PMContainerField columns[SearchColumnCount];
        StageSearchResult(columns, file, ResultMark::None);
        EXPECT_EQ(columns[SearchColSize].value, c.staged) << c.size;
        EXPECT_STREQ(columns[SearchColFileName].text.Text(), "big.mp3");
    }
}
