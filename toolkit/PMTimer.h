// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "toolkit/PMTypes.h"

// Window timers as PM has them: every `milliseconds` the window receives
// WM_TIMER with the timer id in mp1, on the GUI thread, until the timer is
// stopped or the window goes. Starting an id again restarts it with the new
// period. Callable from any thread.
ULONG WinStartTimer(HAB hab, HWND hwnd, ULONG id, ULONG milliseconds);
BOOL WinStopTimer(HAB hab, HWND hwnd, ULONG id);
