// Logging in again by itself after a lost connection.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/mainwindow/QuendrixMainDlg.h"
#include "app/pages/LoginPage.h"
#include "protocol/NapsterMessage.h"
#include "toolkit/PMTimer.h"
#include "toolkit/PMWin.h"

// Staying connected: a lost connection either counts down to a new login
// with the same account or is reported in a box, as the user chose; after
// an accepted login the channels whose windows are open are joined again.

void CQuendrixMainDlg::ConnectionLost(const Estring& reason)
{
    // The reader thread that sent this is ending: Disconnect does not
    // wait for it.
    server.Disconnect();
    for (int i = 0; i < channelWindows.Count(); ++i)
        channelWindows.ItemAt(i)->ConnectionLost(
            "*** Disconnected from the server; the channel is joined again when the program is back");
    // Coming back alone after someone else took the nick would throw them
    // out in turn.
    bool killed = sessionKilled;
    sessionKilled = false;
    if (killed)
        reconnect.Disarm();
    if (killed || !reconnect.ConnectionLost(social.autoReconnect)) {
        ShowServerBox(reason, "Connection lost");
        SetStatus(Disconnected);
        return;
    }
    server.ServerLog().Add("Connection lost: " + reason);
    SetStatus(Reconnecting);
    ShowReconnectCountdown();
    WinStartTimer(0, hwnd, TimerReconnect, reconnectTickMs);
}

void CQuendrixMainDlg::ShowReconnectCountdown()
{
    if (status.load() == Reconnecting || status.load() == Disconnected)
        SetStatusCell(CellStatus, reconnect.StatusText().Text());
}

void CQuendrixMainDlg::ReconnectTick()
{
    if (!reconnect.Counting()) {
        WinStopTimer(0, hwnd, TimerReconnect);
        return;
    }
    if (!reconnect.Tick()) {
        ShowReconnectCountdown();
        return;
    }
    WinStopTimer(0, hwnd, TimerReconnect);
    server.ServerLog().Add("Reconnecting to " + reconnect.Account());
    if (!loginPage.StartLogin(reconnect.Account(), true)) {
        // A login thread still ending: the next second tries again.
        reconnect.AttemptFailed();
        ShowReconnectCountdown();
        WinStartTimer(0, hwnd, TimerReconnect, reconnectTickMs);
    }
}

void CQuendrixMainDlg::CancelReconnect()
{
    WinStopTimer(0, hwnd, TimerReconnect);
    bool wasWaiting = reconnect.Counting();
    reconnect.Disarm();
    if (wasWaiting && status.load() == Reconnecting)
        SetStatus(Disconnected);
}

void CQuendrixMainDlg::LoggedOut()
{
    CancelReconnect();
    for (int i = 0; i < channelWindows.Count(); ++i)
        channelWindows.ItemAt(i)->ConnectionLost("*** Logged out; the channel is joined again at the next login");
}

void CQuendrixMainDlg::LoginResult(CLoginOutcome outcome)
{
    bool wasReconnect = loginPage.LoginIsReconnect();
    switch (outcome) {
    case LoginAccepted:
        reconnect.LoggedIn(loginPage.LoginAccount());
        AfterLogin();
        return;
    case LoginSharesSent:
        if (server.IsLoggedIn())
            RequestServerIgnoreList();
        return;
    case LoginFailed:
        if (wasReconnect && reconnect.Attempting()) {
            server.ServerLog().Add("Reconnect failed: " + server.ErrorText());
            reconnect.AttemptFailed();
            SetStatus(Reconnecting);
            ShowReconnectCountdown();
            WinStartTimer(0, hwnd, TimerReconnect, reconnectTickMs);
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

void CQuendrixMainDlg::AfterLogin()
{
    NoteAnnouncedPort();
    for (int i = 0; i < channelWindows.Count(); ++i)
        channelWindows.ItemAt(i)->Rejoin();
    AfterLoginLists();
    // Downloads that wait for the server (queued, or cut off with the
    // connection) go on from here.
    ResumeDownloads();
}

void CQuendrixMainDlg::SocialSettingsChanged()
{
    if (!social.autoReconnect && reconnect.Counting())
        CancelReconnect();
    UpdateTray();
    RefuseIgnoredUploads();
}

void CQuendrixMainDlg::ResumeDownloads()
{
    // The download queue takes this up when it is there; the transfers that
    // ran peer to peer have gone on by themselves.
}
