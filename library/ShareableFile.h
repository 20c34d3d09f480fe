// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <cstdint>

#include "foundation/Estring.h"

// What the share walk and the share watch make of one directory entry by its
// name and size, before the file is opened. The one place that decides which
// files are offered: a new kind of shared file is added here.
enum class ShareVerdict {
    Share,     // read it and announce it
    TooSmall,  // an MP3 file under MinimumSharedSize: counted, not announced
    Other,     // not a file we share, or a download still in progress
};

ShareVerdict ShareableFile(const char* name, uint64_t size);

// "1 MP3 file under 310,000 bytes was not shared" and its plural; the
// directory, when given, is named at the end.
Estring TooSmallNote(int count, const Estring& directory = Estring());
