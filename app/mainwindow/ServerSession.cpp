// One more server's session: its view, its messages and its logout.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/mainwindow/ServerSession.h"

#include "app/host/StatusCodes.h"
#include "app/mainwindow/QuendrixMainDlg.h"
#include "app/session/SessionSet.h"
#include "protocol/NapsterMessage.h"
#include "toolkit/PMMessageBox.h"
#include "toolkit/PMTimer.h"
#include "toolkit/PMWin.h"
#include "transfer/TransferManager.h"

CServerSession::CServerSession(CQuendrixMainDlg& mainWindow, const Estring& server,
    const CNapsterSettings& sessionSettings)
    : window(mainWindow),
      controller(*this, mainWindow.Profile(), mainWindow.SocialSettings(), sessionSettings),
      host(mainWindow, controller),
      state(Disconnected),
      address(server.Trim())
{
    controller.ApplyProcessSettings();
    controller.Server().SetLinkSpeed(mainWindow.Server().LinkSpeed());
    controller.Server().Settings().email = mainWindow.Server().Settings().email;
    controller.Server().ServerLog().SetListener(this);
    controller.Server().SetReceiver(this);
}

CServerSession::~CServerSession() { Stop(); }

void CServerSession::SetIndex(int position)
{
    index = position;
    controller.Transfers().Transfers().NumberFrom(position * TransferNumbersEach);
}

void CServerSession::Stop()
{
    closing = true;
    CNapsterServer& server = controller.Server();
    server.SetReceiver(nullptr);
    server.ServerLog().SetListener(nullptr);
    for (CSessionTimer timer : {CSessionTimer::Reconnect, CSessionTimer::Pings, CSessionTimer::MoveServer})
        StopTimer(timer);
    loginWorker.RequestStop();
    server.Disconnect();  // ends the login thread's waits
    loginWorker.Join();
    controller.Transfers().Stop();
}

void CServerSession::Logout()
{
    Estring from = address;
    controller.LoggedOut();
    // A login still announcing the shares ends first: it would set its
    // state after ours.
    if (LoginRunning()) {
        loginWorker.RequestStop();
        controller.Server().Disconnect();
        loginWorker.Join();
    }
    SetStatus(Disconnected);
    controller.Server().Disconnect();
    controller.Server().ServerLog().Add("Logged out from " + from);
}

bool CServerSession::HandleMessage(const CNapsterMessage& message)
{
    if (controller.HandleMessage(message))
        return true;
    Estring rest = message.Payload();
    switch (message.Type()) {
    case MsgConnectionLost: controller.ConnectionLost(message.Payload()); return true;
    case MsgMotd: controller.Server().ServerLog().Add(message.Payload().TrimRight()); return true;
    case MsgWall: {
        Estring sender = NextField(rest);
        controller.Server().ServerLog().Add("Broadcast message from " + sender + ": " + rest.TrimRight());
        return true;
    }
    default: return false;
    }
}

void CServerSession::SetStatus(uint8_t code)
{
    state = code;
    if (code == Disconnected || code == Reconnecting)
        shared = 0;
    if (!closing)
        WinPostMsg(window.hwnd, WM_SESSIONSCHANGED, 0, 0);
}

void CServerSession::SetStatusCell(int cell, const Estring& text)
{
    // The reconnect's countdown is this session's own line; the status bar
    // belongs to the first session and the servers' sum.
    if (cell == CellStatus && (state.load() == Reconnecting || state.load() == Disconnected))
        window.LoginPage().AppendLog(address + ": " + text);
    else if (cell == CellStats && !closing)
        WinPostMsg(window.hwnd, WM_SESSIONSCHANGED, 0, 0);
}

void CServerSession::ShowBox(const Estring& text, const char* caption, CSessionBox kind)
{
    Estring shown = address + ": " + text;
    if (kind == CSessionBox::Warning)
        WinMessageBox(HWND_DESKTOP, window.hwnd, shown.Text(), caption, 0, MB_OK | MB_WARNING);
    else
        WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, shown.Text(), caption, 0, MB_OK | MB_ERROR);
}

void CServerSession::StartTimer(CSessionTimer timer, int ms)
{
    WinStartTimer(0, window.hwnd, static_cast<ULONG>(CSessionSet::TimerId(index, timer)), static_cast<ULONG>(ms));
}

void CServerSession::StopTimer(CSessionTimer timer)
{
    WinStopTimer(0, window.hwnd, static_cast<ULONG>(CSessionSet::TimerId(index, timer)));
}

bool CServerSession::StartLogin(const Estring& accountName, const Estring& server)
{
    return StartLogin(accountName, server.Length() > 0 ? server : address, true);
}

bool CServerSession::NoteInChatWindow(const Estring& nick, const Estring& text)
{
    PMChatWindow* chat = window.ChatWindows().Find(nick);
    if (!chat)
        return false;
    chat->AddNote(text);
    return true;
}

void CServerSession::NoteInStatusBar(const Estring& text) { window.SetStatusCell(CellStatus, text.Text()); }

void CServerSession::PostWakeUp()
{
    if (!closing)
        WinPostMsg(window.hwnd, WM_SESSIONWAKEUP, 0, 0);
}

void CServerSession::NapsterMessage(const CNapsterMessage& message) { NapsterMessages(&message, 1); }

void CServerSession::NapsterMessages(const CNapsterMessage* messages, int count)
{
    if (closing || count <= 0)
        return;
    Delivery delivery{this, messages, count};
    WinSendMsg(window.hwnd, WM_SESSIONMESSAGE, MPFROMP(&delivery), 0);
}

void CServerSession::ServerLogLine(const Estring& line)
{
    // The line comes stamped ("[hh:mm:ss] text"): the server goes after the time.
    int stamp = line.Length() > 0 && line.Text()[0] == '[' ? line.Find(']') : -1;
    if (stamp < 0) {
        window.LoginPage().ServerLogLine(address + ": " + line);
        return;
    }
    window.LoginPage().ServerLogLine(line.Left(stamp + 1) + " " + address + ":" + line.Mid(stamp + 1));
}
