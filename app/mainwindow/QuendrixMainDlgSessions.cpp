// The main window's sessions beside the first: connecting, messages, state.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <algorithm>

#include "app/mainwindow/MainStatus.h"
#include "app/mainwindow/QuendrixMainDlg.h"
#include "app/mainwindow/ServerSession.h"
#include "app/session/ServerNoticeRouter.h"
#include "net/NetTcpSocket.h"
#include "protocol/NapsterMessage.h"
#include "protocol/NapsterServer.h"
#include "toolkit/PMMessageBox.h"
#include "toolkit/PMWin.h"
#include "transfer/TransferManager.h"

// The Login page's session is the first of the set; a Connect in the Server
// List dialog to another server while it is in use opens one more, which
// lives until the window goes. With a single server nothing here runs.

CServerSession* CQuendrixMainDlg::OtherSession(int index)
{
    return index >= 1 && index <= static_cast<int>(otherSessions.size())
               ? otherSessions[static_cast<size_t>(index - 1)].get()
               : nullptr;
}

bool CQuendrixMainDlg::ConnectOtherSession(const Estring& account, const Estring& serverText)
{
    uint8_t now = status.load();
    bool firstInUse = loginPage.LoginRunning() || (now != Disconnected && now != Reconnecting);
    int found = sessions.IndexOfAddress(serverText);
    if (found < 0)
        for (size_t i = 0; i < otherSessions.size(); ++i)
            if (CompareNoCase(otherSessions[i]->Address(), serverText.Trim()) == 0)
                found = static_cast<int>(i) + 1;
    if (found == 0 || (found < 0 && !firstInUse))
        return false;  // the first session's server, or the first is free: the Login page's login
    if (CServerSession* other = OtherSession(found)) {
        uint8_t state = other->State();
        if (state == Disconnected || state == Reconnecting) {
            other->Controller().CancelReconnect();
            other->StartLogin(account, serverText, false);
            return true;
        }
        Estring text = "Log out of " + other->Address() + "?";
        if (WinMessageBox(HWND_DESKTOP, hwndFrame, text.Text(), "Connect", 0, MB_YESNO | MB_QUERY) == MBID_YES)
            other->Logout();
        return true;
    }
    auto other = std::make_unique<CServerSession>(*this, serverText, session.Server().Settings());
    CServerSession& made = *other;
    made.SetIndex(sessions.Add(made.Controller()));
    otherSessions.push_back(std::move(other));
    {
        std::lock_guard<std::mutex> hold(forwardGuard);
        forwardTo.push_back(&made.Controller().Transfers());
    }
    transfersPage.SessionsChanged();
    if (!made.StartLogin(account, serverText, false))
        ShowSessions();
    return true;
}

void CQuendrixMainDlg::LogoutOtherSessions()
{
    for (const auto& other : otherSessions)
        if (other->State() != Disconnected)
            other->Logout();
}

void CQuendrixMainDlg::StopOtherSessions()
{
    {
        std::lock_guard<std::mutex> hold(forwardGuard);
        forwardTo.clear();
    }
    for (const auto& other : otherSessions)
        other->Stop();
}

bool CQuendrixMainDlg::ForwardPush(NetTcpSocket& connection, int32_t number, const Estring& fileName,
    const Estring& lengthField)
{
    CTransferManager* taker = nullptr;
    CRemoteFile* record = nullptr;
    {
        // Claimed under the lock: a manager taken out after it is waited
        // for by its own end.
        std::lock_guard<std::mutex> hold(forwardGuard);
        for (CTransferManager* manager : forwardTo)
            if ((record = manager->ClaimForwardedPush(connection.PeerAddress(), fileName)) != nullptr) {
                taker = manager;
                break;
            }
    }
    if (!taker)
        return false;
    taker->ServeForwardedPush(connection, number, *record, lengthField);
    return true;
}

void CQuendrixMainDlg::HandleSessionMessages(const MPARAM delivery)
{
    const auto* sent = static_cast<const CServerSession::Delivery*>(PVOIDFROMMP(delivery));
    if (!sent || !sent->messages || closing)
        return;
    // The sender's array is ours until we return or release it.
    std::vector<CNapsterMessage> run(sent->messages, sent->messages + sent->count);
    CServerSession* from = sent->session;
    for (const CNapsterMessage& message : run) {
        uint16_t type = message.Type();
        if (type == MsgLoginError || type == MsgError || type == MsgConnectionLost)
            PMReleaseSender();
        if (!from->HandleMessage(message))
            ShowServerMessage(message, from->Host());
    }
}

void CQuendrixMainDlg::SessionLoginEnded(CLoginOutcome outcome, const void* which)
{
    // A session that went since its login posted this is passed by.
    for (const auto& other : otherSessions)
        if (other.get() == which) {
            other->LoginEnded(outcome);
            ShowSessions();
            return;
        }
}

void CQuendrixMainDlg::ShowSessions()
{
    if (closing)
        return;
    for (const auto& other : otherSessions) {
        uint8_t state = other->State();
        if (state == other->shownState)
            continue;
        other->shownState = state;
        if (const char* text = MainStatusRow(state).text)
            loginPage.AppendLog(other->Address() + ": " + text);
    }
    Estring summed = sessions.ServersText();
    if (summed.Length() > 0)
        SetStatusCell(CellStats, summed.Text());
    else if (session.Server().IsLoggedIn())
        SetStatusCell(CellStats, StatisticsCellText(session.Server().Statistics()).Text());
}

void CQuendrixMainDlg::SetStatusCell(int cell, const Estring& text)
{
    Estring summed = cell == CellStats ? sessions.ServersText() : Estring();
    SetStatusCell(cell, summed.Length() > 0 ? summed.Text() : text.Text());
}

Estring CQuendrixMainDlg::SharedByOtherSessions(const Estring& canonicalName)
{
    std::lock_guard<std::mutex> hold(forwardGuard);
    for (CTransferManager* manager : forwardTo) {
        CNapsterServer& server = manager->Session();
        MutexSemLock shared(server.SharedListLock());
        if (Estring* entry = server.SharedList().Lookup(canonicalName))
            return *entry;
    }
    return Estring();
}
