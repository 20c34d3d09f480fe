// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "app/session/IgnoreList.h"
#include "app/session/LiveSettings.h"
#include "app/session/LoginOutcome.h"
#include "app/session/PingTracker.h"
#include "app/session/ReconnectPlan.h"
#include "app/session/ServerNoticeRouter.h"
#include "app/session/SessionView.h"
#include "foundation/Estring.h"
#include "foundation/PostedQueue.h"
#include "protocol/NapsterServer.h"
#include "transfer/DownloadQueue.h"
#include "transfer/PartialDownloadSet.h"
#include "transfer/TransferManager.h"
#include "transfer/TransferSettings.h"

class CNapsterMessage;
class CProfileStore;
struct CSocialSettings;

// What a session controller's waits are; tests shorten them.
struct CSessionOptions {
    int reconnectTickMs = 1000;  // the length of the countdown's second
    int pingWaitSeconds = CPingTracker::DefaultWaitSeconds;
    // A session up this long starts the next loss from the shortest pause.
    int stableSeconds = CReconnectPlan::DefaultStableSeconds;
};

// One server session and what keeps it going: the session itself, the
// transfers (list, downloads, upload server) and the partial downloads, the
// reconnect plan, the ignore list, pings, server notices and moves, and the
// settings told to the server while logged in. It holds no window: it
// reaches the one that shows it through CSessionView, and the window hands
// it the server messages, the login's outcome and its timers. Belongs to
// the window thread, except where a call says otherwise.
class CSessionController {
public:
    CSessionController(CSessionView& view, CProfileStore& profile, CSocialSettings& social,
        const CNapsterSettings& sessionSettings = CNapsterSettings(), CSessionOptions options = CSessionOptions());
    // Takes no more download outcomes; the transfers, then the session end.
    ~CSessionController();
    CSessionController(const CSessionController&) = delete;
    CSessionController& operator=(const CSessionController&) = delete;

    // Any thread: these carry their own locking.
    CNapsterServer& Server() { return server; }
    const CNapsterServer& Server() const { return server; }
    CTransferManager& Transfers() { return transfers; }
    CTransferSettings& TransferSettings() { return transferSettings; }
    CPartialDownloadSet& PartialDownloads() { return partialDownloads; }

    CReconnectPlan& Reconnect() { return reconnect; }
    const CIgnoreList& Ignored() const { return ignored; }
    CLiveSettings& Live() { return live; }
    void SetReconnectTickMs(int ms) { options.reconnectTickMs = ms; }
    void SetPingSeconds(int seconds) { pings.SetWaitSeconds(seconds); }

    // Copies the process-wide settings into the session and the transfer
    // code; run on every change of the Configuration page.
    void ApplyProcessSettings();

    // Whether a failed login means the server said no to the login itself
    // (trying again would only hear the same). Any thread.
    bool LoginRefused(const CSessionResult& login) const;

    // A server message for the window: true when the session took it (an
    // ignored sender, a notice, a ping's answer, the ignore list), false
    // when the window shows it.
    bool HandleMessage(const CNapsterMessage& message);
    // The session's own connection-lost message: a countdown to a new login
    // or, as the user chose, a box.
    void ConnectionLost(const Estring& reason);
    // The Login page's login ended: wasReconnect when it was one of ours,
    // account the one it used.
    void LoginResult(CLoginOutcome outcome, bool wasReconnect, const Estring& account);
    void TimerFired(CSessionTimer timer);

    // The user's Logout or Login: a reconnect counting down gives up, and
    // none follows until the next accepted login.
    void CancelReconnect();
    // The user's Logout: no reconnect, and the channel windows say they are
    // away until the next login joins them again.
    void LoggedOut();
    // The reconnect switch or the refusal of ignored nicks' uploads changed.
    void SocialSettingsChanged();

    // The ignore list of the account logged in (or chosen): kept in the
    // profile, sent to the server while logged in; false when nothing changed.
    bool IgnoreNick(const Estring& nick);
    bool UnignoreNick(const Estring& nick);
    bool IsIgnored(const Estring& nick) const { return ignored.Contains(nick); }
    // Loads the lists of the account logged in, or else of the one chosen.
    void LoadAccountLists();
    // The per-account lists follow a renamed account (empty: deleted).
    void AccountRenamed(const Estring& oldName, const Estring& newName);
    // Sends 751; the round trip or the lack of an answer shows in the
    // nick's chat window or the server-messages log.
    bool PingNick(const Estring& nick, const CReplyPlace& place = CReplyPlace());
    // A line about the nick where the user asked (see CReplyPlace).
    void NoteForUser(const Estring& nick, const Estring& text, const CReplyPlace& place = CReplyPlace())
    {
        pings.NoteForUser(nick, text, place);
    }
    void SetPingWatcher(CPingTracker::Watcher watcher) { pings.SetWatcher(std::move(watcher)); }
    void PasswordChanged(const Estring& account, const Estring& password);

    // The window thread, after PostWakeUp: downloads that ended since the last call.
    std::vector<DownloadOutcome> TakeDownloadOutcomes() { return outcomes.Take(); }

private:
    Estring ListAccount() const;
    void ShowIgnored();
    // Gives the upload server the ignore list when the user refuses them uploads.
    void RefuseIgnoredUploads();
    void AfterLogin();
    void JoinChannels();
    void JoinListedChannels();
    void RequestServerIgnoreList();
    bool HandleIgnoreMessage(const CNapsterMessage& message);
    void ReconnectTick();
    void ShowReconnectCountdown();
    void StartCountdownTimer();
    // On the queue's thread.
    void DownloadEnded(const DownloadOutcome& outcome);
    static int64_t NowSeconds();

    CSessionView& view;
    CProfileStore& profile;
    CSocialSettings& social;
    CSessionOptions options;
    CTransferSettings transferSettings;
    CNapsterServer server;
    // The transfer side of the session: the transfer list, downloads and the
    // upload server, which the login starts at the first successful
    // connection and which then runs to the end.
    CTransferManager transfers;
    CPartialDownloadSet partialDownloads;
    CReconnectPlan reconnect;
    CIgnoreList ignored;
    CPingTracker pings;
    CServerNoticeRouter notices;
    CLiveSettings live;
    CPostedQueue<DownloadOutcome> outcomes;
    std::atomic<bool> closing{false};
};
