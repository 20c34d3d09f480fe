// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

// Drives a running Quendrix through its windows from line commands on
// standard input, answering each on standard output (DriverCommands.h).
// Only the quendrix-driven test program starts it; the quendrix program
// users run has no such channel.
//
// Call before the program makes its application object. The program's own
// diagnostic lines then go to standard error, so that standard output holds
// answers only; the first line is "ready" once the main window is up. End
// of input closes the main window, so a driver whose test has gone quits.

namespace e2edriver {

void StartTestDriver();

}  // namespace e2edriver
