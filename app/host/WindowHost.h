// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <atomic>
#include <cstdint>

#include "app/host/StatusCodes.h"
#include "foundation/Estring.h"

class PMWindow;

// The main window as its pages see it: the frame they are children of, the
// status code with the status bar, the title and help. Any thread may call
// SetStatus, SetStatusCell, Status and the counters; the rest belong to the
// window thread.
class CWindowHost {
public:
    // The main window: pages are its children and send it WM_HELP.
    virtual PMWindow& Window() = 0;
    // Shows a help panel by name; false without a help instance or panel.
    virtual bool ShowHelpPanel(const char* name) = 0;

    // The status code with its status text and the buttons' states.
    virtual void SetStatus(uint8_t code) = 0;
    virtual uint8_t Status() const = 0;
    virtual void SetStatusCell(int cell, const char* text) = 0;
    // The shared-files cell without waiting for the window: the newest text
    // posted wins, and none is shown once Disconnected has cleared the cell.
    virtual void PostSharedCell(const Estring& text) = 0;
    // The frame's title names the nick logged in with, until Disconnected.
    virtual void ShowLoggedInNick(const Estring& nick) = 0;
    // Files announced since login; the share walk counts up.
    virtual std::atomic<int32_t>& SharedCount() = 0;
    // The counts last written to the uploads and downloads cells.
    virtual std::atomic<int32_t>& UploadsShown() = 0;
    virtual std::atomic<int32_t>& DownloadsShown() = 0;
    // Whether the Login page's login runs.
    virtual bool LoginRunning() const = 0;

    virtual ~CWindowHost() = default;
};
