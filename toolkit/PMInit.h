// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <memory>

#include "toolkit/PMTypes.h"

// The GUI thread's anchor block and message queue: the application object.
// Make exactly one, on the main thread, before any window (first thing in
// main), and keep it until the windows are gone. Its destruction, like the
// end of the main message loop, begins the shutdown after which calls from
// other threads return at once.
class PMInit {
public:
    PMInit();
    ~PMInit();
    PMInit(const PMInit&) = delete;
    PMInit& operator=(const PMInit&) = delete;

    static PMInit* Instance();

    HAB hab = 1;
    HMQ hmq = 1;

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

// Starts the shutdown now; later calls from other threads return at once.
void PMBeginShutdown();
bool PMIsShuttingDown();
