// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "app/chat/ChatPage.h"
#include "app/chat/ChatWindowCollections.h"
#include "app/host/PageHost.h"
#include "app/host/SocialHost.h"
#include "app/mainwindow/MainStatus.h"
#include "app/mainwindow/ReconnectPlan.h"
#include "app/pages/ConfigurationPage.h"
#include "app/pages/LoginPage.h"
#include "app/pages/SearchPage.h"
#include "app/pages/TransfersPage.h"
#include "app/settings/NapsterAccount.h"
#include "app/settings/NickList.h"
#include "app/settings/PasswordCipher.h"
#include "app/settings/ProfileStore.h"
#include "app/settings/QuendrixSettings.h"
#include "app/settings/SocialSettings.h"
#include "foundation/Estring.h"
#include "protocol/NapsterMessageReceiver.h"
#include "protocol/NapsterServer.h"
#include "toolkit/PMFrameWindow.h"
#include "toolkit/PMMessages.h"
#include "toolkit/PMNotebookCtrl.h"
#include "toolkit/PMStatusBar.h"
#include "transfer/PartialDownloadSet.h"
#include "transfer/TransferManager.h"
#include "transfer/TransferSettings.h"

class CNapsterMessage;

// The program's one main window: it owns the session, the accounts, the
// notebook with the five pages, the status bar and the chat and channel
// windows; it loads the settings when it is built and saves them when it
// goes. It is the session's receiver: every server message that no request
// waits for reaches WindowProc as WM_NAPSTERMESSAGE on the main thread.
//
// Pages and windows reach it through CPageHost. Any thread may call
// SetStatus, SetStatusCell and the accessors of objects that carry their own
// locking (the session, ProcessSettings); the rest belong to the main thread.
//
// Destroy it on the main thread after the message loop has ended (calls
// from other threads then return at once), or, in tests, after letting any
// server message already on its way be handled.
// Sent to the main window by SetStatus: mp1 is the code asked for.
inline constexpr ULONG WM_APPLYSTATUS = WM_USER + 12;
// Posted by the download queue's hook: outcomes wait in downloadOutcomes.
inline constexpr ULONG WM_DOWNLOADOUTCOME = WM_USER + 14;
// The main window's WM_TIMER ids.
inline constexpr ULONG TimerReconnect = 1;
inline constexpr ULONG TimerPings = 2;
// The tray icon's click, as a WM_COMMAND to the main window.
inline constexpr ULONG CmdTrayIcon = 0x7F01;
inline constexpr ULONG TimerMoveServer = 3;

class CQuendrixMainDlg : public PMFrameWindow, public CNapsterMessageReceiver, public CPageHost, public CSocialHost {
public:
    static constexpr const char* Title = ClientIdentification;

    // profile: the open profile, owned from now on. keyFilePath: where the
    // password key lives. sessionSettings: the session's waits and
    // meta-server (tests shorten and redirect them).
    CQuendrixMainDlg(std::unique_ptr<CProfileStore> profile, const char* keyFilePath,
        const CNapsterSettings& sessionSettings = CNapsterSettings());
    ~CQuendrixMainDlg() override;

