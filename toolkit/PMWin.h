// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "foundation/Estring.h"
#include "toolkit/PMMessages.h"
#include "toolkit/PMTypes.h"

// The PM window calls the application uses. Every call may be made from any
// thread: off the GUI thread it is carried to the GUI thread and waited for.
// Once the program is shutting down (the main message loop has ended), such
// calls from other threads return at once without effect (0, FALSE, NULLHANDLE).

// Anchor blocks and message queues: the GUI thread's come from PMInit; other
// threads need none, so these only hand out tokens.
class CThreadGroup;

HAB WinInitialize(ULONG options);
BOOL WinTerminate(HAB hab);
HMQ WinCreateMsgQueue(HAB hab, LONG queueSize);
BOOL WinDestroyMsgQueue(HMQ hmq);

// Synchronous: returns the window procedure's result. From another thread
// the caller waits until the handler returns (or calls PMReleaseSender).
MRESULT WinSendMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
// Queued for the GUI thread; WM_QUIT ends the message loop.
BOOL WinPostMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

// Inside the handler of a message sent from another thread: the sender goes
// on at once (with result 0) while the handler continues. Data the sender
// passed by pointer must have been copied first.
void PMReleaseSender();

// On the window thread: waits for the group's threads while it runs what
// they send to the window meanwhile (WinSendMsg and the like), so that a
// thread that talks to the window can be waited for without a deadlock.
// Off the window thread a plain wait. True once they have ended.
bool PMJoinServing(CThreadGroup& group);

MRESULT WinDefWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
// WM_COMMAND dismisses the dialog with the command id; WM_CLOSE with DID_CANCEL.
MRESULT WinDefDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
BOOL WinDismissDlg(HWND hwndDlg, ULONG result);

inline constexpr ULONG FID_CLIENT = 0x8008;
HWND WinWindowFromID(HWND parent, ULONG id);
HWND WinQueryWindow(HWND hwnd, LONG relation);
BOOL WinIsWindow(HAB hab, HWND hwnd);
BOOL WinDestroyWindow(HWND hwnd);

BOOL WinSetWindowText(HWND hwnd, const char* text);
// Copies at most bufferSize - 1 bytes and a NUL; returns the bytes copied.
LONG WinQueryWindowText(HWND hwnd, LONG bufferSize, char* buffer);
LONG WinQueryWindowTextLength(HWND hwnd);
// The whole window text (no 999-byte cut).
Estring PMQueryWindowText(HWND hwnd);

BOOL WinEnableWindow(HWND hwnd, BOOL enable);
BOOL WinIsWindowEnabled(HWND hwnd);
BOOL WinShowWindow(HWND hwnd, BOOL show);
BOOL WinIsWindowVisible(HWND hwnd);
BOOL WinSetFocus(HWND desktop, HWND hwnd);
HWND WinQueryFocus(HWND desktop);
BOOL WinSetActiveWindow(HWND desktop, HWND hwnd);

BOOL WinSetWindowPtr(HWND hwnd, LONG index, void* p);
void* WinQueryWindowPtr(HWND hwnd, LONG index);

// Positions count from the parent's bottom left corner (the screen's for frames).
BOOL WinSetWindowPos(HWND hwnd, HWND behind, LONG x, LONG y, LONG cx, LONG cy, ULONG fl);
BOOL WinQueryWindowPos(HWND hwnd, SWP* swp);
USHORT WinQueryWindowUShort(HWND hwnd, LONG index);
BOOL WinQueryWindowRect(HWND hwnd, RECTL* rect);
BOOL WinInvalidateRect(HWND hwnd, const RECTL* rect, BOOL children);

// Dialog units to pixels (toWindow true) or back, with the window's font.
BOOL WinMapDlgPoints(HWND hwnd, POINTL* points, ULONG count, BOOL toWindow);

// "9.WarpSans" style font names for PP_FONTNAMESIZE; an unknown face keeps
// the system face at that size.
BOOL WinSetPresParam(HWND hwnd, ULONG id, ULONG length, const void* value);

BOOL WinQueryPointerPos(HWND desktop, POINTL* point);
LONG WinQuerySysValue(HWND desktop, LONG index);
