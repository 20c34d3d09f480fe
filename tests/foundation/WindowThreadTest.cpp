// The window-thread check: passes on the named thread and while none is
// named, ends the program elsewhere.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "foundation/Thread.h"
#include "foundation/WindowThread.h"

#include <gtest/gtest.h>

namespace {

bool OnWindowThreadElsewhere()
{
    bool seen = false;
    int id = StartThread(std::function<void()>([&seen] { seen = OnWindowThread(); }));
    EXPECT_GT(id, 0);
    EXPECT_EQ(WaitThread(id, 5000), 0);
    return seen;
}

TEST(WindowThreadTest, OnlyTheNamedThreadIsTheWindowThread)
{
    EXPECT_TRUE(OnWindowThread());
    EXPECT_TRUE(OnWindowThreadElsewhere());  // none named yet
    SetWindowThread();
    EXPECT_TRUE(OnWindowThread());
    EXPECT_FALSE(OnWindowThreadElsewhere());
    ClearWindowThread();
    EXPECT_TRUE(OnWindowThreadElsewhere());
}

TEST(WindowThreadDeathTest, ACallFromAnotherThreadEndsTheProgramWithItsName)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            SetWindowThread();
            int id = StartThread(std::function<void()>([] { AssertWindowThread("FillAccountList"); }));
            WaitThread(id, 5000);
        },
        "FillAccountList belongs to the window thread");
    ClearWindowThread();
}

}  // namespace
