// Workers hand items to the window thread through a posted queue.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "foundation/PostedQueue.h"

namespace {

struct Item {
    int worker;
    int seq;
};

}  // namespace

// Several workers append while the window takes; every item arrives once,
// each worker's in its order, and a wake-up is asked for exactly when the
// queue was empty, so none is lost and none goes unasked for.
TEST(PostedQueue, EveryItemArrivesOnceInOrderWithOneWakeUpPerEmptyQueue)
{
    constexpr int Workers = 4;
    constexpr int PerWorker = 2000;
    CPostedQueue<Item> queue;
    std::atomic<int> wakeUps{0};
    std::atomic<int> done{0};
    std::vector<std::thread> workers;
    for (int w = 0; w < Workers; ++w)
        workers.emplace_back([&, w] {
            for (int i = 0; i < PerWorker; ++i)
                if (queue.Append(Item{w, i}))
                    ++wakeUps;
            ++done;
        });

    std::vector<int> next(Workers, 0);
    int takes = 0;
    int received = 0;
    auto takeAll = [&] {
        std::vector<Item> items = queue.Take();
        if (items.empty())
            return;
        ++takes;
        for (const Item& item : items) {
            ASSERT_EQ(item.seq, next[item.worker]) << "worker " << item.worker;
            ++next[item.worker];
            ++received;
        }
    };
    while (done.load() < Workers)
        takeAll();
    for (std::thread& t : workers)
        t.join();
    takeAll();

    EXPECT_EQ(received, Workers * PerWorker);
    EXPECT_EQ(wakeUps.load(), takes) << "each non-empty take follows exactly one wake-up";
    EXPECT_TRUE(queue.Take().empty());
}
