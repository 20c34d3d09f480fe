// The thread group: start, stop request, bounded and unbounded join, and
// the guarantee that a worker's captures are gone once the group is idle.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "foundation/EventSem.h"
#include "foundation/ThreadGroup.h"

#include <atomic>
#include <memory>

#include <gtest/gtest.h>

namespace {

constexpr int Bounded = 5000;  // ms; generous upper bound for any cross-thread step

TEST(ThreadGroupTest, JoinWaitsForEveryWorker)
{
    CThreadGroup group;
    std::atomic<int> done{0};
    EventSem go;
    for (int i = 0; i < 4; ++i)
        ASSERT_GT(group.Start([&] {
            go.Wait(Bounded);
            ++done;
        }),
            0);
    EXPECT_EQ(group.Running(), 4);
    EXPECT_FALSE(group.Join(20));  // the bound: they still wait for go
    go.Post();
    EXPECT_TRUE(group.Join(Bounded));
    EXPECT_EQ(done.load(), 4);
    EXPECT_EQ(group.Running(), 0);
}

TEST(ThreadGroupTest, AStopRequestWakesWaitingWorkersAndRefusesNewOnes)
{
    CThreadGroup group;
    std::atomic<int> loops{0};
    ASSERT_GT(group.Start([&] {
        while (!group.WaitForStop(Bounded))
            ++loops;
    }),
        0);
    EXPECT_FALSE(group.StopRequested());
    group.RequestStop();
    EXPECT_TRUE(group.StopRequested());
    EXPECT_TRUE(group.Join(Bounded));
    EXPECT_EQ(loops.load(), 0);  // woken by the request, not by the time-out
    EXPECT_EQ(group.Start([] {}), -1);

    group.Restart();
    EXPECT_FALSE(group.StopRequested());
    EXPECT_FALSE(group.WaitForStop(0));
    std::atomic<bool> ran{false};
    ASSERT_GT(group.Start([&] { ran = true; }), 0);
    EXPECT_TRUE(group.Join(Bounded));
    EXPECT_TRUE(ran.load());
}

TEST(ThreadGroupTest, CapturesAreReleasedBeforeTheWorkerCountsAsEnded)
{
    CThreadGroup group;
    auto captured = std::make_shared<int>(7);
    std::weak_ptr<int> watch = captured;
    ASSERT_GT(group.Start([held = std::move(captured)] { (void)*held; }), 0);
    ASSERT_TRUE(group.Join(Bounded));
    EXPECT_TRUE(watch.expired());
}

TEST(ThreadGroupTest, TheDestructorStopsAndWaits)
{
    std::atomic<bool> ended{false};
    {
        CThreadGroup group;
        ASSERT_GT(group.Start([&] {
            group.WaitForStop(-1);
            ended = true;
        }),
            0);
    }
    EXPECT_TRUE(ended.load());
}

TEST(ThreadGroupTest, WindowThreadsCountAsWorkersToo)
{
    CThreadGroup group;
    EventSem go;
    ASSERT_GT(group.StartWindowThread([&] { go.Wait(Bounded); }), 0);
    EXPECT_EQ(group.Running(), 1);
    go.Post();
    EXPECT_TRUE(group.Join(Bounded));
}

TEST(ThreadGroupTest, AnEmptyBodyIsRefused)
{
    CThreadGroup group;
    EXPECT_EQ(group.Start(nullptr), -1);
    EXPECT_EQ(group.Running(), 0);
    EXPECT_TRUE(group.Join(0));
}

}  // namespace
