// The private conversations that wait for a window: every bound holds
// however the flood comes.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <string>

#include "app/chat/WaitingChats.h"
#include "app/settings/MemoryProfileStore.h"
#include "app/settings/QuendrixSettings.h"
#include "app/settings/SocialSettings.h"

namespace {

Estring Nick(int i) { return Estring(("n" + std::to_string(i)).c_str()); }

}  // namespace

TEST(ChatWaiting, AFloodOfNicksKeepsTheNewestConversationsUpToTheLimit)
{
    CWaitingChats waiting(100, 10, 1u << 20);
    for (int i = 0; i < 3000; ++i)
        waiting.Add(Nick(i), "hello");
    EXPECT_EQ(waiting.Count(), 100);
    EXPECT_EQ(waiting.Dropped(), 2900);
    std::vector<Estring> nicks = waiting.Nicks();
    ASSERT_EQ(nicks.size(), 100u);
    EXPECT_STREQ(nicks.front().Text(), "n2900") << "the oldest go first";
    EXPECT_STREQ(nicks.back().Text(), "n2999");
    EXPECT_FALSE(waiting.Contains("n0"));
}

TEST(ChatWaiting, AFloodOfLinesKeepsTheNewestLinesAndCountsTheRest)
{
    CWaitingChats waiting(100, 10, 1u << 20);
    for (int i = 0; i < 1000000; ++i)
        waiting.Add("bob", Estring(("line " + std::to_string(i)).c_str()));
    CWaitingChats::Conversation bob;
    ASSERT_TRUE(waiting.Take("BOB", bob)) << "letter case is ignored";
    ASSERT_EQ(bob.lines.size(), 10u);
    EXPECT_STREQ(bob.lines.front().Text(), "line 999990");
    EXPECT_STREQ(bob.lines.back().Text(), "line 999999");
    EXPECT_EQ(bob.droppedLines, 999990);
    EXPECT_EQ(waiting.Count(), 0);
    EXPECT_EQ(waiting.Bytes(), 0u) << "taking a conversation gives its bytes back";
}

TEST(ChatWaiting, TheByteBudgetDropsOtherConversationsBeforeLinesOfTheNewest)
{
    const Estring big(std::string(1000, 'x').c_str());
    CWaitingChats waiting(100, 100, 10000);
    for (int i = 0; i < 50; ++i)
        waiting.Add(Nick(i), big);
    EXPECT_LE(waiting.Bytes(), 10000u);
    EXPECT_TRUE(waiting.Contains("n49"));
    EXPECT_FALSE(waiting.Contains("n0"));

    // One nick alone over the budget keeps its newest lines.
    for (int i = 0; i < 100; ++i)
        waiting.Add("eve", big);
    EXPECT_LE(waiting.Bytes(), 10000u);
    EXPECT_EQ(waiting.Count(), 1);
    CWaitingChats::Conversation eve;
    ASSERT_TRUE(waiting.TakeOldest(eve));
    EXPECT_STREQ(eve.nick.Text(), "eve");
    EXPECT_GT(eve.droppedLines, 0);
    EXPECT_FALSE(eve.lines.empty());

    // A single line over the whole budget still stays: the newest is never lost.
    waiting.Add("huge", Estring(std::string(20000, 'y').c_str()));
    EXPECT_TRUE(waiting.Contains("huge"));
}

TEST(ChatWaiting, ConversationsComeOutInTheOrderTheyCame)
{
    CWaitingChats waiting;
    waiting.Add("carl", "1");
    waiting.Add("ann", "2");
    waiting.Add("Carl", "3");
    CWaitingChats::Conversation first;
    ASSERT_TRUE(waiting.TakeOldest(first));
    EXPECT_STREQ(first.nick.Text(), "carl") << "the nick as it first came";
    ASSERT_EQ(first.lines.size(), 2u);
    EXPECT_STREQ(first.lines[1].Text(), "3");
    EXPECT_FALSE(waiting.Take("carl", first));
    ASSERT_TRUE(waiting.TakeOldest(first));
    EXPECT_STREQ(first.nick.Text(), "ann");
    EXPECT_FALSE(waiting.TakeOldest(first));
}

// The two bounds are settings; a profile edited by hand never lifts them.
TEST(ChatWaiting, TheBoundsAreSettingsThatStayInRange)
{
    struct Case {
        const char* scrollback;
        const char* windows;
        int wantScrollback;
        int wantWindows;
    };
    const Case cases[] = {
        {nullptr, nullptr, 5000, 20},  // older profiles: the defaults
        {"300", "3", 300, 3},
        {"0", "0", 5000, 20},  // 0 would mean no bound at all
        {"-5", "-1", 5000, 20},
        {"99999999", "5000", 5000, 20},
    };
    for (const Case& c : cases) {
        CMemoryProfileStore store;
        if (c.scrollback)
            WriteProfileInt(store, ProfileAppSettings, "ChatScrollback", ToInt(c.scrollback));
        if (c.windows)
            WriteProfileInt(store, ProfileAppSettings, "ChatWindowLimit", ToInt(c.windows));
        CSocialSettings loaded;
        LoadSocialSettings(store, loaded);
        EXPECT_EQ(loaded.chatScrollback, c.wantScrollback) << (c.scrollback ? c.scrollback : "none");
        EXPECT_EQ(loaded.chatWindowLimit, c.wantWindows) << (c.windows ? c.windows : "none");
        SaveSocialSettings(store, loaded);
        CSocialSettings again;
        LoadSocialSettings(store, again);
        EXPECT_EQ(again.chatScrollback, loaded.chatScrollback);
        EXPECT_EQ(again.chatWindowLimit, loaded.chatWindowLimit);
    }
}
