// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <cstdint>

#include "foundation/Estring.h"

class CNapsterServer;
class CSessionView;
class CTransferManager;
struct CSocialSettings;

// Settings changed while logged in, told to the server at once (700-703)
// with a line in the server-messages log; while logged out they wait for
// the next login. The data port comes from the process settings' port and
// firewall switch and moves the upload listener too.
class CLiveSettings {
public:
    CLiveSettings(CNapsterServer& session, CTransferManager& transferManager, CSessionView& sessionView,
        CSocialSettings& socialSettings)
        : server(session), transfers(transferManager), view(sessionView), social(socialSettings)
    {
    }

    void ChangeLinkSpeed(int8_t code);
    void ChangeDataPort();
    void ChangeEmail(const Estring& address);
    // The account's password was edited: the server hears of it when the
    // account is sessionAccount, the one logged in.
    void PasswordChanged(const Estring& account, const Estring& password, const Estring& sessionAccount);
    // After an accepted login: the port the login announced.
    void NoteAnnouncedPort();

    // The port the server is told: 0 when firewalled, else the listen port
    // (6699 when it reads as 0, as the listener takes it).
    static int AnnouncedPort();

private:
    CNapsterServer& server;
    CTransferManager& transfers;
    CSessionView& view;
    CSocialSettings& social;
    int announcedPort = -1;  // the data port the server was told last
};
