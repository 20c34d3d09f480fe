// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <atomic>
#include <cstdint>

#include "app/host/StatusCodes.h"
#include "app/pages/SessionHostOf.h"
#include "app/session/LoginOutcome.h"
#include "app/session/SessionController.h"
#include "app/session/SessionView.h"
#include "foundation/Estring.h"
#include "foundation/ThreadGroup.h"
#include "library/ShareWalkWindow.h"
#include "protocol/NapsterMessageReceiver.h"
#include "protocol/ServerLog.h"

class CQuendrixMainDlg;
class CNapsterMessage;

// One more server's session beside the Login page's: its controller (the
// session, its reader, reconnect, transfers, ignore list) and what the
// window does for it, which the Login page does for the first: the login
// on a thread of its own (ServerSessionLogin.cpp), its state, its timers
// under ids of its own, its server messages, its lines in the Login page's
// log. Uploads come in through the first session's listener, the one the
// process has: every session announces that port. Window thread, except
// where a call says otherwise.
class CServerSession : private CSessionView,
                       private CNapsterMessageReceiver,
                       private CServerLogListener,
                       private CShareWalkWindow {
public:
    // server: the host:port it is for, which names it in the log and boxes.
    CServerSession(CQuendrixMainDlg& window, const Estring& server, const CNapsterSettings& sessionSettings);
    // Stop, then the session ends.
    ~CServerSession() override;
    CServerSession(const CServerSession&) = delete;
    CServerSession& operator=(const CServerSession&) = delete;

    CSessionController& Controller() { return controller; }
    // This session as the windows opened for it reach it (a chat window of
    // a nick that wrote through this server answers through it).
    CSessionHost& Host() { return host; }
    CNapsterServer& Server() { return controller.Server(); }
    // Where the window's set keeps it: its timers follow, and its transfers
    // are numbered apart from the other sessions'.
    void SetIndex(int position);
    static constexpr int32_t TransferNumbersEach = 1 << 24;

    // Logs in with the account at server (host:port); false when none started.
    bool StartLogin(const Estring& account, const Estring& server, bool reconnect);
    // The user's Logout: no reconnect follows.
    void Logout();
    // The window goes: no more messages or log lines reach it, the login
    // and the transfers stop and the server is disconnected (which ends a
    // search's wait). More than once is fine.
    void Stop();
    // Any thread: the state code (StatusCodes.h).
    uint8_t State() const { return state.load(); }
    // The server it was made for (host:port); any thread.
    const Estring& Address() const { return address; }
    const Estring& Account() const { return account; }

    // The state the Login page's log told last; window thread.
    uint8_t shownState = Disconnected;

    // A message of this session, on the window thread: true when the
    // session took it, false when the window shows it.
    bool HandleMessage(const CNapsterMessage& message);
    // The login ended (WM_SESSIONLOGINRESULT).
    void LoginEnded(CLoginOutcome outcome);

    // What the session waits for the window in: mp1 of WM_SESSIONMESSAGE.
    struct Delivery {
        CServerSession* session;
        const CNapsterMessage* messages;
        int count;
    };

private:
    // CSessionView.
    void SetStatus(uint8_t code) override;
    uint8_t Status() const override { return state.load(); }
    void SetStatusCell(int cell, const Estring& text) override;
    void ShowBox(const Estring& text, const char* caption, CSessionBox kind) override;
    void StartTimer(CSessionTimer timer, int ms) override;
    void StopTimer(CSessionTimer timer) override;
    bool StartLogin(const Estring& accountName, const Estring& server) override;
    bool LoginRunning() const override { return loginWorker.Running() != 0; }
    Estring LoginAccount() const override { return account; }
    Estring ChosenAccount() const override { return account; }
    // The listener is the first session's; this one never moves it.
    bool UploadServerMade() const override { return false; }
    // Channels and the Chat page's ignore list are the first session's.
    void ChannelsLost(const Estring&) override {}
    void RejoinChannels() override {}
    void ChannelNotice(const Estring&, const Estring&) override {}
    void JoinChannel(const Estring&) override {}
    void ShowIgnored(const CNickList&) override {}
    bool NoteInChatWindow(const Estring& nick, const Estring& text) override;
    bool NoteInChannelWindow(const Estring&, const Estring&) override { return false; }
    void NoteInStatusBar(const Estring& text) override;
    void PostWakeUp() override;

    // CNapsterMessageReceiver: on the reader thread, sent to the window.
    void NapsterMessage(const CNapsterMessage& message) override;
    void NapsterMessages(const CNapsterMessage* messages, int count) override;
    // CServerLogListener: the session's lines go to the Login page's log
    // with the server in front.
    void ServerLogLine(const Estring& line) override;
    // CShareWalkWindow: the share walk of this session's login counts for
    // itself and leaves the status bar to the first session.
    uint8_t Status() override { return state.load(); }
    int32_t SharedCount() override { return shared.load(); }
    void SetSharedCount(int32_t count) override { shared = count; }
    void SetSharedCell(const Estring&) override {}
    void ShowMessageBox(const Estring&, const Estring&, uint32_t) override {}

    struct LoginRequest {
        Estring server;
        Estring nick;
        Estring password;
        bool reconnect = false;
    };
    void RunLogin(const LoginRequest& request);
    void Finished(CLoginOutcome outcome);

    CQuendrixMainDlg& window;
    CSessionController controller;
    CSessionHostOf host;
    int index = 1;
    std::atomic<uint8_t> state;
    std::atomic<int32_t> shared{0};
    std::atomic<bool> closing{false};
    const Estring address;
    Estring account;
    bool loginIsReconnect = false;
    // Last, so that the thread has ended before anything it uses goes.
    CThreadGroup loginWorker;
};
