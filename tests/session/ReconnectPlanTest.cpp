// When the program logs in again by itself, and how long it waits first.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/session/ReconnectPlan.h"

namespace {

// Ticks until the attempt is due; the seconds it took (-1 when not due
// within limit).
int SecondsUntilDue(CReconnectPlan& plan, int limit = 1000)
{
    for (int s = 1; s <= limit; ++s)
        if (plan.Tick())
            return s;
    return -1;
}

}  // namespace

TEST(ReconnectPlan, ThePauseGrowsAndThenStaysAtTwoMinutes)
{
    const std::vector<int> expected = {5, 15, 30, 60, 120, 120, 120};
    CReconnectPlan plan;
    plan.LoggedIn("home", 0);
    ASSERT_TRUE(plan.ConnectionLost(true, 0));
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(plan.SecondsLeft(), expected[i]);
        EXPECT_EQ(SecondsUntilDue(plan), expected[i]);
        EXPECT_TRUE(plan.Attempting());
        EXPECT_FALSE(plan.Tick()) << "due only once per countdown";
        plan.AttemptFailed();
    }
    EXPECT_EQ(plan.Account(), "home");
}

TEST(ReconnectPlan, ASessionThatStayedUpStartsTheNextLossFromTheShortestPause)
{
    CReconnectPlan plan;
    plan.LoggedIn("home", 0);
    plan.ConnectionLost(true, 500);
    SecondsUntilDue(plan);
    plan.AttemptFailed();
    SecondsUntilDue(plan);
    plan.LoggedIn("home", 520);
    ASSERT_TRUE(plan.ConnectionLost(true, 520 + CReconnectPlan::DefaultStableSeconds));
    EXPECT_EQ(plan.SecondsLeft(), 5);
}

// A server that accepts the login and drops the line at once: each
// reconnect that is dropped waits longer, as a failed attempt does, instead
// of logging in again every five seconds.
TEST(ReconnectPlan, ASessionDroppedAtOnceMakesThePauseGrow)
{
    const std::vector<int> expected = {5, 15, 30, 60, 120, 120};
    CReconnectPlan plan;
    int64_t now = 1000;
    plan.LoggedIn("home", now);
    int logins = 1;
    ASSERT_TRUE(plan.ConnectionLost(true, now));
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(plan.SecondsLeft(), expected[i]);
        now += SecondsUntilDue(plan);
        plan.LoggedIn("home", now);
        ++logins;
        ASSERT_TRUE(plan.ConnectionLost(true, now + 1));
    }
    EXPECT_LE(logins, 7) << "a handful of logins in the first six minutes";
}

TEST(ReconnectPlan, OnlyASessionUpForTheStableTimeStartsAfresh)
{
    struct Case {
        int stableSeconds;
        int upSeconds;
        int pause;  // before the next attempt
    } cases[] = {
        {60, 0, 15},
        {60, 59, 15},
        {60, 60, 5},
        {60, 3600, 5},
        {2, 1, 15},
        {2, 2, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.stableSeconds) + " s stable, up " + std::to_string(c.upSeconds) + " s");
        CReconnectPlan plan(c.stableSeconds);
        plan.LoggedIn("home", 0);
        plan.ConnectionLost(true, 10);
        int64_t now = 10 + SecondsUntilDue(plan);
        plan.LoggedIn("home", now);  // the attempt was accepted
        ASSERT_TRUE(plan.ConnectionLost(true, now + c.upSeconds));
        EXPECT_EQ(plan.SecondsLeft(), c.pause);
    }
}

TEST(ReconnectPlan, TheUsersOwnLoginStartsAfreshEvenIfDroppedAtOnce)
{
    CReconnectPlan plan;
    plan.LoggedIn("home", 0);
    plan.ConnectionLost(true, 1);
    SecondsUntilDue(plan);
    plan.AttemptFailed();
    plan.Disarm();  // the user's Login cancels the countdown
    plan.LoggedIn("home", 40);
    ASSERT_TRUE(plan.ConnectionLost(true, 41));
    EXPECT_EQ(plan.SecondsLeft(), 5);
}

TEST(ReconnectPlan, NoReconnectWithoutAnAcceptedLoginOrWhenTurnedOffOrDisarmed)
{
    struct Case {
        const char* what;
        void (*setUp)(CReconnectPlan&);
        bool enabled;
    } cases[] = {
        {"never logged in", [](CReconnectPlan&) {}, true},
        {"turned off", [](CReconnectPlan& p) { p.LoggedIn("a", 0); }, false},
        {"the user's logout",
            [](CReconnectPlan& p) {
                p.LoggedIn("a", 0);
                p.Disarm();
            },
            true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CReconnectPlan plan;
        c.setUp(plan);
        EXPECT_FALSE(plan.ConnectionLost(c.enabled, 0));
        EXPECT_FALSE(plan.Counting());
        EXPECT_EQ(SecondsUntilDue(plan, 200), -1);
    }
}

TEST(ReconnectPlan, DisarmingStopsACountdownAndAFailedAttemptAfterItStartsNone)
{
    CReconnectPlan plan;
    plan.LoggedIn("a", 0);
    plan.ConnectionLost(true, 0);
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
    plan.LoggedIn("home", 0);
    plan.ConnectionLost(true, 0);
    plan.Tick();
    plan.Renamed("house");
    EXPECT_TRUE(plan.Counting());
    EXPECT_EQ(plan.SecondsLeft(), 4);
    EXPECT_EQ(plan.Account(), "house");
    SecondsUntilDue(plan);
    plan.Renamed("cottage");
    EXPECT_TRUE(plan.Attempting()) << "a failure of this attempt still counts down to the next";
    plan.AttemptFailed();
    EXPECT_EQ(plan.SecondsLeft(), 15);
    EXPECT_EQ(plan.Account(), "cottage");
}

TEST(ReconnectPlan, StatusTextCountsDown)
{
    CReconnectPlan plan;
    plan.LoggedIn("a", 0);
    plan.ConnectionLost(true, 0);
    EXPECT_EQ(std::string(plan.StatusText().Text()), "Reconnecting in 5 s");
    plan.Tick();
    EXPECT_EQ(std::string(plan.StatusText().Text()), "Reconnecting in 4 s");
    SecondsUntilDue(plan);
    EXPECT_EQ(std::string(plan.StatusText().Text()), "Reconnecting...");
    for (int i = 0; i < 4; ++i) {
        plan.AttemptFailed();
        SecondsUntilDue(plan);
    }
    plan.AttemptFailed();
    EXPECT_EQ(std::string(plan.StatusText().Text()), "Reconnecting in 2 min");
    plan.Tick();
    EXPECT_EQ(std::string(plan.StatusText().Text()), "Reconnecting in 119 s");
}
