// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "app/chat/ChatPage.h"
#include "app/chat/ChatWindowCollections.h"
#include "app/host/AccountsHost.h"
#include "app/host/PeopleHost.h"
#include "app/host/ServerListHost.h"
#include "app/host/SessionHost.h"
#include "app/host/SettingsHost.h"
#include "app/host/WindowHost.h"
#include "app/host/WindowMessages.h"
#include "app/mainwindow/MainStatus.h"
#include "app/pages/ConfigurationPage.h"
#include "app/pages/FileWatchSource.h"
#include "app/pages/LoginPage.h"
#include "app/pages/PageShareWindow.h"
#include "app/pages/SearchPage.h"
#include "app/pages/TransfersPage.h"
#include "app/session/SessionController.h"
#include "app/session/SessionSet.h"
#include "app/session/SessionView.h"
#include "app/settings/NapsterAccount.h"
#include "app/settings/PasswordCipher.h"
#include "app/settings/ProfileStore.h"
#include "app/settings/QuendrixSettings.h"
#include "app/settings/ServerList.h"
#include "app/settings/SocialSettings.h"
#include "foundation/Estring.h"
#include "library/ShareWatch.h"
#include "protocol/NapsterMessageReceiver.h"
#include "toolkit/PMFileWatcher.h"
#include "toolkit/PMFrameWindow.h"
#include "toolkit/PMNotebookCtrl.h"
#include "toolkit/PMStatusBar.h"

class CNapsterMessage;
class CServerSession;
class CTransferManager;
class NetTcpSocket;
class CRemoteFile;

// The program's one main window: it owns the accounts, the session
// controller (the session, the transfers, the partial downloads and what
// keeps the session going) and those of the other servers connected to at
// the same time (CServerSession), the notebook with the five pages, the status bar,
// the tray icon and the chat and channel windows; it loads the settings when
// it is built and saves them when it goes. It is the session's receiver:
// every server message that no request waits for reaches WindowProc as
// WM_NAPSTERMESSAGE on the main thread; the controller takes what is its
// own, the window shows the rest.
//
// Pages and windows reach it through the small host interfaces of app/host/,
// each taking those it uses; the controller through CSessionView. Any thread may call SetStatus, SetStatusCell and the
// accessors of objects that carry their own locking (the session,
// ProcessSettings); the rest belong to the main thread.
//
// Destroy it on the main thread after the message loop has ended (calls
// from other threads then return at once), or, in tests, after letting any
// server message already on its way be handled.
// Writes what changes without a word to the window (its place, the Search
// page's lists) every few seconds; the session's timers come before it.
inline constexpr ULONG TimerSaveSettings = TimerSessionLast + 1;

