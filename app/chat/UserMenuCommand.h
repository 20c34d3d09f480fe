// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <initializer_list>

#include "app/session/ReplyPlace.h"
#include "foundation/Estring.h"
#include "toolkit/PMTypes.h"

class CPeopleHost;
class CSessionHost;

// The entries every pop-up menu of a user has in common, wherever the nick
// was right-clicked: user info, list files, chat, add to or remove from
// friends, ignore or unignore, ping. False,
// doing nothing, for any other command; the caller handles that one itself.
// The answers (ping, ignore) go to place: a page's menu answers in the
// status bar, a channel window's in that window.
bool RunUserMenuCommand(CSessionHost& sessionHost, CPeopleHost& peopleHost, const Estring& nick, ULONG command,
    const CReplyPlace& place = CReplyPlace::InStatusBar());

// Shows user menu menuId about nick at the pointer, as PMPopupMenuAtPointer
// does, with only the entry of each pair that applies to the nick now:
// Ignore or Unignore, Add to or Remove from the friends list.
bool PopupUserMenu(CSessionHost& sessionHost, CPeopleHost& peopleHost, HWND owner, ULONG menuId, const Estring& nick,
    std::initializer_list<ULONG> checkedItems = {}, const char* heading = nullptr);
