// The window thread's id and the check against it.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "foundation/WindowThread.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "foundation/Thread.h"

namespace {

// Holds the id of the window thread, 0 while none is named, and lets operations check their caller
// against it.
std::atomic<int> windowThread{0};

}  // namespace

void SetWindowThread() { windowThread = CurrentThreadId(); }

void ClearWindowThread() { windowThread = 0; }

bool OnWindowThread()
{
    // Read once, so that both tests see the same id even if it is cleared in between.
    int id = windowThread.load();
    return id == 0 || id == CurrentThreadId();
}

void AssertWindowThread(const char* operation)
{
    if (OnWindowThread())
        return;
    std::fprintf(stderr, "%s belongs to the window thread and was called on another one\n", operation);
    std::abort();
}
