// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "foundation/Estring.h"

class CSessionHost;
class CSettingsHost;
class PMMLECtrl;

// Adds one line to a chat or channel window's conversation: with the time
// before it when the user wants times, and to the chat's log file when chat
// logging is on. A log that cannot be written is said once per window
// (logFailed remembers it) in the window and the server-messages log.
void AddChatLine(CSessionHost& sessionHost, CSettingsHost& settingsHost, PMMLECtrl& conversation,
    const Estring& logName, const Estring& line, bool& logFailed);
// The same without a window: the line as a window would show it, written to
// the log now (a conversation that waits for its window is logged as it comes).
Estring RecordChatLine(CSessionHost& sessionHost, CSettingsHost& settingsHost, const Estring& logName,
    const Estring& line, bool& logFailed);

class PMFrameWindow;

// The size and place of the last chat (or channel) window closed, as text
// "x y width height", and a new window put there; an empty or broken text
// leaves the window where the system put it.
Estring WindowPlaceOf(const PMFrameWindow& window);
void RestoreWindowPlace(PMFrameWindow& window, const Estring& place);
