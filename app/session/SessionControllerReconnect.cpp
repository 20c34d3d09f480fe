// The session controller's reconnect: lost connections and login outcomes.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/host/StatusCodes.h"
#include "app/session/SessionController.h"
#include "app/settings/SocialSettings.h"

// Staying connected: a lost connection either counts down to a new login
// with the same account or is reported in a box, as the user chose; after
// an accepted login the channels whose windows are open are joined again.

void CSessionController::ConnectionLost(const Estring& reason)
{
    // The reader thread that sent this is ending: Disconnect does not
    // wait for it.
    server.Disconnect();
    view.ChannelsLost("*** Disconnected from the server; the channel is joined again when the program is back");
    // Coming back alone after someone else took the nick would throw them
    // out in turn.
    bool killed = notices.TakeKilled();
    if (killed)
        reconnect.Disarm();
    if (killed || !reconnect.ConnectionLost(social.autoReconnect, NowSeconds())) {
        view.ShowBox(reason, "Connection lost", CSessionBox::Error);
        view.SetStatus(Disconnected);
        return;
    }
    server.ServerLog().Add("Connection lost: " + reason);
    view.SetStatus(Reconnecting);
    ShowReconnectCountdown();
    StartCountdownTimer();
}

void CSessionController::StartCountdownTimer() { view.StartTimer(CSessionTimer::Reconnect, options.reconnectTickMs); }

void CSessionController::ShowReconnectCountdown()
{
    uint8_t status = view.Status();
    if (status == Reconnecting || status == Disconnected)
        view.SetStatusCell(CellStatus, reconnect.StatusText());
}

void CSessionController::ReconnectTick()
{
    if (!reconnect.Counting()) {
        view.StopTimer(CSessionTimer::Reconnect);
        return;
    }
    if (!reconnect.Tick()) {
        ShowReconnectCountdown();
        return;
    }
    view.StopTimer(CSessionTimer::Reconnect);
    server.ServerLog().Add("Reconnecting to " + reconnect.Account());
    if (!view.StartLogin(reconnect.Account(), Estring())) {
        // A login thread still ending: the next second tries again.
        reconnect.AttemptFailed();
        ShowReconnectCountdown();
        StartCountdownTimer();
    }
}

void CSessionController::CancelReconnect()
{
    view.StopTimer(CSessionTimer::Reconnect);
    bool wasWaiting = reconnect.Counting();
    reconnect.Disarm();
    if (wasWaiting && view.Status() == Reconnecting)
        view.SetStatus(Disconnected);
}

void CSessionController::LoggedOut()
{
    CancelReconnect();
    view.ChannelsLost("*** Logged out; the channel is joined again at the next login");
}

void CSessionController::LoginResult(CLoginOutcome outcome, bool wasReconnect, const Estring& account)
{
    switch (outcome) {
    case LoginAccepted:
        reconnect.LoggedIn(account, NowSeconds());
        AfterLogin();
        return;
    case LoginSharesSent:
        if (server.IsLoggedIn()) {
            RequestServerIgnoreList();
            JoinChannels();
        }
        return;
    case LoginFailed:
        if (wasReconnect && reconnect.Attempting()) {
            server.ServerLog().Add("Reconnect failed: " + server.ErrorText());
            reconnect.AttemptFailed();
            view.SetStatus(Reconnecting);
            ShowReconnectCountdown();
            StartCountdownTimer();
            return;
        }
        reconnect.Disarm();
        return;
    default:
        // Refused by the server, or given up: the box (if any) has said why.
        reconnect.Disarm();
        return;
    }
}

void CSessionController::AfterLogin()
{
    live.NoteAnnouncedPort();
    if (ignored.Follow(reconnect.Account()))
        ShowIgnored();
    // Downloads that wait for the server (queued, or cut off with the
    // connection) go on from here: the login thread tells the queue.
}

void CSessionController::JoinChannels()
{
    // Only once the shares are announced: the server tells the channel our
    // file count as it stands at the join.
    view.RejoinChannels();
    JoinListedChannels();
}

void CSessionController::SocialSettingsChanged()
{
    if (!social.autoReconnect && reconnect.Counting())
        CancelReconnect();
    RefuseIgnoredUploads();
    // Read by the next share walk: the next login, or a change of the shares.
    server.Settings().shareMedia = social.shareMedia;
}
