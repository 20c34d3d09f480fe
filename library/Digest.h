// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "foundation/Estring.h"

// An MD5 signature as 16 raw bytes in MD5 output order; all zero means the
// signature is missing.
using Digest = unsigned char[16];

// 32 lower-case hexadecimal digits, high nibble first.
Estring DigestText(const Digest& digest);
// The same digits into text, with a closing NUL: no allocation.
void PutDigestText(const Digest& digest, char (&text)[33]);

// Sets digest[i] from the digit pair at 2i, for (length / 2) pairs, at most 16.
// Digits are not validated and later bytes keep their value, so a text of 32
// digits followed by "-size" yields just the signature. The caller zeroes the
// digest first.
void ParseDigest(const char* text, Digest& digest);

bool IsEmptyDigest(const Digest& digest);
