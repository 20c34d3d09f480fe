// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <functional>

#include "app/chat/ChatCommand.h"
#include "foundation/Estring.h"

class CPeopleHost;
class CSessionHost;

// The window a command was typed in, and how the command answers there.
struct CChatCommandSite {
    CSessionHost* session = nullptr;
    CPeopleHost* people = nullptr;
    ChatPlace place = ChatPlace::Channel;
    Estring channel;                          // a channel window's channel
    Estring peer;                             // a private window's other user
    std::function<void(const Estring&)> say;  // a line in the window
    std::function<void()> closeWindow;        // closes the window, later
};

// Runs a parsed command other than Text and Me, which each window sends in
// its own way. Nothing goes to the server for a command typed wrong: the
// window says what was wrong instead.
void RunChatCommand(const CChatCommand& command, const CChatCommandSite& site);
