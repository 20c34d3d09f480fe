// Tests: the mutex and event semaphores.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "foundation/EventSem.h"
#include "foundation/MutexSem.h"
#include "foundation/ObjectStore.h"
#include "foundation/Thread.h"

#include <atomic>
#include <memory>

#include <gtest/gtest.h>

namespace {

constexpr int Bounded = 5000;  // ms; generous upper bound for any cross-thread step

// Runs a step on another thread and waits for it.
template <typename F>
void OnOtherThread(F step)
{
    int id = StartThread(std::function<void()>(step));
    ASSERT_GT(id, 0);
    ASSERT_EQ(WaitThread(id, Bounded), 0);
}

// Starts a thread that takes m, posts held, and keeps m until release is
// posted; its id, or 0 or less when it did not start.
int HoldOnOtherThread(MutexSem& m, EventSem& held, EventSem& release)
{
    return StartThread(std::function<void()>([&m, &held, &release] {
        m.Lock();
        held.Post();
        release.Wait(Bounded);
        m.Unlock();
    }));
}

TEST(MutexSemTest, RecursiveHoldNeedsAsManyUnlocks)
{
    MutexSem m;
    ASSERT_EQ(m.Lock(), 0);
    ASSERT_EQ(m.Lock(), 0);
    EXPECT_EQ(m.Count(), 2);
    EXPECT_EQ(m.Owner(), CurrentThreadId());

    int otherResult = -1;
    OnOtherThread([&] { otherResult = m.Lock(0); });
    EXPECT_EQ(otherResult, SemTimeout);

    m.Unlock();
    EXPECT_EQ(m.Count(), 1);
    OnOtherThread([&] { otherResult = m.Lock(0); });
    EXPECT_EQ(otherResult, SemTimeout);

    m.Unlock();
    m.Unlock();  // a third: nothing
    EXPECT_EQ(m.Count(), 0);
    EXPECT_FALSE(m.IsHeld());

    OnOtherThread([&] {
        otherResult = m.Lock(0);
        m.Unlock();
    });
    EXPECT_EQ(otherResult, 0);
}

TEST(MutexSemTest, UnlockByAnotherThreadChangesNothing)
{
    MutexSem m;
    ASSERT_EQ(m.Lock(), 0);
    OnOtherThread([&] { m.Unlock(); });
    EXPECT_EQ(m.Count(), 1);
    EXPECT_TRUE(m.IsHeld());
    EXPECT_EQ(m.Owner(), CurrentThreadId());

    int otherResult = -1;
    OnOtherThread([&] { otherResult = m.Lock(50); });
    EXPECT_EQ(otherResult, SemTimeout);
    m.Unlock();
}

TEST(MutexSemTest, FormerOwnerCannotReleaseTheNextHolder)
{
    MutexSem m;
    ASSERT_EQ(m.Lock(), 0);
    m.Unlock();

    EventSem held;
    EventSem release;
    int holder = HoldOnOtherThread(m, held, release);
    ASSERT_GT(holder, 0);
    ASSERT_EQ(held.Wait(Bounded), 0);
    m.Unlock();  // we took it last before, but do not hold it now
    EXPECT_EQ(m.Count(), 1);
    EXPECT_TRUE(m.IsHeld());
    release.Post();
    ASSERT_EQ(WaitThread(holder, Bounded), 0);
    EXPECT_FALSE(m.IsHeld());
}

TEST(MutexSemTest, IsHeldSeesAnyThreadsHold)
{
    MutexSem m;
    EXPECT_FALSE(m.IsHeld());
    EventSem held;
    EventSem release;
    int holder = HoldOnOtherThread(m, held, release);
    ASSERT_GT(holder, 0);
    ASSERT_EQ(held.Wait(Bounded), 0);
    EXPECT_TRUE(m.IsHeld());
    release.Post();
    ASSERT_EQ(WaitThread(holder, Bounded), 0);
    EXPECT_FALSE(m.IsHeld());
}

TEST(MutexSemTest, DestroyReleasesTheDestroyersHolds)
{
    auto m = std::make_unique<MutexSem>();
    ASSERT_EQ(m->Lock(), 0);
    ASSERT_EQ(m->Lock(), 0);
    m.reset();  // must neither hang nor leave a locked mutex behind (sanitizers)
    SUCCEED();
}

TEST(MutexSemTest, GuardHoldsForItsScope)
{
    MutexSem m;
    {
        MutexSemLock guard(m);
        EXPECT_EQ(m.Count(), 1);
    }
    EXPECT_FALSE(m.IsHeld());
}

// A store whose FreeItem takes the store's own lock, the way the session's
// message queue does while its owner already holds it.
class LockedQueue : public TObjectStore<int> {
public:
    ~LockedQueue() override { Clear(); }
    MutexSem mutex;
    int frees = 0;

protected:
    void FreeItem(void* item) override
    {
        MutexSemLock guard(mutex);
        ++frees;
        delete static_cast<int*>(item);
    }
};

TEST(MutexSemTest, OwnerMayTakeItAgainInsideFreeItem)
{
    LockedQueue queue;
    MutexSemLock guard(queue.mutex);
    queue.Add(new int(1));
    queue.Add(new int(2));
    queue.First();
    queue.RemoveCurrent();
    queue.Clear();
    EXPECT_EQ(queue.frees, 2);
    EXPECT_EQ(queue.mutex.Count(), 1);
}

TEST(EventSemTest, StaysPostedUntilReset)
{
    EventSem e;
    EXPECT_EQ(e.Wait(0), SemTimeout);
    EXPECT_EQ(e.Post(), 0);
    EXPECT_EQ(e.Post(), 0);
    EXPECT_EQ(e.Wait(0), 0);
    EXPECT_EQ(e.Wait(-1), 0);
    EXPECT_EQ(e.Wait(10), 0);
    EXPECT_EQ(e.Reset(), 2);
    EXPECT_EQ(e.Reset(), 0);
    EXPECT_EQ(e.Wait(20), SemTimeout);
}

TEST(EventSemTest, PostWakesEveryWaiter)
{
    EventSem e;
    std::atomic<int> woken{0};
    int ids[3];
    for (int& id : ids) {
        id = StartThread(std::function<void()>([&] {
            if (e.Wait(Bounded) == 0) {
                ++woken;
            }
        }));
        ASSERT_GT(id, 0);
    }
    e.Post();
    for (int id : ids) {
        ASSERT_EQ(WaitThread(id, Bounded), 0);
    }
    EXPECT_EQ(woken.load(), 3);
}

}  // namespace
