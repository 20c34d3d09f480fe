// The Login page's worker: connecting, logging in, the upload server and the shares.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <chrono>
#include <cstdio>

#include "app/host/SessionHost.h"
#include "app/host/WindowHost.h"
#include "app/pages/ConfigurationRules.h"
#include "app/pages/LoginPage.h"
#include "app/pages/PageShareWindow.h"
#include "app/session/SessionController.h"
#include "app/settings/ProcessSettings.h"
#include "library/ShareList.h"
#include "library/ShareWalkWindow.h"
#include "library/ShareWatch.h"
#include "protocol/NapsterMessage.h"
#include "protocol/NapsterServer.h"
#include "toolkit/PMMessageBox.h"
#include "toolkit/PMWin.h"
#include "transfer/TransferManager.h"

void CLoginPage::LoginThread(const LoginRequest& request)
{
    HAB anchor = WinInitialize(0);
    HMQ hmq = WinCreateMsgQueue(anchor, 0);
    RunLogin(request);
    WinDestroyMsgQueue(hmq);
    WinTerminate(anchor);
}

void CLoginPage::Finished(CLoginOutcome outcome)
{
    WinPostMsg(windowHost.Window().hwnd, WM_LOGINRESULT,
        MPFROMLONG(loginWorker.StopRequested() ? LoginCancelled : outcome), 0);
}

void CLoginPage::RunLogin(const LoginRequest& request)
{
    CNapsterServer& server = sessionHost.Server();
    if (!request.found || loginWorker.StopRequested()) {
        windowHost.SetStatus(Disconnected);
        Finished(request.found ? LoginCancelled : LoginRefused);
        return;
    }
    std::printf("a->Server=%s\n", request.server.Text());
    std::fflush(stdout);

    Estring serverText = request.server;
    CServerTry attempt;
    attempt.asked = request.server.Trim();
    auto noteTry = [this, &attempt] {
        std::lock_guard<std::mutex> hold(tryGuard);
        lastTry = attempt;
    };
    // The status says what happened before the box waits for the user.
    CSessionResult connection = server.Connect(serverText);
    bool connected = static_cast<bool>(connection);
    if (connected || !(serverText == attempt.asked)) {
        // The text now names the server a meta-server sent us to.
        attempt.address = serverText.Trim();
        attempt.viaMeta = !(serverText == request.server);
    }
    noteTry();
    if (!connected) {
        windowHost.SetStatus(Disconnected);
        if (!loginWorker.StopRequested() && !request.reconnect)
            WinMessageBox(HWND_DESKTOP, hwnd, connection.text.Text(), "Error Connecting", 0, MB_OK | MB_NOICON);
        Finished(LoginFailed);
        return;
    }
    StartUploadServer();
    auto asked = std::chrono::steady_clock::now();
    CSessionResult login;
    if (!loginWorker.StopRequested())
        login = server.Login(request.nick, request.password);
    bool loggedIn = !loginWorker.StopRequested() && login;
    if (loggedIn) {
        attempt.loggedIn = true;
        attempt.roundTripMs = static_cast<int32_t>(
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - asked).count());
    }
    noteTry();
    if (!loggedIn) {
        Estring error = login.text;
        bool refused = sessionHost.Session().LoginRefused(login);
        // A connection whose login failed is of no use; the session drops
        // it itself on most failures, and this covers the rest.
        server.Disconnect();
        windowHost.SetStatus(Disconnected);
        if (!loginWorker.StopRequested() && (refused || !request.reconnect))
            WinMessageBox(HWND_DESKTOP, hwnd, error.Text(), "Error Logging In", 0, MB_OK | MB_NOICON);
        Finished(refused ? LoginRefused : LoginFailed);
        return;
    }

    windowHost.SetStatusCell(CellServer, (Estring("Server: ") + server.ServerAddress()).Text());
    windowHost.ShowLoggedInNick(request.nick);
    windowHost.SetStatus(Ready);
    // Queued downloads that waited for a session go on now.
    sessionHost.Transfers().Queue().SessionIsBack();
    Finished(LoginAccepted);

    LoginSnapshot snapshot;
    WinSendMsg(hwnd, WM_LOGINSNAPSHOT, MPFROMP(&snapshot), 0);
    Estring friends = snapshot.friends;
    while (friends.Length() > 0 && !loginWorker.StopRequested()) {
        Estring nick = NextField(friends);
        if (nick.Length() > 0)
            server.WatchUser(nick);
    }
    CheckDirectories(snapshot);
    AnnounceShares(snapshot);
    if (!loginWorker.StopRequested())
        Finished(LoginSharesSent);
}

void CLoginPage::CheckDirectories(const LoginSnapshot& snapshot)
{
    // Said once per login, before anything is looked for there.
    Estring problems;
    Estring downloadProblem;
    if (!MakeDownloadDirectory(ProcessSettings().DownloadDirectory(), downloadProblem))
        problems = downloadProblem;
    Estring shareProblems = ShareDirectoryProblems(snapshot.shareDirectory);
    if (shareProblems.Length() > 0)
        problems += (problems.Length() > 0 ? Estring("\n") : Estring()) + shareProblems;
    if (problems.Length() > 0 && !loginWorker.StopRequested())
        WinMessageBox(HWND_DESKTOP, hwnd, problems.Text(), "Directories", 0, MB_OK | MB_WARNING);
}

void CLoginPage::StartUploadServer()
{
    CProcessSettings& process = ProcessSettings();
    int port = 0;
    if (!process.Firewalled()) {
        port = process.ListenPort();
        if (port == 0)
            port = CProcessSettings::DefaultListenPort;
    }
    CTransferManager& transfers = sessionHost.Transfers();
    if (!uploadServerMade.load()) {
        uploadServerMade = true;
        if (!transfers.StartUploadListener(port)) {
            // Logging in still works; only other users cannot reach our files.
            Estring text = Estring("Unable to listen on port ") + FromInt(port)
                           + ": other users cannot download from you until the program is started again.";
            WinMessageBox(HWND_DESKTOP, hwnd, text.Text(), "Error starting upload server", 0, MB_OK | MB_WARNING);
        }
        return;
    }
    // The port typed on the Configuration page is the one listened on, also
    // when the field still has the focus; the one upload server moves.
    if (port == transfers.ListenPort())
        return;
    if (!transfers.MoveUploadListener(port)) {
        int inUse = transfers.ListenPort();
        Estring text =
            "Unable to listen on port " + FromInt(port) + ": uploads still come in on port " + FromInt(inUse) + ".";
        WinMessageBox(HWND_DESKTOP, hwnd, text.Text(), "Error changing listen port", 0, MB_OK | MB_WARNING);
        // The server is told the port that is listened on.
        if (inUse != 0)
            sessionHost.Server().Settings().listenPort = inUse;
    }
}

void CLoginPage::AnnounceShares(const LoginSnapshot& snapshot)
{
    CPageShareWindow window(windowHost, hwnd);
    UploadShareDirectories(sessionHost.Server(), window, snapshot.recurse, snapshot.shareDirectory,
        [this] { return loginWorker.StopRequested(); });
    // Also when nothing could be shared: the cell says so rather than staying blank.
    if (!loginWorker.StopRequested() && windowHost.Status() != Disconnected) {
        windowHost.PostSharedCell("Shared: " + FromInt(windowHost.SharedCount().load()));
        // From here on what comes and goes in the shares is told as it happens.
        sessionHost.ShareWatch().Start(snapshot.shareDirectory, snapshot.recurse);
    }
}
