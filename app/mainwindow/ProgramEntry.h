#pragma once

// The program from start to end: window system, code-page tables,
// resources, the main window with its settings, the help instance and the
// message loop. Returns the program's exit code.
int RunQuendrix();
