// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "foundation/Estring.h"

// Where the server trace and the upload log are written. The program sets a
// state directory at start; until then (and in tests) it is the current
// directory. A file that already exists in the current directory stays
// there, so that setups from before the state directory keep working.

// A POSIX directory; empty means the current directory.
void SetStateDirectory(const char* directory);

// The POSIX path to open fileName at: "fileName" itself when the state
// directory is unset or the file exists in the current directory; else the
// file in the state directory, which is made (owner-only) when missing.
Estring StateFilePath(const char* fileName);
