// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

// The signals that ask a program to end (SIGTERM, SIGINT, SIGHUP) end the
// main message loop as WM_QUIT does, so the program quits the way a close
// of its window does and keeps what it would keep then. Modal dialogs and
// message boxes open at that moment are cancelled first, and nobody is
// asked anything. A second such signal ends the program at once, in case
// the quit itself hangs.
//
// Call once on the GUI thread after PMInit, before the message loop.
// False when the signals cannot be caught (the program then runs on).
bool PMQuitOnTerminationSignals();

// The signal that started the quit, 0 while none came.
int PMTerminationSignal();
