// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <mutex>
#include <utility>
#include <vector>

// What worker threads hand to the window thread without waiting for it: a
// worker appends under the lock and, when the queue was empty, posts one
// wake-up message; the window takes everything at once when it gets to it.
// A worker never blocks on the window, and one wake-up carries every item
// that came before the window took them.
template <typename Item>
class CPostedQueue {
public:
    // Any thread. True when the queue was empty: the caller posts the wake-up.
    bool Append(Item item)
    {
        std::lock_guard<std::mutex> hold(lock);
        bool first = items.empty();
        items.push_back(std::move(item));
        return first;
    }

    // The window thread: everything that came, oldest first.
    std::vector<Item> Take()
    {
        std::vector<Item> taken;
        std::lock_guard<std::mutex> hold(lock);
        taken.swap(items);
        return taken;
    }

private:
    std::mutex lock;
    std::vector<Item> items;
};
