// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "toolkit/PMTypes.h"

// Writes what the window shows now (with its children) to a PNG file.
BOOL PMGrabWindow(HWND hwnd, const char* pngPath);
