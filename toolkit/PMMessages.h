// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "toolkit/PMTypes.h"

// Message numbers, notification codes, keys and styles, with PM's values.

inline constexpr ULONG WM_NULL = 0x0000;
inline constexpr ULONG WM_CREATE = 0x0001;
inline constexpr ULONG WM_DESTROY = 0x0002;
inline constexpr ULONG WM_ENABLE = 0x0004;
inline constexpr ULONG WM_SHOW = 0x0005;
inline constexpr ULONG WM_MOVE = 0x0006;
inline constexpr ULONG WM_SIZE = 0x0007;
inline constexpr ULONG WM_ACTIVATE = 0x000D;
inline constexpr ULONG WM_SETFOCUS = 0x000F;
inline constexpr ULONG WM_COMMAND = 0x0020;
inline constexpr ULONG WM_SYSCOMMAND = 0x0021;
inline constexpr ULONG WM_HELP = 0x0022;
inline constexpr ULONG WM_PAINT = 0x0023;
inline constexpr ULONG WM_TIMER = 0x0024;
inline constexpr ULONG WM_CLOSE = 0x0029;
inline constexpr ULONG WM_QUIT = 0x002A;
inline constexpr ULONG WM_CONTROL = 0x0030;
inline constexpr ULONG WM_INITDLG = 0x003B;
inline constexpr ULONG WM_ERASEBACKGROUND = 0x004F;
inline constexpr ULONG WM_PRESPARAMCHANGED = 0x0078;
inline constexpr ULONG WM_CHAR = 0x007A;
inline constexpr ULONG WM_USER = 0x1000;

// The main window's message for one server message: mp1 points to a
// CNapsterMessage the sender keeps; delivered by a synchronous send.
inline constexpr ULONG WM_NAPSTERMESSAGE = WM_USER + 100;

// WM_COMMAND mp2, low word: where the command came from.
inline constexpr USHORT CMDSRC_PUSHBUTTON = 1;
inline constexpr USHORT CMDSRC_MENU = 2;
inline constexpr USHORT CMDSRC_ACCELERATOR = 3;
inline constexpr USHORT CMDSRC_OTHER = 0;

inline constexpr ULONG DID_OK = 1;
inline constexpr ULONG DID_CANCEL = 2;
inline constexpr ULONG DID_ERROR = 0xFFFF;

// WM_CONTROL notification codes (high word of mp1; mp2 is the control's
// handle unless a code says otherwise).
inline constexpr USHORT BN_CLICKED = 1;
inline constexpr USHORT BN_DBLCLICKED = 2;
inline constexpr USHORT EN_SETFOCUS = 0x0001;
inline constexpr USHORT EN_KILLFOCUS = 0x0002;
inline constexpr USHORT EN_CHANGE = 0x0004;
inline constexpr USHORT LN_SELECT = 1;
inline constexpr USHORT LN_ENTER = 5;
inline constexpr USHORT CBN_EFCHANGE = 1;
inline constexpr USHORT CBN_LBSELECT = 4;
inline constexpr USHORT CBN_ENTER = 7;
inline constexpr USHORT SPBN_UPARROW = 0x20A;
inline constexpr USHORT SPBN_DOWNARROW = 0x20B;
inline constexpr USHORT SPBN_ENDSPIN = 0x20C;
inline constexpr USHORT SPBN_CHANGE = 0x20D;
inline constexpr USHORT MLN_CHANGE = 0x0006;
// Container: CN_ENTER's mp2 points to a NOTIFYRECORDENTER; CN_CONTEXTMENU's
// mp2 is the record (null over empty space); CN_HELP's mp2 is the handle.
inline constexpr USHORT CN_ENTER = 106;
inline constexpr USHORT CN_EMPHASIS = 108;
inline constexpr USHORT CN_HELP = 118;
inline constexpr USHORT CN_CONTEXTMENU = 119;
// The user sorted the container by a header click: mp2 holds the column
// (low word) and 1 when the order is descending (high word).
inline constexpr USHORT CN_SORTED = 125;
// Notebook.
inline constexpr USHORT BKN_PAGESELECTED = 130;
inline constexpr USHORT BKN_NEWPAGESIZE = 131;
// Tab bar: another tab came to the front; the close button of the tab at
// the index in mp2 was clicked (the tab stays until its owner removes it).
inline constexpr USHORT TBN_SELECT = 140;
inline constexpr USHORT TBN_CLOSE = 141;

// WM_CHAR: mp1 = MPFROMSH2CH(flags, repeat, scan code), mp2 = MPFROM2SHORT(char, virtual key).
inline constexpr USHORT KC_CHAR = 0x0001;
inline constexpr USHORT KC_VIRTUALKEY = 0x0002;
inline constexpr USHORT KC_SCANCODE = 0x0004;
inline constexpr USHORT KC_SHIFT = 0x0008;
inline constexpr USHORT KC_CTRL = 0x0010;
inline constexpr USHORT KC_ALT = 0x0020;
inline constexpr USHORT KC_KEYUP = 0x0040;

