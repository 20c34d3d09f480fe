// SPDX-License-Identifier: GPL-2.0-or-later
// Running the GUI event queue from a test, for the suites that drive
// windows. Header only, so that a suite links nothing more for it.
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <functional>

namespace testsupport {

// Processes GUI events, deferred deletions included, until pred holds;
// pred's last value once timeoutMs have passed.
inline bool WaitForEvents(const std::function<bool()>& pred, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!pred()) {
        if (timer.elapsed() > timeoutMs)
            return pred();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QThread::msleep(1);
    }
    return true;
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
