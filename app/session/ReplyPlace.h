// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <cstdint>

#include "foundation/Estring.h"

// Where the answer to something the user asked belongs: the window the user
// asked in. A window closed by then leaves the answer to the nick's chat
// window, else to the server-messages log.
struct CReplyPlace {
    enum class Kind : uint8_t {
        NickWindow,  // the chat window of the nick the answer is about
        Channel,     // the channel window named
        Chat,        // the chat window of the nick named
        StatusBar,   // a page: the main window's status bar
    };
    Kind kind = Kind::NickWindow;
    Estring name;  // the channel or the chat window's nick

    static CReplyPlace InChannel(const Estring& channel) { return {Kind::Channel, channel}; }
    static CReplyPlace InChat(const Estring& nick) { return {Kind::Chat, nick}; }
    static CReplyPlace InStatusBar() { return {Kind::StatusBar, Estring()}; }
};
