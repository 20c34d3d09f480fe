// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <cstdint>

#include "foundation/Estring.h"

struct CSocialSettings;

// What the pages, windows and dialogs use of the main window's side that
// keeps the user connected and among people: reconnecting, settings told
// to the server while logged in, the ignore list and pings. The main window
// implements it; all calls belong to the window thread.
class CSocialHost {
public:
    virtual CSocialSettings& SocialSettings() = 0;
    // A switch of the Configuration page changed.
    virtual void SocialSettingsChanged() = 0;

    // The user's Logout or Login: a reconnect counting down gives up.
    virtual void CancelReconnect() = 0;
    // The user's Logout: no reconnect, and the channel windows say they are
    // away until the next login joins them again.
    virtual void LoggedOut() = 0;

    // Told to the server at once while logged in (700-703), otherwise kept
    // for the next login; the data port moves the upload listener too.
    virtual void ChangeLinkSpeed(int8_t code) = 0;
    virtual void ChangeDataPort() = 0;
    virtual void ChangeEmail(const Estring& address) = 0;
    virtual void PasswordChanged(const Estring& account, const Estring& password) = 0;
    // The per-account lists follow a renamed account (empty: deleted).
    virtual void AccountRenamed(const Estring& oldName, const Estring& newName) = 0;

    // False when nothing changed.
    virtual bool IgnoreNick(const Estring& nick) = 0;
    virtual bool UnignoreNick(const Estring& nick) = 0;
    virtual bool PingNick(const Estring& nick) = 0;
    // A chat window's unread messages were read (it became the active
    // window) or went with it: the tray's count follows.
    virtual void UnreadChanged() = 0;

    virtual ~CSocialHost() = default;
};
