// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

class CNapsterServer;
class CPartialDownloadSet;
class CSessionController;
class CShareWatch;
class CSessionSet;
class CTransferManager;
class CTransferSettings;

// The session as pages and windows reach it: its controller (reconnect,
// ignore list, pings, settings told to the server) and the objects it owns,
// which carry their own locking (any thread may use them).
class CSessionHost {
public:
    virtual CSessionController& Session() = 0;
    virtual CNapsterServer& Server() = 0;
    virtual CTransferManager& Transfers() = 0;
    virtual CTransferSettings& TransferSettings() = 0;
    virtual CPartialDownloadSet& PartialDownloads() = 0;
    // What follows the share directories while logged in.
    virtual CShareWatch& ShareWatch() = 0;
    // Every server's session; the first is Session(). Window thread.
    virtual CSessionSet& Sessions() = 0;
    // The user's Logout reaches the sessions of the other servers too.
    virtual void LogoutOtherSessions() = 0;

    virtual ~CSessionHost() = default;
};
