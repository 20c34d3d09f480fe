// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "toolkit/PMTypes.h"

inline constexpr ULONG PU_POSITIONONITEM = 0x0001;
inline constexpr ULONG PU_HCONSTRAIN = 0x0002;
inline constexpr ULONG PU_VCONSTRAIN = 0x0004;
inline constexpr ULONG PU_MOUSEBUTTON1 = 0x0040;
inline constexpr ULONG PU_MOUSEBUTTON2 = 0x0080;
inline constexpr ULONG PU_KEYBOARD = 0x0200;

// A menu from its template (PMTemplates.h), owned by owner: choosing an item
// posts WM_COMMAND (item id, CMDSRC_MENU) to the owner.
HWND WinLoadMenu(HWND owner, HMODULE module, ULONG id);
BOOL WinCheckMenuItem(HWND menu, ULONG itemId, BOOL checked);
BOOL WinIsMenuItemChecked(HWND menu, ULONG itemId);
BOOL WinEnableMenuItem(HWND menu, ULONG itemId, BOOL enabled);
// Leaves an item out of the menu shown, or puts it back, where PM would
// remove and insert it: for entries of which only one applies at a time.
BOOL PMShowMenuItem(HWND menu, ULONG itemId, BOOL shown);
// Shows the menu at x, y of the parent (the screen for HWND_DESKTOP), from
// the bottom left. The call returns at once; the menu destroys itself when
// it closes, so load it for each use.
BOOL WinPopupMenu(HWND parent, HWND owner, HWND menu, LONG x, LONG y, LONG itemId, ULONG options);

// Puts a line above the menu's items: the text as it stands (no mnemonic),
// greyed, then a separator. It says something about what the menu acts on.
BOOL PMAddMenuHeading(HWND menu, const char* text);

// Loads menu menuId, checks the items given, and shows it at the pointer,
// under the heading unless that is empty.
BOOL PMPopupMenuAtPointer(HWND owner, ULONG menuId, std::initializer_list<ULONG> checkedItems = {},
    const char* heading = nullptr);
// Shows a menu loaded and prepared by the caller at the pointer.
BOOL PMPopupLoadedMenuAtPointer(HWND owner, HWND menu);

// For tests: in automatic mode no menu is shown; each pop-up is recorded
// and the item chosen is posted (0: the menu is dismissed).
struct PMPopupRecord {
    ULONG menuId = 0;
    HWND owner = NULLHANDLE;
    std::vector<ULONG> items;    // ids in order, separators and hidden items left out
    std::vector<ULONG> checked;  // ids carrying a check mark
    std::string heading;         // PMAddMenuHeading's text
};

void PMSetPopupMenuAutoChoice(bool automatic, ULONG itemId = 0);
std::vector<PMPopupRecord> PMTakePopupRecords();
