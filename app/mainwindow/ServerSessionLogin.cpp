// One more server's login: connecting, logging in, friends and shares.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <cstdio>

#include "app/host/StatusCodes.h"
#include "app/mainwindow/QuendrixMainDlg.h"
#include "app/mainwindow/ServerSession.h"
#include "app/settings/NapsterAccount.h"
#include "library/ShareList.h"
#include "protocol/NapsterServer.h"
#include "toolkit/PMMessageBox.h"
#include "toolkit/PMWin.h"
#include "transfer/TransferManager.h"

// The same steps as the Login page's login, for a session of its own: the
// boxes name the server, and the upload server is the first session's.

bool CServerSession::StartLogin(const Estring& accountName, const Estring& server, bool reconnect)
{
    if (LoginRunning() || closing)
        return false;
    const CNapsterAccount* chosen = window.Accounts().Find(accountName.Text());
    if (!chosen)
        return false;
    account = accountName;
    loginIsReconnect = reconnect;
    LoginRequest request{server.Length() > 0 ? server : address, chosen->nick, chosen->password, reconnect};
    SetStatus(LoggingIn);
    loginWorker.Restart();
    bool started = loginWorker.Start([this, request] {
        HAB anchor = WinInitialize(0);
        HMQ hmq = WinCreateMsgQueue(anchor, 0);
        RunLogin(request);
        WinDestroyMsgQueue(hmq);
        WinTerminate(anchor);
    }) >= 0;
    if (!started)
        SetStatus(Disconnected);
    return started;
}

void CServerSession::Finished(CLoginOutcome outcome)
{
    WinPostMsg(window.hwnd, WM_SESSIONLOGINRESULT, MPFROMLONG(loginWorker.StopRequested() ? LoginCancelled : outcome),
        MPFROMP(this));
}

void CServerSession::RunLogin(const LoginRequest& request)
{
    CNapsterServer& server = controller.Server();
    Estring serverText = request.server;
    CSessionResult connection = server.Connect(serverText);
    if (!connection) {
        SetStatus(Disconnected);
        if (!loginWorker.StopRequested() && !request.reconnect)
            ShowBox(connection.text, "Error Connecting", CSessionBox::Error);
        Finished(LoginFailed);
        return;
    }
    // Peers of this server reach us on the one listener, made by whichever
    // login comes first.
    window.LoginPage().StartUploadServer();
    CSessionResult login;
    if (!loginWorker.StopRequested())
        login = server.Login(request.nick, request.password);
    if (loginWorker.StopRequested() || !login) {
        bool refused = controller.LoginRefused(login);
        Estring error = login.text;
        server.Disconnect();
        SetStatus(Disconnected);
        if (!loginWorker.StopRequested() && (refused || !request.reconnect))
            ShowBox(error, "Error Logging In", CSessionBox::Error);
        Finished(refused ? LoginRefused : LoginFailed);
        return;
    }
    SetStatus(Ready);
    controller.Transfers().Queue().SessionIsBack();
    Finished(LoginAccepted);

    CLoginPage::LoginSnapshot snapshot;
    WinSendMsg(window.LoginPage().hwnd, WM_LOGINSNAPSHOT, MPFROMP(&snapshot), 0);
    Estring friends = snapshot.friends;
    while (friends.Length() > 0 && !loginWorker.StopRequested()) {
        Estring nick = NextField(friends);
        if (nick.Length() > 0)
            server.WatchUser(nick);
    }
    UploadShareDirectories(server, *this, snapshot.recurse, snapshot.shareDirectory,
        [this] { return loginWorker.StopRequested(); });
    if (!loginWorker.StopRequested())
        Finished(LoginSharesSent);
}

void CServerSession::LoginEnded(CLoginOutcome outcome) { controller.LoginResult(outcome, loginIsReconnect, account); }
