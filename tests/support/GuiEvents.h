// SPDX-License-Identifier: GPL-2.0-or-later
// Running the GUI event queue from a test, for the suites that drive
// windows. Header only, so that a suite links nothing more for it.
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <functional>

#include "tests/support/Polling.h"

namespace testsupport {

// One round of GUI events, deferred deletions included.
inline void RunEventsOnce()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// WaitUntil that keeps the GUI running: events already queued are run
// before the first look, and again between looks.
inline bool WaitForEvents(const std::function<bool()>& pred, int timeoutMs = DefaultWaitMs)
{
    RunEventsOnce();
    return WaitUntil(pred, timeoutMs, [] {
        RunEventsOnce();
        QThread::msleep(1);
    });
}

// Processes GUI events, deferred deletions included, for at least ms.
inline void ProcessEventsFor(int ms)
{
    QElapsedTimer timer;
    timer.start();
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    } while (timer.elapsed() < ms);
}

}  // namespace testsupport
