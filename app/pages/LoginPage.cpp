// The Login page: the account list, Login, Logout and the server log.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/pages/LoginPage.h"

#include "app/accounts/AccountsDlg.h"
#include "app/accounts/AccountsDlgRules.h"
#include "app/accounts/PasswordPromptDlg.h"
#include "app/host/AccountsHost.h"
#include "app/host/PeopleHost.h"
#include "app/host/SessionHost.h"
#include "app/host/SettingsHost.h"
#include "app/host/WindowHost.h"
#include "app/resources/ResourceIds.h"
#include "app/servers/ServerListDlg.h"
#include "app/session/SessionController.h"
#include "app/settings/AccountStore.h"
#include "app/settings/NapsterAccount.h"
#include "app/settings/ProcessSettings.h"
#include "app/settings/QuendrixSettings.h"
#include "foundation/WindowThread.h"
#include "protocol/NapsterServer.h"
#include "toolkit/PMMessageBox.h"
#include "toolkit/PMWin.h"

CLoginPage::CLoginPage(CWindowHost& window, CSessionHost& session, CSettingsHost& settings, CAccountsHost& accounts,
    CPeopleHost& people, CServerListHost& servers)
    : PMDialog(DlgLogin, &window.Window()),
      windowHost(window),
      sessionHost(session),
      settingsHost(settings),
      accountsHost(accounts),
      peopleHost(people),
      serverListHost(servers)
{
}

CLoginPage::~CLoginPage()
{
    sessionHost.Server().ServerLog().SetListener(nullptr);
    StopLogin();
    serverList.reset();
}

void CLoginPage::OnInit()
{
    accountList.Bind(this, IdAccountList);
    log.Bind(this, IdLoginLog);
    FillAccountList();
    CServerLog& serverLog = sessionHost.Server().ServerLog();
    // Said once at start; each login then asks for the password it needs.
    if (int unreadable = UnreadablePasswords(accountsHost.Accounts()); unreadable > 0) {
        Estring what = unreadable == 1 ? Estring("The stored password of 1 account")
                                       : "The stored passwords of " + Estring::FromInt(unreadable) + " accounts";
        serverLog.Add(what + " could not be read. " + accountsHost.Cipher().KeyProblem() + " Quendrix asks for "
                      + (unreadable == 1 ? "it" : "them") + " at login.");
    }
    for (const Estring& line : serverLog.Lines())
        log.AppendLine(line);
    serverLog.SetListener(this);
}

MRESULT CLoginPage::DialogProc(HWND, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    switch (msg) {
    case WM_COMMAND:
        switch (SHORT1FROMMP(mp1)) {
        case IdLoginButton: StartLogin(); break;
        case IdLogoutButton: {
            // The user's own logout: no reconnect follows.
            Estring from = sessionHost.Server().ServerAddress();
            sessionHost.Session().LoggedOut();
            windowHost.SetStatus(Disconnected);
            sessionHost.Server().Disconnect();
            // In the log as the login's "Connecting to" is.
            sessionHost.Server().ServerLog().Add(from.Length() > 0 ? "Logged out from " + from : Estring("Logged out"));
            sessionHost.LogoutOtherSessions();
            break;
        }
        case IdServersButton: ShowServerList(); break;
        case IdAccountsButton: {
            CAccountsDlg accounts(windowHost, sessionHost, accountsHost, this);
            accounts.Process();
            break;
        }
        }
        return 0;  // so that Enter never dismisses the page
    case WM_HELP: WinSendMsg(windowHost.Window().hwnd, WM_HELP, mp1, mp2); return 0;
    case WM_LOGINSNAPSHOT: {
        auto* snapshot = static_cast<LoginSnapshot*>(PVOIDFROMMP(mp1));
        snapshot->friends = peopleHost.FriendsText();
        snapshot->shareDirectory = settingsHost.Settings().shareDirectory;
        snapshot->recurse = settingsHost.Settings().recurseSubdirs;
        return 0;
    }
    default: return WinDefDlgProc(hwnd, msg, mp1, mp2);
    }
}

void CLoginPage::StartLogin()
{
    Estring name = accountList.GetText();
    if (name.Length() == 0) {
        WinMessageBox(HWND_DESKTOP, hwnd, "An account must be selected to login", "Error Logging In", 0,
            MB_OK | MB_ERROR);
        return;
    }
    if (LoginRunning())
        return;
    // The user's login takes the place of a reconnect that was counting down.
    sessionHost.Session().CancelReconnect();
    settingsHost.SettingsChanged();  // the account chosen, among the rest
    StartLogin(name, false);
}

