// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <atomic>
#include <memory>
#include <mutex>

#include "app/host/WindowMessages.h"
#include "app/servers/ServerTry.h"
#include "app/session/LoginOutcome.h"
#include "foundation/Estring.h"
#include "foundation/ThreadGroup.h"
#include "protocol/ServerLog.h"
#include "toolkit/PMCtrl.h"
#include "toolkit/PMDialog.h"
#include "toolkit/PMMLECtrl.h"

class CAccountsHost;
class CPeopleHost;
class CServerListDlg;
class CServerListHost;
class CSessionHost;
class CSettingsHost;
class CWindowHost;
class CNapsterAccount;

// The Login page (dialog 200): the account list, Login, Logout, Accounts,
// Servers, Help and the server-messages log (the session's CServerLog, shown as it
// grows). "Login" runs the login on a thread of
// its own (LoginPageThread.cpp): connect, the upload server on first use,
// login, the friends' watches and the share list.
class CLoginPage : public PMDialog, public CServerLogListener {
public:
    CLoginPage(CWindowHost& window, CSessionHost& session, CSettingsHost& settings, CAccountsHost& accounts,
        CPeopleHost& people, CServerListHost& servers);
    // Ends a running login first (StopLogin).
    ~CLoginPage() override;

    void OnInit() override;
    MRESULT DialogProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) override;

    // The account names in list order; the previous choice stays selected
    // when its account is still there.
    void FillAccountList();
    // Position in the account list, -1 for none.
    int SelectedAccount() const;
    void SelectAccount(int position);
    Estring AccountText() const;

    // One line at the end of the log view, as it stands (the session's
    // server log stamps its lines and hands them here).
    void AppendLog(const Estring& line);
    // CServerLogListener: any thread.
    void ServerLogLine(const Estring& line) override;
    void ClearLog();
    Estring LogText() const;

    bool LoginRunning() const { return loginWorker.Running() != 0; }
    // Logs in with the named account; a reconnect shows no box for a
    // failure worth trying again (the main window counts down instead).
    // False when no login started.
    // server, when given, is used in place of the account's (a server that
    // sends us elsewhere).
    bool StartLogin(const Estring& accountName, bool reconnect, const Estring& server = Estring());
    // The account of the login started last (main thread).
    const Estring& LoginAccount() const { return loginAccount; }
    bool LoginIsReconnect() const { return loginIsReconnect; }
    // Asks a running login to give up (the session is disconnected, which
    // ends its waits) and waits until the thread has ended.
    void StopLogin();
    // The Server List dialog, shown on top (made on first use); firstStart
    // explains to a newcomer what it is for.
    void ShowServerList(bool firstStart = false);
    // The dialog once made, else null (tests drive it through this).
    CServerListDlg* ServerList() { return serverList.get(); }
    // The list changed outside the dialog (a login noted its try).
    void ServerListChanged();
    // What the last login found of its server; main thread, once it has ended.
    CServerTry LastTry() const;

    // Makes the one upload server at the first connection of the run, or
    // moves it to the port set since; any login thread.
    void StartUploadServer();
    // Whether the upload server has been made (it is made once per run).
    bool UploadServerMade() const { return uploadServerMade.load(); }

    CWindowHost& windowHost;

    CSessionHost& sessionHost;

    CSettingsHost& settingsHost;

    CAccountsHost& accountsHost;

    CPeopleHost& peopleHost;

    CServerListHost& serverListHost;
    PMCtrl accountList;
    PMMLECtrl log;
    // The password prompt while one runs (tests drive it through this).
    class CPasswordPromptDlg* prompting = nullptr;

    // Read on the window thread for the login thread (WM_LOGINSNAPSHOT).
    struct LoginSnapshot {
        Estring friends;
        Estring shareDirectory;
        bool recurse = false;
    };

private:
    // What the login thread needs of the account, copied on the window
    // thread: the Accounts dialog may change the list while it runs.
    struct LoginRequest {
        bool found;
        Estring server;
        Estring nick;
        Estring password;
        bool reconnect = false;
    };
    void StartLogin();
    // Asks for the account's password when the stored one cannot be used
    // and stores what is typed; false when the user cancels.
    bool AskPassword(CNapsterAccount& account);
    void LoginThread(const LoginRequest& request);
    void RunLogin(const LoginRequest& request);
    // Makes a missing download directory and tells what is wrong with the
    // download and share directories.
    void CheckDirectories(const LoginSnapshot& snapshot);
    void AnnounceShares(const LoginSnapshot& snapshot);

    void Finished(CLoginOutcome outcome);

    Estring loginAccount;
    bool loginIsReconnect = false;
    std::atomic<bool> uploadServerMade{false};
    mutable std::mutex tryGuard;
    CServerTry lastTry;
    std::unique_ptr<CServerListDlg> serverList;
    // The login thread; StopLogin asks it to stop. Last, so that it is
    // waited for before anything it uses goes.
    CThreadGroup loginWorker;
};
