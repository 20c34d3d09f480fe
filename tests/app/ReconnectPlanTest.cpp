// When the program logs in again by itself, and how long it waits first.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/mainwindow/ReconnectPlan.h"

namespace {

// Ticks until the attempt is due; the seconds it took (-1 when not due
// within limit).
int SecondsUntilDue(CReconnectPlan& plan, int limit = 1000)
{
    // Counting starts at 1, so the tick that makes the attempt due is included: a pause of 5 s
    // gives 5.
    for (int s = 1; s <= limit; ++s)
        if (plan.Tick())
            return s;
    return -1;
}

}  // namespace

TEST(ReconnectPlan, ThePauseGrowsAndThenStaysAtTwoMinutes)
{
    // The pauses step through 5, 15, 30, 60 and 120; the further 120s show that the last one
    // repeats.
    const std::vector<int> expected = {5, 15, 30, 60, 120, 120, 120};
    CReconnectPlan plan;
    plan.LoggedIn("home");
    ASSERT_TRUE(plan.ConnectionLost(true));
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(plan.SecondsLeft(), expected[i]);
        // Runs the countdown out, which turns it into an attempt. The plan then waits until
        // AttemptFailed() starts the next pause.
        EXPECT_EQ(SecondsUntilDue(plan), expected[i]);
        EXPECT_TRUE(plan.Attempting());
        EXPECT_FALSE(plan.Tick()) << "due only once per countdown";
        plan.AttemptFailed();
    }
    EXPECT_EQ(plan.Account(), "home");
}

TEST(ReconnectPlan, AnAcceptedLoginStartsTheNextLossFromTheShortestPause)
{
    CReconnectPlan plan;
    plan.LoggedIn("home");
    plan.ConnectionLost(true);
    // This uses up the 5 s pause and the next call the 15 s one. Without the login in between, the
    // following pause would be 30 s.
    SecondsUntilDue(plan);
    plan.AttemptFailed();
    SecondsUntilDue(plan);
    plan.LoggedIn("home");
    ASSERT_TRUE(plan.ConnectionLost(true));
    EXPECT_EQ(plan.SecondsLeft(), 5);
}

TEST(ReconnectPlan, NoReconnectWithoutAnAcceptedLoginOrWhenTurnedOffOrDisarmed)
{
    struct Case {
        const char* what;
        // The lambdas capture nothing, so they convert to plain function pointers.
        void (*setUp)(CReconnectPlan&);
        bool enabled;
    } cases[] = {
        {"never logged in", [](CReconnectPlan&) {}, true},
        {"turned off", [](CReconnectPlan& p) { p.LoggedIn("a"); }, false},
        {"the user's logout",
            [](CReconnectPlan& p) {
                p.LoggedIn("a");
                p.Disarm();
            },
            true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CReconnectPlan plan;
        c.setUp(plan);
        EXPECT_FALSE(plan.ConnectionLost(c.enabled));
        EXPECT_FALSE(plan.Counting());
        // 200 ticks outlast the longest pause of 120 s, so a countdown running unnoticed would
        // show.
        EXPECT_EQ(SecondsUntilDue(plan, 200), -1);
    }
}

TEST(ReconnectPlan, DisarmingStopsACountdownAndAFailedAttemptAfterItStartsNone)
{
    CReconnectPlan plan;
    plan.LoggedIn("a");
    plan.ConnectionLost(true);
    // One tick puts the plan in the middle of its countdown.
    plan.Tick();
    plan.Disarm();
    EXPECT_FALSE(plan.Counting());
    EXPECT_FALSE(plan.Tick());
    plan.AttemptFailed();  // e.g. a refused login after the user pressed Logout
    EXPECT_FALSE(plan.Counting());
}

TEST(ReconnectPlan, ARenameKeepsTheCountdownAndTheAttemptGoing)
{
    CReconnectPlan plan;
    plan.LoggedIn("home");
    plan.ConnectionLost(true);
    plan.Tick();
    plan.Renamed("house");
    EXPECT_TRUE(plan.Counting());
    // 5 less the one tick: the rename does not start the pause again.
    EXPECT_EQ(plan.SecondsLeft(), 4);
    EXPECT_EQ(plan.Account(), "house");
    SecondsUntilDue(plan);
    plan.Renamed("cottage");
    EXPECT_TRUE(plan.Attempting()) << "a failure of this attempt still counts down to the next";
    plan.AttemptFailed();
    // The second pause of the series, so the rename during the attempt did not reset that either.
    EXPECT_EQ(plan.SecondsLeft(), 15);
    EXPECT_EQ(plan.Account(), "cottage");
}

TEST(ReconnectPlan, StatusTextCountsDown)
{
    CReconnectPlan plan;
    plan.LoggedIn("a");
    plan.ConnectionLost(true);
    EXPECT_EQ(std::string(plan.StatusText().Text()), "Reconnecting in 5 s");
    plan.Tick();
    EXPECT_EQ(std::string(plan.StatusText().Text()), "Reconnecting in 4 s");
    // The remaining 4 ticks run out and the attempt is on, so no seconds are shown.
    SecondsUntilDue(plan);
    EXPECT_EQ(std::string(plan.StatusText().Text()), "Reconnecting...");
    // The 5 s pause is already used. The four rounds use 15, 30, 60 and 120, so the failure after
    // the loop starts another pause of 120 s.
    for (int i = 0; i < 4; ++i) {
        plan.AttemptFailed();
        SecondsUntilDue(plan);
    }
    plan.AttemptFailed();
    EXPECT_EQ(std::string(plan.StatusText().Text()), "Reconnecting in 2 min");
    // A full 120 s is shown in minutes, the 119 s left after one tick in seconds.
    plan.Tick();
    EXPECT_EQ(std::string(plan.StatusText().Text()), "Reconnecting in 119 s");
}
