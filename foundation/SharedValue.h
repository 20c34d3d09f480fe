// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <atomic>

// A small value that one thread (a settings page) changes while others read
// it, and that can still be copied with the struct that holds it.
template <typename T>
class SharedValue {
public:
    SharedValue(T initial = T()) : value(initial) {}
    SharedValue(const SharedValue& other) : value(other.value.load(std::memory_order_relaxed)) {}
    SharedValue& operator=(const SharedValue& other)
    {
        value.store(other.value.load(std::memory_order_relaxed), std::memory_order_relaxed);
        return *this;
    }
    SharedValue& operator=(T next)
    {
        value.store(next, std::memory_order_relaxed);
        return *this;
    }
    operator T() const { return value.load(std::memory_order_relaxed); }
    T Get() const { return value.load(std::memory_order_relaxed); }

private:
    std::atomic<T> value;
};
