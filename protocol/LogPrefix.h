// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <ctime>

#include "foundation/Estring.h"

// "[2000-03-02  9:05:03 #3] ": the upload log's prefix for a local time and
// a connection number; the hour is padded with a space.
Estring LogPrefix(const std::tm& local, int number);
