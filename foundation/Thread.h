// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <functional>

using ThreadProcedure = void (*)(void* argument);
using WindowThreadHook = void (*)();

// Stack size every thread of the program asks for; the start raises any
// request to the minimum the platform needs (name resolution, GUI bridge).
constexpr unsigned ThreadStackSize = 32768;
constexpr unsigned MinimumThreadStack = 256 * 1024;

// The primitives under CThreadGroup (ThreadGroup.h), through which the
// program starts all of its workers.

// Runs procedure(argument) on a new, detached thread. Returns its thread id
// (1 and up, never reused), or -1 when the thread could not be started.
int StartThread(ThreadProcedure procedure, unsigned stackSize, void* argument);
int StartThread(std::function<void()> procedure, unsigned stackSize = ThreadStackSize);

// As StartThread, with the window system set up for the thread around the
// procedure: the init hook runs first on the new thread, the term hook after
// the procedure returns.
int StartWindowThread(ThreadProcedure procedure, unsigned stackSize, void* argument);
int StartWindowThread(std::function<void()> procedure, unsigned stackSize = ThreadStackSize);

// Set once by the toolkit before window threads start; null restores a no-op.
void SetWindowThreadHooks(WindowThreadHook init, WindowThreadHook term);

// Small positive id of the calling thread, stable for its life.
int CurrentThreadId();

// Waits until the thread with this id has returned from its procedure.
// 0 when it has (or never ran under StartThread); SemTimeout when
// timeoutMs ran out (-1 waits without limit).
int WaitThread(int threadId, int timeoutMs = -1);