class CQuendrixMainDlg : public PMFrameWindow,
                         public CNapsterMessageReceiver,
                         public CWindowHost,
                         public CSessionHost,
                         public CSettingsHost,
                         public CAccountsHost,
                         public CPeopleHost,
                         public CServerListHost,
                         private CSessionView {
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
    PMChannelWindow* OpenChannelWindow(const Estring& channel) override;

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
    // Saves every setting now (only what changed reaches the file); nothing
    // before the settings have been loaded whole.
    void SettingsChanged() override;

    // The session, its transfers and what keeps it going.
    CSessionController& Session() override { return session; }
    // Every server's session: the first is Session(), the others those of
    // the servers connected to besides (QuendrixMainDlgSessions.cpp).
    CSessionSet& Sessions() override { return sessions; }
    // The session beside the first at that position of Sessions(), else null.
    CServerSession* OtherSession(int index);
    void LogoutOtherSessions() override;

    // Private messages not yet seen, over all chat windows.
    int UnreadPrivateMessages() const;
    void UnreadChanged() override;

    // A switch of the Configuration page changed (tray icon shown or not).
    void SocialSettingsChanged() override;
    CSocialSettings& SocialSettings() override { return social; }

    // CNapsterMessageReceiver: hands the message to the main thread as a
    // synchronous WM_NAPSTERMESSAGE.
    void NapsterMessage(const CNapsterMessage& message) override;
    // A run of them in one WM_NAPSTERMESSAGE (mp2 the count).
    void NapsterMessages(const CNapsterMessage* messages, int count) override;

    CNapsterServer& Server() override { return session.Server(); }
    CShareWatch& ShareWatch() override { return shareWatch; }
    CNapsterAccountList& Accounts() override { return accounts; }
    CProfileStore& Profile() override { return *profile; }
    CPasswordCipher& Cipher() override { return *cipher; }
    CQuendrixSettings& Settings() override { return settings; }
    CTransferSettings& TransferSettings() override { return session.TransferSettings(); }
    CTransferManager& Transfers() override { return session.Transfers(); }
    CPartialDownloadSet& PartialDownloads() override { return session.PartialDownloads(); }
    PMNotebookCtrl& Notebook() { return notebook; }
    PMStatusBar* StatusBar() { return statusBar.get(); }
    PMFileWatcher& FileWatcher() { return fileWatcher; }
    CLoginPage& LoginPage() { return loginPage; }
    CSearchPage& SearchPage() { return searchPage; }
    CTransfersPage& TransfersPage() { return transfersPage; }
    CChatPage& ChatPage() { return chatPage; }
    CConfigurationPage& ConfigurationPage() { return configurationPage; }
    PMChatWindowCollection& ChatWindows() override { return chatWindows; }
    PMChannelWindowCollection& ChannelWindows() override { return channelWindows; }

    // The rest of what the pages use.
    PMWindow& Window() override { return *this; }
    std::atomic<int32_t>& SharedCount() override { return sharedCount; }
    void PostSharedCell(const Estring& text) override;
    std::atomic<int32_t>& UploadsShown() override { return uploadsShown; }
    std::atomic<int32_t>& DownloadsShown() override { return downloadsShown; }
    bool LoginRunning() const override { return loginPage.LoginRunning(); }
    void AccountsChanged() override { loginPage.FillAccountList(); }
    Estring FriendsText() const override { return chatPage.FriendsText(); }
    bool AddFriend(const Estring& nick) override { return chatPage.AddFriend(nick); }
    bool DeleteFriend(const Estring& nick) override { return chatPage.DeleteFriend(nick); }
    void ChannelUsersCounted(const Estring& channel, int users) override { chatPage.SetChannelUsers(channel, users); }
    bool IsFriend(const Estring& nick) override { return chatPage.Friends().Find(nick.Text()) != nullptr; }
    CThreadGroup& QueryThreads() override { return chatPage.QueryThreads(); }

    // CServerListHost: the servers kept in the profile.
    CServerList& Servers() override { return servers; }
    bool LoginWithAccount(const Estring& account, const Estring& server) override;

    // Files announced since login; the share walk counts up, Disconnected
    // sets 0.
    std::atomic<int32_t> sharedCount{0};
    // The counts last written to cells 2 and 3 by the Transfers page.
    std::atomic<int32_t> uploadsShown{0};
    std::atomic<int32_t> downloadsShown{0};

private:
    // CSessionView: what the session controller shows (QuendrixMainDlgSessionView.cpp).
    // With more than one server logged in, the statistics cell sums them up.
    void SetStatusCell(int cell, const Estring& text) override;
    void ShowBox(const Estring& text, const char* caption, CSessionBox kind) override;
    void StartTimer(CSessionTimer timer, int ms) override;
    void StopTimer(CSessionTimer timer) override;
    bool StartLogin(const Estring& account, const Estring& server) override;
    Estring LoginAccount() const override { return loginPage.LoginAccount(); }
    Estring ChosenAccount() const override { return loginPage.AccountText(); }
    bool UploadServerMade() const override { return loginPage.UploadServerMade(); }
    void ChannelsLost(const Estring& line) override;
    void RejoinChannels() override;
    void ChannelNotice(const Estring& channel, const Estring& text) override;
    void JoinChannel(const Estring& channel) override;
    void ShowIgnored(const CNickList& nicks) override;
    bool NoteInChatWindow(const Estring& nick, const Estring& text) override;
    bool NoteInChannelWindow(const Estring& channel, const Estring& text) override;
    void NoteInStatusBar(const Estring& text) override;
    void PostWakeUp() override;

    void LoadFriends();
    void ApplyWindowPos();
    void SaveAll();
    void LayoutClient(int width, int height);
    void LayoutPages();
    void HandleServerMessage(const CNapsterMessage& message);
    // What every session's messages show alike: private messages and friends.
    // via: the session the message came through, which the windows it
    // opens answer through.
    bool ShowServerMessage(const CNapsterMessage& message, CSessionHost& via);
    // QuendrixMainDlgSessions.cpp: the sessions beside the first.
    bool ConnectOtherSession(const Estring& account, const Estring& serverText);
    void HandleSessionMessages(const MPARAM delivery);
    void SessionLoginEnded(CLoginOutcome outcome, const void* which);
    // The Login page's and the status bar's word on the servers.
    void ShowSessions();
    void StopOtherSessions();
    // A push that none of the first session's downloads expects, on the
    // listener's thread: the other sessions' downloads may.
    bool ForwardPush(NetTcpSocket& connection, int32_t number, const Estring& fileName, const Estring& lengthField);
    // A file another session announced, as it announced it; empty when none did.
    Estring SharedByOtherSessions(const Estring& canonicalName);
    // A login ended or statistics came: the server list notes it.
    void NoteServerTry(CLoginOutcome outcome);
    void NoteStatistics(const Estring& payload);
    // Closing the frame: true to quit; with transfers running the user is
    // asked first.
    bool QuitWanted();
    void ApplyStatus(uint8_t asked);
    // WM_SHAREDCELL: shows the text PostSharedCell left.
    void ShowPostedSharedCell();
    std::mutex sharedCellLock;
    Estring sharedCellText;  // under sharedCellLock, as is the flag
    bool sharedCellPosted = false;
    // QuendrixMainDlgNotify.cpp: desktop notifications and the tray icon.
    void NotifyPrivateMessage(const Estring& nick, const Estring& text, PMChatWindow& window);
    void NotifyFriend(const Estring& nick, bool online);
    // On the window thread: notifies the downloads that ended.
    void NotifyDownloads();
    void UpdateTray();

    std::atomic<uint8_t> status{Disconnected};
    CNapsterAccountList accounts;
    std::unique_ptr<CProfileStore> profile;
    std::unique_ptr<CPasswordCipher> cipher;
    CQuendrixSettings settings;
    CSocialSettings social;
    CServerList servers;
    // The transfer managers of the sessions beside the first, to which the
    // one listener hands the pushes it does not expect; before the first
    // session, whose listener threads use them.
    std::mutex forwardGuard;
    std::vector<CTransferManager*> forwardTo;
    // The one session of the run, with its transfers and partial downloads.
    CSessionController session;
    // The shares while logged in; the watcher goes after the watch's thread.
    PMFileWatcher fileWatcher{[this](const Estring& directory) { shareWatch.DirectoryChanged(directory); }};
    CFileWatchSource shareWatchSource{fileWatcher};
    CPageShareWindow shareWatchWindow{*this, NULLHANDLE};
    CShareWatch shareWatch{session.Server(), shareWatchWindow, shareWatchSource};
    CSessionSet sessions{session};
    // The sessions of the servers besides the first, in the order of
    // sessions; they go after the pages, whose workers may use them.
    std::vector<std::unique_ptr<CServerSession>> otherSessions;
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
    bool settingsLoaded = false;  // the constructor has applied them all
};
