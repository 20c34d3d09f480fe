// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "foundation/Estring.h"

// What was wrong with the profile at start, and what was done about it.
struct CProfileRepair {
    // For the user; empty when the file was fine (or not there yet).
    Estring note;
    // Where the file as it was is kept; empty when nothing was kept.
    Estring keptAs;
    // The file must not be opened for writing: the run keeps its settings
    // in memory (the damaged file could be kept aside neither way).
    bool keepInMemory = false;
};

// Looks at the profile before it is opened, so that a damaged one is never
// overwritten unseen. One that is empty, cannot be read, or holds nothing
// a profile has is moved aside (path + ".bad", or ".bad.2" and on when that
// is taken), and the program starts afresh. One with some damaged lines is
// copied aside and then read without them. Either way the note says so.
CProfileRepair RepairProfile(const char* path);
