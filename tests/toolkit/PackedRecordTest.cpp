// Tests: a container record packed into one block, and the store by key.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "toolkit/PMContainerDetailCtrl.h"
#include "toolkit/internal/PackedRecord.h"
#include "toolkit/internal/RecordStore.h"

using namespace pmq;

namespace {

// Packs columns of mixed types into one record block, reads each of them back, and then fills,
// searches and walks a store ordered by key. The record test goes from staged fields through
// PackRecord to RecordValue and RecordText, then repeats the reading on the block that ReplaceText
// returns. The store test passes null as the second argument of Add throughout, so it is about
// keys, slots and order alone.
struct Cell {
    ULONG type;
    const char* text;
    PMCellValue value;
    LONG maxLength;
    const char* kept;  // the text the block gives back
};

}  // namespace

TEST(PackedRecord, EveryColumnComesBackAsStaged)
{
    const std::string latin1Start =
        "\xFF"
        "abc";  // not UTF-8: kept as bytes
    const std::string escapeStart =
        "\xFE"
        "x";
    const Cell cells[] = {
        {CFA_STRING, "", 0, -1, ""},
        {CFA_STRING, "song.mp3", 1, -1, "song.mp3"},
        {CFA_ULONG, nullptr, 127, -1, ""},
        {CFA_ULONG, nullptr, 128, -1, ""},
        {CFA_ULONG, nullptr, PMCellValue(5) << 40, -1, ""},  // past 32 bits
        {CFA_ULONG, nullptr, ~PMCellValue(0), -1, ""},
        {CFA_STRING, "0123456789abcdef0123456789abcdef", 0, -1, "0123456789abcdef0123456789abcdef"},  // a digest
        {CFA_STRING, "0123456789ABCDEF0123456789ABCDEF", 0, -1, "0123456789ABCDEF0123456789ABCDEF"},
        {CFA_STRING, "0123456789abcdef0", 0, -1, "0123456789abcdef0"},  // odd length
        {CFA_STRING, "abc", 0, -1, "abc"},                              // hex, but short
        {CFA_STRING, "a much longer file name", 0, 10, "a much lon"},
        {CFA_STRING,
            "gr\xC3\xBC\xC3\x9F"
            "e",
            0, 4, "gr\xC3\xBC\xC3\x9F"},  // cut by characters
        {CFA_STRING, latin1Start.c_str(), 0, -1, latin1Start.c_str()},
        {CFA_STRING, escapeStart.c_str(), 0, -1, escapeStart.c_str()},
        {CFA_BITMAPORICON, "an icon column keeps no text", 77, -1, ""},
    };
    const int count = static_cast<int>(std::size(cells));
    PMContainerField fields[PMContainerDetailCtrl::MaxColumns];
    for (int c = 0; c < count; ++c) {
        fields[c].type = cells[c].type;
        fields[c].text = cells[c].text;
        fields[c].value = cells[c].value;
        fields[c].maxLength = cells[c].maxLength;
    }
    unsigned char* block = PackRecord(fields, count);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(RecordColumns(block), count);
    std::string scratch;
    for (int c = 0; c < count; ++c) {
        SCOPED_TRACE(c);
        EXPECT_EQ(RecordValue(block, c), cells[c].value);
        EXPECT_STREQ(RecordText(block, c, scratch), cells[c].kept);
    }
    EXPECT_EQ(RecordValue(block, count), 0u) << "a column the record does not have";
    EXPECT_STREQ(RecordText(block, count, scratch), "");

    // One text replaced, the others untouched: texts of every kind, in
    // place of a short one, a hex one and the last one.
    for (int column : {0, 1, 6, count - 2}) {
        for (const char* text : {"127.0.0.1", "", "fedcba9876543210fedcba9876543210", escapeStart.c_str()}) {
            SCOPED_TRACE(std::to_string(column) + " " + text);
            unsigned char* replaced = ReplaceText(block, column, text);
            ASSERT_NE(replaced, nullptr);
            for (int c = 0; c < count; ++c) {
                SCOPED_TRACE(c);
                EXPECT_EQ(RecordValue(replaced, c), cells[c].value);
                EXPECT_STREQ(RecordText(replaced, c, scratch), c == column ? text : cells[c].kept);
            }
            // In the block itself when the text takes no more room than the
            // one it replaces (an empty one always does); the block is then
            // as the one made anew, and otherwise as it was.
            unsigned char* same = PackRecord(fields, count);
            bool fits = ReplaceTextInPlace(same, column, text);
            if (*text == '\0') {
                EXPECT_TRUE(fits);
            }
            for (int c = 0; c < count; ++c) {
                SCOPED_TRACE(c);
                std::string want = RecordText(fits ? replaced : block, c, scratch);
                EXPECT_EQ(RecordText(same, c, scratch), want);
                EXPECT_EQ(RecordValue(same, c), cells[c].value);
            }
            FreeRecord(same);
            FreeRecord(replaced);
        }
    }
    FreeRecord(block);
}

