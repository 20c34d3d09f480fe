// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "foundation/Estring.h"

// Takes the next field off the front of an account value and drops the
// comma that ended it. An unquoted "," ends the field; a double quote
// toggles quoting and is not copied, except that one following a closing
// quote is copied (so "" inside quotes gives one quote); a backslash with one
// to three decimal digits is the byte of that code (0 is dropped, codes above
// 255 keep their low byte); a backslash with any other character is that
// character; a backslash at the very end is kept; line feeds are dropped.
Estring TakeAccountField(Estring& value);

// The field as the value stores it, such that TakeAccountField gives it back
// unchanged: backslash, comma and double quote get a backslash before them,
// a line feed becomes \010. Fields without those characters stay as they are,
// as older profiles have them.
Estring AccountFieldText(const char* field);