    MRESULT WindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) override;

    // The status code with its status text and the four buttons' states.
    // Stores the code at once; the status text and the buttons are set on
    // the main thread, so calls from several threads cannot leave them
    // disagreeing with the stored code.
    void SetStatus(uint8_t code) override;
    uint8_t Status() const override { return status.load(); }
    void SetStatusCell(int cell, const char* text) override;
    Estring StatusCell(int cell) const;
    void ShowLoggedInNick(const Estring& nick) override;

    // The nick's chat window, made and shown when there is none; an open one
    // is brought to the top with the focus.
    PMChatWindow* OpenChatWindow(const Estring& nick) override;

    // Shows the help panel of the page on top ("Login", ... "Configuration").
    void ShowPageHelp();
    // Shows a panel by name; false without a help instance or panel.
    bool ShowHelpPanel(const char* name) override;
    void SetHelpInstance(HWND help) { helpInstance = help; }
    HWND HelpInstance() const { return helpInstance; }

    // Turns the notebook to the Search page and lists the nick's files there
    // (from the Chat and Transfers pages and the channel windows).
    void ListUserFiles(const Estring& nick) override;

    // The Configuration page's values in memory: copies the process-wide
    // settings into the session and the transfer code. Run on every change.
    void ApplyProcessSettings() override;

    // CSocialHost. The user's Logout or Login: a reconnect counting down
    // gives up, and none follows until the next accepted login.
    void CancelReconnect() override;
    void LoggedOut() override;
    CReconnectPlan& Reconnect() { return reconnect; }
    // The length of the countdown's second (tests shorten it).
    void SetReconnectTickMs(int ms) { reconnectTickMs = ms; }

    // QuendrixMainDlgLiveSettings.cpp: told to the server at once while
    // logged in (700-703), otherwise kept for the next login. The data port
    // comes from the Configuration page's port and firewall settings and
    // moves the upload listener too.
    void ChangeLinkSpeed(int8_t code) override;
    void ChangeDataPort() override;
    void ChangeEmail(const Estring& address) override;
    // The account's password was edited: the server hears of it when the
    // account is the one logged in.
    void PasswordChanged(const Estring& account, const Estring& password) override;
    // QuendrixMainDlgSocial.cpp. The ignore list of the account logged in
    // (or chosen): kept in the profile, sent to the server while logged
    // in; false when nothing changed.
    bool IgnoreNick(const Estring& nick) override;
    bool UnignoreNick(const Estring& nick) override;
    bool IsIgnored(const Estring& nick) const;
    const CNickList& Ignored() const { return ignored; }
    // The per-account lists follow a renamed account (empty: deleted).
    void AccountRenamed(const Estring& oldName, const Estring& newName) override;
    // Sends 751; the round trip or the lack of an answer within
    // PingSeconds shows in the nick's chat window or the Login page's log.
    bool PingNick(const Estring& nick) override;
    void SetPingSeconds(int seconds) { pingSeconds = seconds; }
    // A line about the nick: in its chat window when open, else in the log.
    void NoteForUser(const Estring& nick, const Estring& text);

    // Private messages not yet seen, over all chat windows.
    int UnreadPrivateMessages() const;
    void UnreadChanged() override;

    // A switch of the Configuration page changed (tray icon shown or not).
    void SocialSettingsChanged() override;
    CSocialHost& Social() override { return *this; }
    CSocialSettings& SocialSettings() override { return social; }

    // CNapsterMessageReceiver: hands the message to the main thread as a
    // synchronous WM_NAPSTERMESSAGE.
    void NapsterMessage(const CNapsterMessage& message) override;
    // A run of them in one WM_NAPSTERMESSAGE (mp2 the count).
    void NapsterMessages(const CNapsterMessage* messages, int count) override;

    CNapsterServer& Server() override { return server; }
    CNapsterAccountList& Accounts() override { return accounts; }
    CProfileStore& Profile() override { return *profile; }
    CPasswordCipher& Cipher() override { return *cipher; }
    CQuendrixSettings& Settings() override { return settings; }
    CTransferSettings& TransferSettings() override { return transferSettings; }
    CTransferManager& Transfers() override { return transferManager; }
    CPartialDownloadSet& PartialDownloads() override { return partialDownloads; }
    PMNotebookCtrl& Notebook() { return notebook; }
    PMStatusBar* StatusBar() { return statusBar.get(); }
    CLoginPage& LoginPage() { return loginPage; }
    CSearchPage& SearchPage() { return searchPage; }
    CTransfersPage& TransfersPage() { return transfersPage; }
    CChatPage& ChatPage() { return chatPage; }
    CConfigurationPage& ConfigurationPage() { return configurationPage; }
    PMChatWindowCollection& ChatWindows() override { return chatWindows; }
    PMChannelWindowCollection& ChannelWindows() override { return channelWindows; }

    // CPageHost: the rest of what the pages use.
    PMWindow& Window() override { return *this; }
    std::atomic<int32_t>& SharedCount() override { return sharedCount; }
    std::atomic<int32_t>& UploadsShown() override { return uploadsShown; }
    std::atomic<int32_t>& DownloadsShown() override { return downloadsShown; }
    bool LoginRunning() const override { return loginPage.LoginRunning(); }
    void AccountsChanged() override { loginPage.FillAccountList(); }
    Estring FriendsText() const override { return chatPage.FriendsText(); }
    bool AddFriend(const Estring& nick) override { return chatPage.AddFriend(nick); }
    CThreadGroup& QueryThreads() override { return chatPage.QueryThreads(); }

    // Files announced since login; the share walk counts up, Disconnected
    // sets 0.
    std::atomic<int32_t> sharedCount{0};
    // The counts last written to cells 2 and 3 by the Transfers page.
    std::atomic<int32_t> uploadsShown{0};
    std::atomic<int32_t> downloadsShown{0};

