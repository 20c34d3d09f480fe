// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "foundation/Estring.h"

// The text with every control byte written out ("\r", "\n", "\t", or "\x" and
// two hex digits for the others, DEL included), so that text from the network
// can never end a line of a log or begin a forged one.
Estring LineSafeText(const Estring& text);
