// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "toolkit/PMTypes.h"

inline constexpr LONG SPTR_ICONINFORMATION = 24;
inline constexpr LONG SPTR_ICONQUESTION = 25;
inline constexpr LONG SPTR_ICONERROR = 26;
inline constexpr LONG SPTR_ICONWARNING = 27;
inline constexpr LONG SPTR_APPICON = 20;

// The icon of an icon template (PMTemplates.h); NULLHANDLE when none.
HPOINTER WinLoadPointer(HWND desktop, HMODULE module, ULONG id);
// One of the system's icons.
HPOINTER WinQuerySysPointer(HWND desktop, LONG id, BOOL copy);
BOOL WinDestroyPointer(HPOINTER pointer);
