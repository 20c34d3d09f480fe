// quendrix-driven: the Quendrix program with the test driver on standard
// input and output, for the end-to-end tests. Not installed.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/mainwindow/ProgramEntry.h"
#include "tests/e2e/driver/TestDriver.h"

int main(int argc, char** argv)
{
    e2edriver::StartTestDriver();
    return RunQuendrix(argc, argv);
}
