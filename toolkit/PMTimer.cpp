// Window timers.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "toolkit/PMTimer.h"

#include <QTimer>

#include <map>
#include <memory>
#include <utility>

#include "toolkit/PMWin.h"
#include "toolkit/internal/GuiThread.h"

using namespace pmq;

namespace {

// Owned and used on the GUI thread only.
std::map<std::pair<HWND, ULONG>, std::unique_ptr<QTimer>>& Timers()
{
    static std::map<std::pair<HWND, ULONG>, std::unique_ptr<QTimer>> timers;
    return timers;
}

}  // namespace

ULONG WinStartTimer(HAB, HWND hwnd, ULONG id, ULONG milliseconds)
{
    if (!WinIsWindow(0, hwnd))
        return 0;
    return CallOnGui<ULONG>(0, [&]() -> ULONG {
        auto& timer = Timers()[{hwnd, id}];
        if (!timer) {
            timer = std::make_unique<QTimer>();
            QObject::connect(timer.get(), &QTimer::timeout, [hwnd, id] {
                // A window that went without stopping its timer ends it here.
                if (!WinIsWindow(0, hwnd)) {
                    WinStopTimer(0, hwnd, id);
                    return;
                }
                WinSendMsg(hwnd, WM_TIMER, MPFROMLONG(id), 0);
            });
        }
        timer->start(static_cast<int>(milliseconds));
        return id;
    });
}

BOOL WinStopTimer(HAB, HWND hwnd, ULONG id)
{
    return CallOnGui<BOOL>(FALSE, [&]() -> BOOL {
        auto it = Timers().find({hwnd, id});
        if (it == Timers().end())
            return FALSE;
        // Stopping from inside its own timeout: the timer goes once Qt is done with it.
        it->second->stop();
        it->second.release()->deleteLater();
        Timers().erase(it);
        return TRUE;
    });
}
