// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "foundation/Estring.h"

// Bytes a peer sent, as text: up to n bytes, ending early at a NUL.
Estring PeerText(const char* bytes, int n);

// True when the text is one or more decimal digits and nothing else.
bool AllDigits(const Estring& text);

// The run of decimal digits at the start of the text as a size: false when
// there is none or it does not fit a signed 64-bit number.
bool LeadingSize(const char* text, int n, int64_t* size, int* digits);
