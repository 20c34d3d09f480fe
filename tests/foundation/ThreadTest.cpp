// Tests: starting threads and their hooks.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "foundation/Clock.h"
#include "foundation/EventSem.h"
#include "foundation/MutexSem.h"
#include "foundation/Thread.h"

#include <pthread.h>
#include <string>

#include <gtest/gtest.h>

namespace {

// Starts real threads and checks their ids, stack sizes, waiting and window hooks, then the clock.
// RecordThread notes what it sees in a Probe owned by the test. The Probe has no lock: the test
// reads it only after WaitThread, and it must outlive the thread. The hooks reach their Probe
// through a global, so that must be set before the window thread starts.
constexpr int Bounded = 5000;

struct Probe {
    int seenId = 0;
    size_t stackSize = 0;
    std::string events;
};

void RecordThread(void* argument)
{
    Probe* probe = static_cast<Probe*>(argument);
    probe->seenId = CurrentThreadId();
    pthread_attr_t attr;
    // Asks for the stack the thread really has, not the size requested; if the call fails,
    // stackSize stays 0 and the size checks fail.
    if (pthread_getattr_np(pthread_self(), &attr) == 0) {
        pthread_attr_getstacksize(&attr, &probe->stackSize);
        pthread_attr_destroy(&attr);
    }
    probe->events += "proc;";
}

TEST(ThreadTest, RunsTheProcedureWithItsArgumentAndId)
{
    Probe probe;
    int id = StartThread(RecordThread, ThreadStackSize, &probe);
    ASSERT_GT(id, 0);
    ASSERT_EQ(WaitThread(id, Bounded), 0);
    EXPECT_EQ(probe.seenId, id);
    EXPECT_NE(id, CurrentThreadId());
    EXPECT_EQ(probe.events, "proc;");
}

TEST(ThreadTest, SmallStackRequestsAreRaised)
{
    // Requests of 0 and 4096 must be raised to the minimum, while the 4 MB request below must not
    // be cut down.
    for (unsigned requested : {0u, 4096u, ThreadStackSize}) {
        Probe probe;
        int id = StartThread(RecordThread, requested, &probe);
        ASSERT_GT(id, 0);
        ASSERT_EQ(WaitThread(id, Bounded), 0);
        EXPECT_GE(probe.stackSize, MinimumThreadStack) << requested;
    }
    Probe big;
    int id = StartThread(RecordThread, 4u * 1024 * 1024, &big);
    ASSERT_EQ(WaitThread(id, Bounded), 0);
    EXPECT_GE(big.stackSize, 4u * 1024 * 1024);
}

TEST(ThreadTest, IdsAreDistinctAndStable)
{
    int mine = CurrentThreadId();
    EXPECT_GT(mine, 0);
    EXPECT_EQ(CurrentThreadId(), mine);
    Probe a;
    Probe b;
    int ia = StartThread(RecordThread, ThreadStackSize, &a);
    // Started before the first is waited for, so an id given again after its thread ended does not
    // matter here.
    int ib = StartThread(RecordThread, ThreadStackSize, &b);
    ASSERT_EQ(WaitThread(ia, Bounded), 0);
    ASSERT_EQ(WaitThread(ib, Bounded), 0);
    EXPECT_NE(ia, ib);
    EXPECT_NE(a.seenId, mine);
}

TEST(ThreadTest, NullProcedureFails)
{
    EXPECT_EQ(StartThread(static_cast<ThreadProcedure>(nullptr), ThreadStackSize, nullptr), -1);
    EXPECT_EQ(StartWindowThread(nullptr, ThreadStackSize, nullptr), -1);
    EXPECT_EQ(StartThread(std::function<void()>()), -1);
}

TEST(ThreadTest, WaitThreadTimesOutWhileTheThreadRuns)
{
    EventSem release;
    int id = StartThread(std::function<void()>([&] { release.Wait(Bounded); }));
    ASSERT_GT(id, 0);
    EXPECT_EQ(WaitThread(id, 20), SemTimeout);
    release.Post();
    EXPECT_EQ(WaitThread(id, Bounded), 0);
    // Waiting again for a thread that has ended succeeds at once, even with no time allowed.
    EXPECT_EQ(WaitThread(id, 0), 0);
}

Probe* windowProbe = nullptr;
int hookThread = 0;

void InitHook()
{
    hookThread = CurrentThreadId();
    windowProbe->events += "init;";
}

// The event text tells whether this hook ran on the thread that ran InitHook.
void TermHook() { windowProbe->events += (CurrentThreadId() == hookThread) ? "term;" : "term-elsewhere;"; }

TEST(ThreadTest, WindowThreadRunsTheHooksAroundTheProcedure)
{
    Probe probe;
    windowProbe = &probe;
    SetWindowThreadHooks(InitHook, TermHook);
    int id = StartWindowThread(RecordThread, ThreadStackSize, &probe);
    ASSERT_GT(id, 0);
    ASSERT_EQ(WaitThread(id, Bounded), 0);
    EXPECT_EQ(probe.events, "init;proc;term;");
    EXPECT_EQ(hookThread, id);

    // The hooks stay set until replaced; left in place, they would add events to probe for the
    // next window thread too.
    SetWindowThreadHooks(nullptr, nullptr);
    Probe plain;
    id = StartWindowThread(RecordThread, ThreadStackSize, &plain);
    ASSERT_EQ(WaitThread(id, Bounded), 0);
    EXPECT_EQ(plain.events, "proc;");
    EXPECT_EQ(probe.events, "init;proc;term;");
    windowProbe = nullptr;
}

TEST(ClockTest, SleepLastsAtLeastItsTime)
{
    uint32_t start = MilliSeconds();
    SleepMs(30);
    // The unsigned difference stays right even if the counter wraps to 0 during the sleep.
    EXPECT_GE(MilliSeconds() - start, 30u);
    SleepMs(0);
}

}  // namespace
