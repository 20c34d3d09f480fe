// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "foundation/Estring.h"
#include "toolkit/PMTypes.h"

class CPeopleHost;
class CSessionHost;

// The entries every pop-up menu of a user has in common, wherever the nick
// was right-clicked: user info, list files, chat, add to friends. False,
// doing nothing, for any other command; the caller handles that one itself.
bool RunUserMenuCommand(CSessionHost& sessionHost, CPeopleHost& peopleHost, const Estring& nick, ULONG command);
