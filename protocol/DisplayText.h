// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "foundation/Estring.h"

// Makes a text fit for a list row or a caption: every control byte (below
// 32, and DEL) becomes '?'. Names from the network are shown so, never raw;
// the record keeps the name as it came, for the requests that name the
// file. In place: the usual name is only looked at.
void MakeDisplayable(Estring& text);
