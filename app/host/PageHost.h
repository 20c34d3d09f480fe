// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <atomic>
#include <cstdint>

#include "app/host/StatusCodes.h"
#include "foundation/Estring.h"

class CNapsterAccountList;
class CNapsterServer;
class CPartialDownloadSet;
class CPasswordCipher;
class CSessionController;
class CProfileStore;
class CSocialHost;
struct CQuendrixSettings;
class CThreadGroup;
class CTransferManager;
class CTransferSettings;
class PMChannelWindowCollection;
class PMChatWindow;
class PMChatWindowCollection;
class PMWindow;

// What the pages, the chat and channel windows and the account dialogs use
// of the main window, so that they can be read, and built in a test, without
// it. The main window implements it.
//
// Any thread may call SetStatus, SetStatusCell, Status, the counters and the
// accessors of objects that carry their own locking (the session, the
// transfer manager); the rest belong to the window thread.
class CPageHost {
public:
    // The main window: pages are its children and send it WM_HELP.
    virtual PMWindow& Window() = 0;

    // The status code with its status text and the buttons' states.
    virtual void SetStatus(uint8_t code) = 0;
    virtual uint8_t Status() const = 0;
    virtual void SetStatusCell(int cell, const char* text) = 0;
    // The frame's title names the nick logged in with, until Disconnected.
    virtual void ShowLoggedInNick(const Estring& nick) = 0;
    // Files announced since login; the share walk counts up.
    virtual std::atomic<int32_t>& SharedCount() = 0;
    // The counts last written to the uploads and downloads cells.
    virtual std::atomic<int32_t>& UploadsShown() = 0;
    virtual std::atomic<int32_t>& DownloadsShown() = 0;

    // The session controller and what it owns.
    virtual CSessionController& Session() = 0;
    virtual CNapsterServer& Server() = 0;
    virtual CTransferManager& Transfers() = 0;
    virtual CTransferSettings& TransferSettings() = 0;
    virtual CPartialDownloadSet& PartialDownloads() = 0;
    virtual CQuendrixSettings& Settings() = 0;
    virtual CNapsterAccountList& Accounts() = 0;
    virtual CProfileStore& Profile() = 0;
    virtual CPasswordCipher& Cipher() = 0;
    // Copies the process-wide settings into the session and the transfer
    // code; run on every change of the Configuration page.
    virtual void ApplyProcessSettings() = 0;

    // Shows a help panel by name; false without a help instance or panel.
    virtual bool ShowHelpPanel(const char* name) = 0;
    // The nick's chat window, made and shown when there is none.
    virtual PMChatWindow* OpenChatWindow(const Estring& nick) = 0;
    // Turns to the Search page and lists the nick's files there.
    virtual void ListUserFiles(const Estring& nick) = 0;
    // Whether the Login page's login runs.
    virtual bool LoginRunning() const = 0;
    // The account list changed: the Login page lists it again.
    virtual void AccountsChanged() = 0;

    // The Chat page's friends, its request threads and the open chat and
    // channel windows.
    virtual Estring FriendsText() const = 0;
    virtual bool AddFriend(const Estring& nick) = 0;
    virtual CThreadGroup& QueryThreads() = 0;
    virtual PMChatWindowCollection& ChatWindows() = 0;
    virtual PMChannelWindowCollection& ChannelWindows() = 0;

    // Reconnecting, live settings, the ignore list and pings.
    virtual CSocialHost& Social() = 0;

    virtual ~CPageHost() = default;
};