TEST(RecordStore, KeysInAnyOrderAreFoundAndWalkedFromTheLargest)
{
    RecordStore store;
    std::vector<LONG> keys;
    // Rising keys, then a long run of keys that belong before them, enough
    // to make the waiting ones join the sorted array.
    for (LONG k = 10000; k < 10100; ++k)
        keys.push_back(k);
    // The odd keys from 9999 down to 1 make 5000, which with the 100 rising ones gives 5100 keys.
    for (LONG k = 9999; k >= 0; k -= 2)
        keys.push_back(k);
    for (LONG k : keys)
        ASSERT_NE(store.Add(k, nullptr), RecordStore::None);
    EXPECT_EQ(store.Add(10050, nullptr), RecordStore::None) << "a key present already";
    EXPECT_EQ(store.Add(1, nullptr), RecordStore::None) << "present, and still waiting to join";
    EXPECT_EQ(store.Count(), static_cast<int>(keys.size()));
    // These are the last and the first key of the falling run and the largest key of all.
    for (LONG k : {LONG(1), LONG(9999), LONG(10099)})
        EXPECT_NE(store.Find(k), RecordStore::None) << k;
    EXPECT_EQ(store.Find(2), RecordStore::None) << "even keys were never added";

    store.Remove(store.Find(9999));
    store.Remove(store.Find(10000));
    std::vector<LONG> walked;
    // Next takes no argument, so the position of the walk is kept in the store itself.
    for (uint32_t s = store.First(); s != RecordStore::None; s = store.Next()) {
        walked.push_back(store.At(s).key);
        if (walked.size() == 3)
            store.Remove(store.Find(9997));  // a record removed during the walk is not met
    }
    // Two keys were removed before the walk. The third was removed after 10099, 10098 and 10097
    // had been met, well before the walk came to it, so 5097 remain.
    ASSERT_EQ(walked.size(), keys.size() - 3);
    EXPECT_EQ(walked.front(), 10099);
    // Strictly greater also rules out a key that is met twice.
    for (size_t i = 1; i < walked.size(); ++i)
        ASSERT_GT(walked[i - 1], walked[i]);
    EXPECT_EQ(walked.back(), 1);
    // A freed slot is used again.
    EXPECT_NE(store.Add(9999, nullptr), RecordStore::None);
    EXPECT_NE(store.Find(9999), RecordStore::None);
}

// A key past the sorted array's last is taken without a search, unless a
// waiting key is above it: once the highest keys are removed, a waiting
// key can be past the array's end and is still refused as present.
TEST(RecordStore, AKeyPastTheLastIsRefusedWhileItWaits)
{
    RecordStore store;
    ASSERT_NE(store.Add(1, nullptr), RecordStore::None);
    ASSERT_NE(store.Add(5, nullptr), RecordStore::None);
    ASSERT_NE(store.Add(3, nullptr), RecordStore::None);  // waits: below 5
    store.Remove(store.Find(5));
    EXPECT_EQ(store.Add(3, nullptr), RecordStore::None) << "3 waits, above the array's last";
    EXPECT_NE(store.Add(4, nullptr), RecordStore::None);
    EXPECT_EQ(store.Add(4, nullptr), RecordStore::None);
    EXPECT_NE(store.Add(6, nullptr), RecordStore::None);
    EXPECT_EQ(store.Count(), 4);
}
