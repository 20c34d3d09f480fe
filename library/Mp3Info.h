// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <cstdint>

class StdFile;

// Reading the facts announced for a shared MP3 file from the file itself: a
// leading ID3v2 tag is skipped, the first MPEG audio frame header is decoded
// with the standard MPEG-1, MPEG-2 and MPEG-2.5 tables, and a Xing header in
// that frame gives the average rate of a VBR file. Later frames and trailing
// tags are never read. Every call that takes a file moves its position.

// Leaves the file on the 0xFF of the first 11-bit frame sync after an optional
// ID3v2 tag (the first sync wins; the header is not otherwise checked), or at
// the end of the file when there is none. Returns the file's error value:
// 0 also when the end was reached cleanly.
int FindFirstFrame(StdFile& file);

// kbit/s of a four-byte frame header; 0 for free format, bad index, reserved
// version or reserved layer. MPEG-1 Layer I index 15 gives 480.
int HeaderBitRate(const unsigned char* header);

// Sample rate in Hz of a four-byte frame header; 0 when undefined.
int HeaderFrequency(const unsigned char* header);

// kbit/s of the file: the Xing average when the first frame carries a Xing
// header with frame and byte counts, otherwise the first frame's table rate;
// 0 when no frame header can be read. Never reports an error of its own.
int FileBitRate(StdFile& file);

// Whole seconds for a file of the given size at the given rate, counted in
// whole bytes per millisecond (rate / 8); 0 when that is below one.
int64_t PlayingTime(int64_t size, int bitRate);