private:
    void LoadFriends();
    void ApplyWindowPos();
    void SaveAll();
    void LayoutClient(int width, int height);
    void LayoutPages();
    void HandleServerMessage(const CNapsterMessage& message);
    // QuendrixMainDlgServerNotices.cpp: what answers no request goes to the
    // server-messages log, and what the server says about the session.
    bool HandleServerNotice(const CNapsterMessage& message);
    void NoticeToChannels(const Estring& text);
    void ShowStatistics(const Estring& payload);
    void MoveToServer(const Estring& serverText, const char* why);
    void MoveServerTick();
    // Set by the server's word that someone else took our nick (or a kill):
    // the lost connection that follows is not one to come back from alone.
    bool sessionKilled = false;
    // Where a redirect or cycle sends the next login; empty for none.
    Estring movingTo;
    void ShowServerBox(const Estring& text, const char* caption);
    // Closing the frame: true to quit; with transfers running the user is
    // asked first.
    bool QuitWanted();
    void ApplyStatus(uint8_t asked);
    // QuendrixMainDlgReconnect.cpp: the lost connection, the login's
    // outcome, the countdown and what follows an accepted login.
    void ConnectionLost(const Estring& reason);
    void LoginResult(CLoginOutcome outcome);
    void ReconnectTick();
    void ShowReconnectCountdown();
    void AfterLogin();
    void NoteAnnouncedPort();
    Estring ListAccount() const;
    void LoadAccountLists();
    void SaveIgnored();
    // Gives the upload server the ignore list when the user refuses them uploads.
    void RefuseIgnoredUploads();
    void JoinListedChannels();
    void AfterLoginLists();
    void RequestServerIgnoreList();
    void ResumeDownloads();
    void PingTick();
    bool HandleSocialMessage(const CNapsterMessage& message);
    // QuendrixMainDlgNotify.cpp: desktop notifications and the tray icon.
    void NotifyPrivateMessage(const Estring& nick, const Estring& text, PMChatWindow& window);
    void NotifyFriend(const Estring& nick, bool online);
    // On the queue's thread: keeps the outcome for the window thread.
    void DownloadEnded(const DownloadOutcome& outcome);
    // On the window thread: notifies what DownloadEnded kept.
    void NotifyDownloads();
    void UpdateTray();
    bool FromIgnored(const CNapsterMessage& message) const;

    std::atomic<uint8_t> status{Disconnected};
    CNapsterAccountList accounts;
    std::unique_ptr<CProfileStore> profile;
    std::unique_ptr<CPasswordCipher> cipher;
    CQuendrixSettings settings;
    CSocialSettings social;
    CReconnectPlan reconnect;
    int announcedPort = -1;  // the data port the server was told last
    CNickList ignored;
    CNickList serverIgnored;  // what the server's 321s named this login
    Estring listsAccount;     // the account whose lists are loaded
    int pingSeconds = 30;
    int reconnectTickMs = 1000;
    std::mutex outcomesLock;
    std::vector<DownloadOutcome> downloadOutcomes;  // under outcomesLock
    CTransferSettings transferSettings;
    CNapsterServer server;
    // The transfer side of the session: the transfer list, downloads and the
    // upload server, which the login starts at the first successful
    // connection (StartUploadListener) and which then runs to the end.
    CTransferManager transferManager;
    CPartialDownloadSet partialDownloads;
    PMNotebookCtrl notebook;
    CLoginPage loginPage;
    CSearchPage searchPage;
    CTransfersPage transfersPage;
    CChatPage chatPage;
    CConfigurationPage configurationPage;
    std::unique_ptr<PMStatusBar> statusBar;
    PMChatWindowCollection chatWindows;
    PMChannelWindowCollection channelWindows;
    HWND helpInstance = NULLHANDLE;
    std::atomic<bool> closing{false};
};
