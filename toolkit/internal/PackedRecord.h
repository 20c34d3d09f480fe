// Packing of a container record's values and texts into one small block.
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

// Private to the toolkit. A record keeps per column a number and a text;
// most numbers are small and most texts short, so the record is one block:
// a column count, then per column the number in 7-bit groups and the text
// with its closing zero. Lowercase hex texts (digests) take half the bytes.

#include <cstddef>
#include <cstdint>
#include <string>

#include "toolkit/PMTypes.h"

struct PMContainerField;

namespace pmq {

// A block made from staging fields (texts cut to the columns' lengths);
// release it with FreeRecord.
unsigned char* PackRecord(const PMContainerField* fields, int count);
void FreeRecord(unsigned char* block);

int RecordColumns(const unsigned char* block);
uint64_t RecordValue(const unsigned char* block, int column);
// The column's text; `scratch` holds it when it had to be unpacked.
const char* RecordText(const unsigned char* block, int column, std::string& scratch);
// The same block with one column's text replaced.
unsigned char* ReplaceText(const unsigned char* block, int column, const char* text);
// Replaces the text in the block itself when it takes no more bytes than
// the one it replaces; false (and the block as it was) otherwise.
bool ReplaceTextInPlace(unsigned char* block, int column, const char* text);

// The text cut to maxChars characters (all for -1).
std::string CutText(const char* text, LONG maxChars);

}  // namespace pmq
