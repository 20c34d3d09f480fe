// SPDX-License-Identifier: GPL-2.0-or-later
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

// Status-bar cells.
enum CStatusCell : int {
    CellStatus = 0,
    CellShared = 1,
    CellUploads = 2,
    CellDownloads = 3,
    CellServer = 4,
    CellStats = 5,  // the server's users, files and gigabytes
};
