// Tests: the kept searches, when they run and what they find anew.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/pages/Wishlist.h"
#include "protocol/NapsterMessage.h"
#include "protocol/RemoteFile.h"

namespace {

void AddResult(RemoteFileList& list, const char* nick, const char* name, long long size)
{
    auto* file = new CRemoteFile(nullptr, CNapsterMessage(0), Estring());
    file->nick = nick;
    file->fileName = name;
    file->size = size;
    list.Add(file);
}

}  // namespace

TEST(Wishlist, KeepsSearchesOnceAndStoresThemInTheProfileForm)
{
    CWishlist wishes(10, 10);
    EXPECT_TRUE(wishes.Add("blue song", 0));
    EXPECT_FALSE(wishes.Add("Blue Song", 0)) << "letter case ignored";
    EXPECT_FALSE(wishes.Add("", 0));
    EXPECT_FALSE(wishes.Add("tab\there", 0)) << "the profile's separator";
    EXPECT_TRUE(wishes.Add("red", 0));
    EXPECT_EQ(wishes.Stored(), "blue song\tred");
    EXPECT_TRUE(wishes.Remove("BLUE SONG"));
    EXPECT_FALSE(wishes.Remove("blue song"));
    EXPECT_FALSE(wishes.Contains("blue song"));

    CWishlist loaded;
    loaded.Load("one\ttwo words\t\tthree", "THREE\tnot kept", 0);
    EXPECT_EQ(loaded.Entries(), (std::vector<Estring>{"one", "two words", "three"}));
    EXPECT_EQ(loaded.Stored(), "one\ttwo words\tthree");
    EXPECT_TRUE(loaded.Downloads("three"));
    EXPECT_FALSE(loaded.Downloads("one"));
    EXPECT_EQ(loaded.StoredDownloads(), "three");
}

TEST(Wishlist, OneDueSearchAtATimeTheMostOverdueFirstThenAfterAPause)
{
    CWishlist wishes(10, 10);
    wishes.Add("first", 100);   // due at 110
    wishes.Add("second", 105);  // due at 115
    Estring words;
    const struct {
        int64_t now;
        const char* due;  // null: none
    } steps[] = {
        {109, nullptr},
        {120, "first"},  // both overdue: the one waiting longest
        {120, "second"},
        {120, nullptr},  // one each, then each waits its pause
        {129, nullptr},
        {130, "first"},
        {130, "second"},
    };
    for (const auto& s : steps) {
        bool taken = wishes.TakeDue(s.now, words);
        EXPECT_EQ(taken, s.due != nullptr) << s.now;
        if (taken && s.due) {
            EXPECT_EQ(words, s.due) << s.now;
        }
    }
}

TEST(Wishlist, OnlyResultsNotFoundBeforeAreNew)
{
    RemoteFileList seen;
    AddResult(seen, "ann", "C:\\a.mp3", 10);
    CWishlist wishes(10, 10);
    wishes.Add("song", 0, &seen);
    RemoteFileList run;
    AddResult(run, "ann", "C:\\a.mp3", 10);  // seen when kept
    AddResult(run, "bob", "C:\\a.mp3", 10);  // another sharer
    AddResult(run, "ann", "C:\\b.mp3", 10);
    EXPECT_EQ(wishes.NewMatches("song", run), (std::vector<int>{1, 2}));
    EXPECT_TRUE(wishes.NewMatches("song", run).empty()) << "found once, not new again";
    EXPECT_TRUE(wishes.NewMatches("not kept", run).empty());

    // After a start, the first run only learns what is there.
    CWishlist loaded;
    loaded.Load("song", "", 0);
    EXPECT_TRUE(loaded.NewMatches("song", run).empty());
    AddResult(run, "cid", "C:\\c.mp3", 10);
    EXPECT_EQ(loaded.NewMatches("song", run), (std::vector<int>{3}));
}
