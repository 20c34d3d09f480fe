// Pings of users waiting for their pong.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include "protocol/PingTable.h"

using namespace std::chrono_literals;

// Checks the ping table against made-up times, so no test has to wait. Start notes a nick, Answer
// gives the milliseconds since then and forgets it, and Expire removes and returns those too old.
TEST(PingTable, AnswersGiveTheRoundTripOnceAndExpiryTheSilentOnes)
{
    CPingTable table;
    auto t0 = CPingTable::Clock::now();
    table.Start("Ann", t0);
    table.Start("bob", t0 + 1s);
    table.Start("carl", t0 + 29s);
    EXPECT_EQ(table.Answer("ANN", t0 + 120ms), 120);
    EXPECT_EQ(table.Answer("ann", t0 + 130ms), -1) << "one answer per ping";
    EXPECT_EQ(table.Answer("dave", t0), -1) << "a pong we never asked for";

    // bob is exactly 30 s old and goes; carl, at 2 s, stays.
    auto gone = table.Expire(t0 + 31s, 30);
    ASSERT_EQ(gone.size(), 1u);
    EXPECT_EQ(gone[0], "bob");
    EXPECT_FALSE(table.Empty());
    EXPECT_EQ(table.Answer("carl", t0 + 30s), 1000);
    EXPECT_TRUE(table.Empty());
}

TEST(PingTable, ASecondPingOfTheSameNickRestartsItsClock)
{
    CPingTable table;
    auto t0 = CPingTable::Clock::now();
    table.Start("ann", t0);
    table.Start("ANN", t0 + 10s);
    EXPECT_TRUE(table.Expire(t0 + 35s, 30).empty());
    EXPECT_EQ(table.Answer("ann", t0 + 10s + 5ms), 5);
}
