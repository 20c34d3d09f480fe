// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <cstdint>

#include "foundation/Estring.h"

// What a media file other than MP3 says of itself, read with TagLib: the
// audio stream's average bit rate, sample rate and playing time, and the
// common tags. Fields the format does not give stay 0 or empty; images
// give none of them.
struct MediaInfo {
    int32_t bitRate = 0;    // kbit/s
    int32_t frequency = 0;  // Hz
    int32_t seconds = 0;
    Estring title;
    Estring artist;
    Estring album;
};

// Reads the file at a POSIX path. False when TagLib knows no format that
// fits the file (a picture, a file cut short, a name that lies), with info
// left as it was.
bool ReadMediaInfo(const Estring& posixPath, MediaInfo& info);