inline constexpr USHORT VK_BACKSPACE = 0x05;
inline constexpr USHORT VK_TAB = 0x06;
inline constexpr USHORT VK_BACKTAB = 0x07;
inline constexpr USHORT VK_NEWLINE = 0x08;
inline constexpr USHORT VK_ESC = 0x0F;
inline constexpr USHORT VK_SPACE = 0x10;
inline constexpr USHORT VK_PAGEUP = 0x11;
inline constexpr USHORT VK_PAGEDOWN = 0x12;
inline constexpr USHORT VK_END = 0x13;
inline constexpr USHORT VK_HOME = 0x14;
inline constexpr USHORT VK_LEFT = 0x15;
inline constexpr USHORT VK_UP = 0x16;
inline constexpr USHORT VK_RIGHT = 0x17;
inline constexpr USHORT VK_DOWN = 0x18;
inline constexpr USHORT VK_DELETE = 0x1B;
inline constexpr USHORT VK_ENTER = 0x1E;
inline constexpr USHORT VK_F1 = 0x20;

// Window styles.
inline constexpr ULONG WS_VISIBLE = 0x80000000;
inline constexpr ULONG WS_DISABLED = 0x40000000;
inline constexpr ULONG WS_GROUP = 0x00010000;
inline constexpr ULONG WS_TABSTOP = 0x00020000;

// Push buttons.
inline constexpr ULONG BS_HELP = 0x0100;     // sends WM_HELP instead of WM_COMMAND
inline constexpr ULONG BS_DEFAULT = 0x0400;  // Enter presses it
// Entry fields.
inline constexpr ULONG ES_RIGHT = 0x0002;
inline constexpr ULONG ES_READONLY = 0x0040;
inline constexpr ULONG ES_UNREADABLE = 0x0080;  // password: shows no characters
// Multi-line edits.
inline constexpr ULONG MLS_READONLY = 0x0008;
inline constexpr ULONG MLS_WORDWRAP = 0x0001;
// Static texts.
inline constexpr ULONG DT_LEFT = 0x0000;
inline constexpr ULONG DT_CENTER = 0x0100;
inline constexpr ULONG DT_RIGHT = 0x0200;
inline constexpr ULONG DT_WORDBREAK = 0x4000;

// WinQueryWindow relations.
inline constexpr LONG QW_NEXT = 0;
inline constexpr LONG QW_PREV = 1;
inline constexpr LONG QW_TOP = 2;
inline constexpr LONG QW_BOTTOM = 3;
inline constexpr LONG QW_OWNER = 4;
inline constexpr LONG QW_PARENT = 5;

// WinSetWindowPos flags (also SWP::fl).
inline constexpr ULONG SWP_SIZE = 0x0001;
inline constexpr ULONG SWP_MOVE = 0x0002;
inline constexpr ULONG SWP_ZORDER = 0x0004;
inline constexpr ULONG SWP_SHOW = 0x0008;
inline constexpr ULONG SWP_HIDE = 0x0010;
inline constexpr ULONG SWP_ACTIVATE = 0x0080;
inline constexpr ULONG SWP_MINIMIZE = 0x0400;
inline constexpr ULONG SWP_MAXIMIZE = 0x0800;
inline constexpr ULONG SWP_RESTORE = 0x1000;

// WinQueryWindowUShort on a frame: the normal (restored) placement.
inline constexpr LONG QWS_XRESTORE = 0x0008;
inline constexpr LONG QWS_YRESTORE = 0x000A;
inline constexpr LONG QWS_CXRESTORE = 0x000C;
inline constexpr LONG QWS_CYRESTORE = 0x000E;

// WinSetWindowPtr / WinQueryWindowPtr slot.
inline constexpr LONG QWL_USER = 0;

// Frame creation flags.
inline constexpr ULONG FCF_TITLEBAR = 0x0001;
inline constexpr ULONG FCF_SYSMENU = 0x0002;
inline constexpr ULONG FCF_MENU = 0x0004;
inline constexpr ULONG FCF_SIZEBORDER = 0x0008;
inline constexpr ULONG FCF_MINBUTTON = 0x0010;
inline constexpr ULONG FCF_MAXBUTTON = 0x0020;
inline constexpr ULONG FCF_ICON = 0x4000;
inline constexpr ULONG FCF_SHELLPOSITION = 0x0400;
inline constexpr ULONG FCF_TASKLIST = 0x0800;
inline constexpr ULONG FCF_STANDARDFRAME = 0x0C3B;

// System colours for PMCanvas.
inline constexpr LONG SYSCLR_WINDOW = -22;
inline constexpr LONG SYSCLR_WINDOWTEXT = -20;
inline constexpr LONG SYSCLR_DIALOGBACKGROUND = -31;
inline constexpr LONG SYSCLR_BUTTONLIGHT = -3;
inline constexpr LONG SYSCLR_BUTTONDARK = -4;
inline constexpr LONG SYSCLR_BUTTONMIDDLE = -5;

// WinQuerySysValue.
inline constexpr LONG SV_CXSCREEN = 20;
inline constexpr LONG SV_CYSCREEN = 21;
inline constexpr LONG SV_CXBORDER = 22;
inline constexpr LONG SV_CYBORDER = 23;

// Presentation parameters.
inline constexpr ULONG PP_FONTNAMESIZE = 15;

// Help manager.
inline constexpr ULONG HM_DISPLAY_HELP = 0x0222;
inline constexpr USHORT HM_RESOURCEID = 0;
inline constexpr USHORT HM_PANELNAME = 1;
