// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <cstdint>

#include "app/host/StatusCodes.h"

// What a status code shows: the first status-bar cell and four buttons.
struct CMainStatusRow {
    const char* text;  // first status-bar cell
    bool login;        // Login page "Login"
    bool logout;       // Login page "Logout"
    bool search;       // Search page "Search"
    bool channelList;  // Chat page "Get channel list"
};

// The row of a status code; codes above 5 have no text and every button off.
const CMainStatusRow& MainStatusRow(uint8_t code);
