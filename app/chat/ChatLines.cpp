// Lines of chat and channel windows, and the place the windows open at.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/chat/ChatLines.h"

#include <ctime>

#include "app/chat/ChatText.h"
#include "app/host/SessionHost.h"
#include "app/host/SettingsHost.h"
#include "app/settings/SocialSettings.h"
#include "protocol/NapsterMessage.h"
#include "protocol/NapsterServer.h"
#include "toolkit/PMFrameWindow.h"
#include "toolkit/PMMLECtrl.h"
#include "toolkit/PMWin.h"

namespace {

// The line as shown, written to the log; note is the first failure to
// write it in this window, else empty.
Estring ShownAndLogged(CSettingsHost& settingsHost, const Estring& logName, const Estring& line, bool& logFailed,
    Estring& note)
{
    const CSocialSettings& social = settingsHost.SocialSettings();
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // Peer text may carry CR/LF: each message stays one line, here and in the log.
    Estring shown = VisibleControls(line);
    Estring timed = social.chatTimes ? ChatTimePrefix(local) + shown : shown;
    if (!social.chatLogging)
        return timed;
    Estring error;
    if (AppendChatLog(social.chatLogDirectory, logName, shown, local, error)) {
        logFailed = false;
        return timed;
    }
    if (!logFailed)
        note = "Chat log of " + logName + " not written: " + error;
    logFailed = true;
    return timed;
}

}  // namespace

void AddChatLine(CSessionHost& sessionHost, CSettingsHost& settingsHost, PMMLECtrl& conversation,
    const Estring& logName, const Estring& line, bool& logFailed)
{
    Estring note;
    conversation.AppendLine(ShownAndLogged(settingsHost, logName, line, logFailed, note));
    if (note.Length() == 0)
        return;
    // Said where the user reads the chat, and kept in the log.
    conversation.AppendLine("*** " + note);
    sessionHost.Server().ServerLog().Add(note);
}

Estring RecordChatLine(CSessionHost& sessionHost, CSettingsHost& settingsHost, const Estring& logName,
    const Estring& line, bool& logFailed)
{
    Estring note;
    Estring shown = ShownAndLogged(settingsHost, logName, line, logFailed, note);
    if (note.Length() > 0)
        sessionHost.Server().ServerLog().Add(note);
    return shown;
}

Estring WindowPlaceOf(const PMFrameWindow& window)
{
    SWP swp{};
    if (!WinQueryWindowPos(window.hwndFrame, &swp) || swp.cx <= 0 || swp.cy <= 0)
        return Estring();
    return Estring::FromInt(swp.x) + " " + Estring::FromInt(swp.y) + " " + Estring::FromInt(swp.cx) + " "
           + Estring::FromInt(swp.cy);
}

void RestoreWindowPlace(PMFrameWindow& window, const Estring& place)
{
    Estring rest = place;
    int values[4];
    for (int& v : values) {
        Estring field = NextField(rest);
        if (field.Length() == 0)
            return;
        v = ToInt(field);
    }
    if (values[2] < 50 || values[3] < 50)
        return;
    // Placed only: the caller shows it, with or without the focus.
    WinSetWindowPos(window.hwndFrame, NULLHANDLE, values[0], values[1], values[2], values[3], SWP_MOVE | SWP_SIZE);
}
