// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

// Private to the toolkit. Carries calls from any thread to the GUI thread.

#include <functional>

#include "toolkit/PMTypes.h"

namespace pmq {

// Called once on the GUI thread after the application object exists.
void AttachToGuiThread();

bool OnGuiThread();
bool ShuttingDown();
void BeginShutdown();
void ResetShutdown();

// Runs fn on the GUI thread and waits for it. Off the GUI thread during
// shutdown nothing runs and the result is false; callers then return their
// "no effect" value.
bool RunOnGui(const std::function<void()>& fn);

template <typename R, typename F>
R CallOnGui(R fallback, F&& fn)
{
    R result = fallback;
    RunOnGui([&] { result = fn(); });
    return result;
}

// A window message sent from another thread: the sender waits until the
// handler returns or calls PMReleaseSender.
MRESULT SendAcross(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

// The GUI thread's main message loop; WM_QUIT ends it. A WM_QUIT that
// arrives while no main loop runs ends the next one at once, as a quit
// message waiting in a PM queue would.
int RunMainLoop();
void QuitMainLoop();

// Queues fn for the GUI thread; false when it cannot be queued.
bool PostToGui(std::function<void()> fn);

// Off the GUI thread: runs start on the GUI thread with a finish function
// and waits until finish is called, without holding the GUI thread in the
// meantime (a box answered later, for instance). Returns finish's value, or
// fallback when the shutdown begins first. finish may be called at any time
// later on the GUI thread; once the waiter has gone it does nothing.
ULONG WaitOnGui(ULONG fallback, std::function<void(std::function<void(ULONG)>)> start);

// Run on the GUI thread when WM_QUIT ends the main loop and when the
// shutdown begins there: what waits for the user must let go.
void SetQuitHook(void (*hook)());

}  // namespace pmq
