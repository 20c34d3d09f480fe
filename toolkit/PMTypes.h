// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <cstdint>

// The Presentation Manager vocabulary the application is written in. Handles
// are small numbers handed out by the toolkit; a handle whose window is gone
// is simply not found, so stale handles are harmless.

using ULONG = uint32_t;
using LONG = int32_t;
using USHORT = uint16_t;
using SHORT = int16_t;
using UCHAR = uint8_t;
using BYTE = uint8_t;
using CHAR = char;
using BOOL = int;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

using LHANDLE = uintptr_t;
using HWND = LHANDLE;
using HAB = LHANDLE;
using HMQ = LHANDLE;
using HPS = LHANDLE;
using HINI = LHANDLE;
using HPOINTER = LHANDLE;
using HMODULE = LHANDLE;

inline constexpr LHANDLE NULLHANDLE = 0;
inline constexpr HWND HWND_DESKTOP = 1;
inline constexpr HWND HWND_OBJECT = 2;
inline constexpr HWND HWND_TOP = 3;
inline constexpr HWND HWND_BOTTOM = 4;

// Message parameters and results are pointer-sized numbers, as in PM.
using MPARAM = intptr_t;
using MRESULT = intptr_t;

using PFNWP = MRESULT (*)(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

constexpr MPARAM MPVOID = 0;
constexpr MPARAM MPFROMSHORT(unsigned s) { return static_cast<MPARAM>(static_cast<USHORT>(s)); }
constexpr MPARAM MPFROMLONG(ULONG l) { return static_cast<MPARAM>(l); }
constexpr MPARAM MPFROM2SHORT(unsigned s1, unsigned s2)
{
    return static_cast<MPARAM>(
        static_cast<ULONG>(static_cast<USHORT>(s1)) | (static_cast<ULONG>(static_cast<USHORT>(s2)) << 16));
}
constexpr MPARAM MPFROMSH2CH(unsigned s, unsigned c1, unsigned c2)
{
    return static_cast<MPARAM>(static_cast<ULONG>(static_cast<USHORT>(s))
                               | (static_cast<ULONG>(static_cast<UCHAR>(c1)) << 16)
                               | (static_cast<ULONG>(static_cast<UCHAR>(c2)) << 24));
}
constexpr MPARAM MPFROMHWND(HWND h) { return static_cast<MPARAM>(h); }
inline MPARAM MPFROMP(const void* p) { return reinterpret_cast<MPARAM>(p); }

constexpr USHORT SHORT1FROMMP(MPARAM mp) { return static_cast<USHORT>(static_cast<uintptr_t>(mp) & 0xFFFF); }
constexpr USHORT SHORT2FROMMP(MPARAM mp) { return static_cast<USHORT>((static_cast<uintptr_t>(mp) >> 16) & 0xFFFF); }
constexpr UCHAR CHAR3FROMMP(MPARAM mp) { return static_cast<UCHAR>((static_cast<uintptr_t>(mp) >> 16) & 0xFF); }
constexpr UCHAR CHAR4FROMMP(MPARAM mp) { return static_cast<UCHAR>((static_cast<uintptr_t>(mp) >> 24) & 0xFF); }
constexpr ULONG LONGFROMMP(MPARAM mp) { return static_cast<ULONG>(static_cast<uintptr_t>(mp)); }
constexpr HWND HWNDFROMMP(MPARAM mp) { return static_cast<HWND>(mp); }
// A message parameter is a number that carries a pointer, as PM's does.
// NOLINTNEXTLINE(performance-no-int-to-ptr)
inline void* PVOIDFROMMP(MPARAM mp) { return reinterpret_cast<void*>(mp); }

constexpr MRESULT MRFROMLONG(ULONG l) { return static_cast<MRESULT>(l); }
constexpr MRESULT MRFROMSHORT(unsigned s) { return static_cast<MRESULT>(static_cast<USHORT>(s)); }
constexpr ULONG LONGFROMMR(MRESULT mr) { return static_cast<ULONG>(static_cast<uintptr_t>(mr)); }
constexpr USHORT SHORT1FROMMR(MRESULT mr) { return static_cast<USHORT>(static_cast<uintptr_t>(mr) & 0xFFFF); }

struct POINTL {
    LONG x;
    LONG y;
};

struct RECTL {
    LONG xLeft;
    LONG yBottom;
    LONG xRight;
    LONG yTop;
};

// A window's placement as WinQueryWindowPos reports it; y counts from the
// bottom of the parent (the screen for frames), as in PM.
struct SWP {
    ULONG fl;
    LONG cy;
    LONG cx;
    LONG y;
    LONG x;
    HWND hwndInsertBehind;
    HWND hwnd;
    ULONG ulReserved1;
    ULONG ulReserved2;
};
