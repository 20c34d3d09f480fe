#pragma once

#include <cstdint>

// The main window's state, shown in the first status-bar cell and in the
// enabled state of four buttons.
enum CMainStatus : uint8_t {
    Ready = 0,
    LoggingIn = 1,
    Searching = 2,
    Disconnected = 3,
    InitiatingDownload = 4,
    // Waiting to log in again after a lost connection: Login starts at once,
    // Logout gives up; the first cell shows the countdown.
    Reconnecting = 5,
};

struct CMainStatusRow {
    const char* text;  // first status-bar cell
    bool login;        // Login page "Login"
    bool logout;       // Login page "Logout"
    bool search;       // Search page "Search"
    bool channelList;  // Chat page "Get channel list"
};

// The row of a status code; codes above 5 have no text and every button off.
const CMainStatusRow& MainStatusRow(uint8_t code);
