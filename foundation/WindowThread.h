// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

// The thread that runs the windows. The window layer names it once, when it
// starts; operations that belong to it say so with AssertWindowThread, a
// cheap check that is on in every build, so that a call from a worker is
// found in the tests rather than as a rare race in use.

// The calling thread runs the windows from now on; Clear forgets it.
void SetWindowThread();
void ClearWindowThread();
// True on the window thread, and anywhere while none is named (the core's
// tests have no windows).
bool OnWindowThread();
// Ends the program with the operation's name when called on another thread.
void AssertWindowThread(const char* operation);
