// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "foundation/Estring.h"

// Looks a key up in a plain-text file of "key = value ; comment" lines; the
// key compares without case. Empty when the file or the key is missing.
Estring ReadTextSetting(const char* key, const char* filePath);
