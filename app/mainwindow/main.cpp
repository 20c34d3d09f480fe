// The program's entry point.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/mainwindow/ProgramEntry.h"

int main(int argc, char** argv) { return RunQuendrix(argc, argv); }
