// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

// The program from start to end: window system, code-page tables,
// resources, the main window with its settings, the help instance and the
// message loop. Returns the program's exit code.
int RunQuendrix();

// The program started from a command line: --help and --version answer and
// return before any window is made; an unknown option returns 2.
int RunQuendrix(int argc, char** argv);
