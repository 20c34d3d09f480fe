// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <cstdint>

#include "foundation/Estring.h"

// Bytes a peer sent, as text: up to n bytes, ending early at a NUL.
Estring PeerText(const char* bytes, int n);

// True when the text is one or more decimal digits and nothing else.
bool AllDigits(const Estring& text);

// The run of decimal digits at the start of the text as a size: false when
// there is none or it does not fit a signed 64-bit number.
bool LeadingSize(const char* text, int n, int64_t* size, int* digits);

// The size at the start of a peer's size reply. The file's first bytes
// follow the digits directly and may be digits themselves: when the run
// starts with the size the search result gave (expected, 0 when unknown),
// the size ends there; otherwise the whole run is the size, as above.
bool AnnouncedSize(const char* text, int n, int64_t expected, int64_t* size, int* digits);