bool CLoginPage::StartLogin(const Estring& name, bool reconnect, const Estring& server)
{
    AssertWindowThread("StartLogin");
    // Login is enabled only while Disconnected; a second press while the
    // thread starts up must not start another.
    if (LoginRunning())
        return false;
    CNapsterAccount* chosen = accountsHost.Accounts().Find(name.Text());
    // An account from an older profile may hold a nick servers misread
    // (a space would send the rest as the password).
    if (chosen) {
        Estring problem = NickProblem(chosen->nick);
        if (problem.Length() > 0) {
            problem += " Change it under Accounts.";
            WinMessageBox(HWND_DESKTOP, hwnd, problem.Text(), "Error Logging In", 0, MB_OK | MB_ERROR);
            return false;
        }
    }
    // A stored password that could not be read, or none: the login would
    // send an empty one, so the user is asked (a reconnect follows a login
    // that had one).
    if (chosen && !reconnect && !AskPassword(*chosen))
        return false;
    loginAccount = name;
    loginIsReconnect = reconnect;
    LoginRequest request{false, {}, {}, {}, reconnect};
    if (const CNapsterAccount* account = chosen) {
        request.found = true;
        Estring override = ProcessSettings().ServerOverride();
        request.server = override.Length() > 0 ? override : account->server;
        if (server.Length() > 0)
            request.server = server;
        request.nick = account->nick;
        request.password = account->password;
    }
    windowHost.SetStatus(LoggingIn);
    loginWorker.Restart();
    if (loginWorker.Start([this, request] { LoginThread(request); }) < 0) {
        windowHost.SetStatus(Disconnected);
        return false;
    }
    return true;
}

bool CLoginPage::AskPassword(CNapsterAccount& account)
{
    Estring why = PasswordPromptText(account, accountsHost.Cipher());
    if (why.Length() == 0)
        return true;
    CPasswordPromptDlg prompt(why, this);
    prompting = &prompt;
    ULONG result = prompt.Process();
    prompting = nullptr;
    if (result != DID_OK)
        return false;
    account.password = prompt.Password();
    account.passwordUnreadable = false;
    SaveAccount(accountsHost.Profile(), account, accountsHost.Cipher());
    return true;
}

void CLoginPage::StopLogin()
{
    AssertWindowThread("StopLogin");
    if (!LoginRunning())
        return;
    loginWorker.RequestStop();
    sessionHost.Server().Disconnect();  // ends the thread's waits on the server
    loginWorker.Join();
}

void CLoginPage::ShowServerList(bool firstStart)
{
    AssertWindowThread("ShowServerList");
    if (!serverList)
        serverList = std::make_unique<CServerListDlg>(windowHost, sessionHost, accountsHost, serverListHost,
            &windowHost.Window());
    serverList->Open(firstStart);
}

void CLoginPage::ServerListChanged()
{
    if (serverList)
        serverList->Fill();
}

CServerTry CLoginPage::LastTry() const
{
    std::lock_guard<std::mutex> hold(tryGuard);
    return lastTry;
}

void CLoginPage::FillAccountList()
{
    AssertWindowThread("FillAccountList");
    Estring previous = accountList.GetText();
    accountList.DeleteAllItems();
    CNapsterAccountList& accounts = accountsHost.Accounts();
    int select = -1;
    for (int i = 0; i < accounts.Count(); ++i) {
        const CNapsterAccount* account = accounts.ItemAt(i);
        accountList.InsertItem(account->name);
        if (select < 0 && previous.Length() > 0 && CompareNoCase(account->name, previous) == 0)
            select = i;
    }
    // With nothing chosen yet (the first account made), the first is.
    if (select < 0 && previous.Length() == 0 && accounts.Count() > 0)
        select = 0;
    if (select >= 0)
        accountList.SelectItem(select);
}

int CLoginPage::SelectedAccount() const { return accountList.SelectedItem(); }

void CLoginPage::SelectAccount(int position)
{
    // Positions outside the list are ignored, so the -1 that SelectedAccount gives for no choice
    // can be passed back as it is.
    if (position >= 0 && position < accountList.ItemCount())
        accountList.SelectItem(position);
}

Estring CLoginPage::AccountText() const { return accountList.GetText(); }

void CLoginPage::AppendLog(const Estring& line) { log.AppendLine(line); }

void CLoginPage::ServerLogLine(const Estring& line) { log.AppendLine(line); }

void CLoginPage::ClearLog() { log.ClearText(); }

Estring CLoginPage::LogText() const { return PMQueryWindowText(log.hwnd); }
