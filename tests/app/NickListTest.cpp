// The ignore list and the channels joined at login: no doubles, any letter
// case, and their text form in the profile.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <string>

#include "app/settings/MemoryProfileStore.h"
#include "app/settings/NickList.h"
#include "app/settings/SocialSettings.h"

// Exercises a list of nicks, the per-account lists kept in a profile store, and the social
// settings kept in the same kind of store. The first two tests work on the list object alone,
// through adding, removing and its text form. The last two save into a fresh in-memory store and
// load back from it, so what they compare has passed through the stored form.
TEST(NickList, EntriesAreUniqueWithoutRegardToLetterCase)
{
    CNickList list;
    EXPECT_TRUE(list.Add("Ann"));
    EXPECT_FALSE(list.Add("ann"));
    EXPECT_FALSE(list.Add(""));
    // White space separates entries in the text form, so a nick with a space inside would read
    // back as two entries.
    EXPECT_FALSE(list.Add("two words"));
    EXPECT_TRUE(list.Add("bob"));
    EXPECT_TRUE(list.Contains("ANN"));
    // The refused "ann" leaves the first spelling and the order of adding as they were.
    EXPECT_EQ(std::string(list.Text().Text()), "Ann bob");
    EXPECT_TRUE(list.Remove("BOB"));
    EXPECT_FALSE(list.Remove("bob"));
    EXPECT_EQ(list.Count(), 1);
}

TEST(NickList, TextFormReadsAnyWhiteSpaceAndDropsDoubles)
{
    CNickList list;
    // Four words come out of this text; "Carl" is dropped as a double of "carl", which leaves
    // three, joined by single spaces.
    list.SetText("  carl\tdave  Carl \r\n#music ");
    EXPECT_EQ(std::string(list.Text().Text()), "carl dave #music");
    list.SetText("");
    EXPECT_EQ(list.Count(), 0);
}

TEST(AccountLists, KeptPerAccountAndFollowARename)
{
    CMemoryProfileStore store;
    SaveAccountList(store, ProfileAppIgnoreLists, "home", "carl dave");
    SaveAccountList(store, ProfileAppJoinChannels, "home", "#music");
    SaveAccountList(store, ProfileAppIgnoreLists, "work", "boss");
    EXPECT_EQ(std::string(LoadAccountList(store, ProfileAppIgnoreLists, "home").Text()), "carl dave");
    EXPECT_EQ(std::string(LoadAccountList(store, ProfileAppIgnoreLists, "work").Text()), "boss");

    // A move takes both kinds of list along and leaves nothing under the old name.
    MoveAccountLists(store, "home", "house");
    EXPECT_EQ(std::string(LoadAccountList(store, ProfileAppIgnoreLists, "home").Text()), "");
    EXPECT_EQ(std::string(LoadAccountList(store, ProfileAppIgnoreLists, "house").Text()), "carl dave");
    EXPECT_EQ(std::string(LoadAccountList(store, ProfileAppJoinChannels, "house").Text()), "#music");

    MoveAccountLists(store, "house", "");
    Estring ignored;
    // Reads the store directly, because an empty text from LoadAccountList would not show whether
    // the key itself is gone.
    EXPECT_FALSE(store.ReadString(ProfileAppIgnoreLists, "house", ignored)) << "a deleted account's lists go";
    // The key held "boss" until now, so saving blanks has to remove it, not merely skip the write.
    SaveAccountList(store, ProfileAppIgnoreLists, "work", "  ");
    EXPECT_FALSE(store.ReadString(ProfileAppIgnoreLists, "work", ignored)) << "an empty list leaves no key";
}

TEST(SocialSettings, DefaultsAndRoundTrip)
{
    CMemoryProfileStore store;
    CSocialSettings loaded;
    LoadSocialSettings(store, loaded);
    EXPECT_TRUE(loaded.autoReconnect);
    EXPECT_TRUE(loaded.notifyPrivate);
    EXPECT_TRUE(loaded.chatTimes);
    EXPECT_FALSE(loaded.chatLogging) << "chat logs are off until the user asks";
    EXPECT_FALSE(loaded.shareMedia) << "a profile of before shares MP3 files only";

    CSocialSettings changed;
    changed.autoReconnect = false;
    changed.trayIcon = false;
    changed.chatLogging = true;
    changed.shareMedia = true;
    changed.chatLogDirectory = "/home/ann/chatlogs";
    changed.email = "ann@example.org";
    SaveSocialSettings(store, changed);
    CSocialSettings again;
    LoadSocialSettings(store, again);
    EXPECT_FALSE(again.autoReconnect);
    EXPECT_FALSE(again.trayIcon);
    EXPECT_TRUE(again.chatLogging);
    EXPECT_TRUE(again.shareMedia);
    EXPECT_TRUE(again.notifyFriends);
    EXPECT_EQ(std::string(again.chatLogDirectory.Text()), "/home/ann/chatlogs");
    EXPECT_EQ(std::string(again.email.Text()), "ann@example.org");
}
