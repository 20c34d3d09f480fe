// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "app/host/SessionHost.h"
#include "app/session/SessionController.h"

// The session host of one server's session, for what a page does with a
// user found there (user info, ping, ignore): it speaks to that server.
// Everything else is the window's.
class CSessionHostOf : public CSessionHost {
public:
    CSessionHostOf(CSessionHost& mainWindow, CSessionController& itsSession) : window(mainWindow), session(itsSession)
    {
    }

    CSessionController& Session() override { return session; }
    CNapsterServer& Server() override { return session.Server(); }
    CTransferManager& Transfers() override { return session.Transfers(); }
    CTransferSettings& TransferSettings() override { return session.TransferSettings(); }
    CPartialDownloadSet& PartialDownloads() override { return session.PartialDownloads(); }
    // The watch follows the first session's shares only.
    CShareWatch& ShareWatch() override { return window.ShareWatch(); }
    CSessionSet& Sessions() override { return window.Sessions(); }
    void LogoutOtherSessions() override { window.LogoutOtherSessions(); }

private:
    CSessionHost& window;
    CSessionController& session;
};
