#pragma once

#include <string>
#include <vector>

#include "toolkit/PMTypes.h"

// Desktop notifications through the freedesktop notification service on
// the session bus, and an icon in the system tray. Without the service or
// a tray they do nothing and say so by their result; the program works as
// before. Callable from any thread.

// False when no notification service is there. The text is shown as plain
// text (markup in it is escaped).
bool PMNotify(const char* title, const char* text);

// The tray icon of the frame: shown or taken away. A click on it posts
// WM_COMMAND with commandId to the frame's client window. False when there
// is no system tray.
bool PMShowTrayIcon(HWND hwnd, ULONG commandId, bool show);
// Its tool tip.
void PMSetTrayToolTip(const char* text);
bool PMTrayIconShown();
// Whether the frame of hwnd is the active window.
bool PMIsActiveWindow(HWND hwnd);

// What PMNotify was asked, for tests.
struct PMNotifyRecord {
    std::string title;
    std::string text;
    bool delivered = false;
};
std::vector<PMNotifyRecord> PMTakeNotifyRecords();
