// The Account Edit dialog: the fields of one account and their checks.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/accounts/AccountEditDlg.h"

#include "app/accounts/AccountsDlgRules.h"
#include "app/host/AccountsHost.h"
#include "app/host/SessionHost.h"
#include "app/host/WindowHost.h"
#include "app/resources/ResourceIds.h"
#include "app/settings/NickList.h"
#include "app/settings/SocialSettings.h"
#include "protocol/NapsterServer.h"
#include "toolkit/PMMessageBox.h"
#include "toolkit/PMWin.h"

CAccountEditDlg::CAccountEditDlg(CWindowHost& window, CSessionHost& session, CAccountsHost& accounts,
    CNapsterAccount* editedAccount, const CNapsterAccount* listAccount, PMWindow* ownerWindow)
    : PMDialog(DlgAccountEdit, ownerWindow),
      windowHost(window),
      sessionHost(session),
      accountsHost(accounts),
      account(editedAccount),
      self(listAccount)
{
}

void CAccountEditDlg::OnInit()
{
    nameEntry.Bind(this, IdAccountName);
    nickEntry.Bind(this, IdAccountNick);
    passwordEntry.Bind(this, IdAccountPassword);
    createOnServer.Bind(this, IdCreateOnServer);
    defaultServer.Bind(this, IdDefaultServerRadio);
    otherServer.Bind(this, IdOtherServerRadio);
    serverEntry.Bind(this, IdOtherServerEntry);
    progress.Bind(this, IdRegisterProgress);
    okButton.Bind(this, DID_OK);
    cancelButton.Bind(this, DID_CANCEL);
    joinChannels.Bind(this, IdJoinChannels);
    joinChannels.SetText(LoadAccountList(accountsHost.Profile(), ProfileAppJoinChannels, account->name));

    nameEntry.SetTextLimit(60);
    nickEntry.SetTextLimit(30);
    passwordEntry.SetTextLimit(30);
    serverEntry.SetTextLimit(100);  // a listed server's whole host:port

    nameEntry.SetText(account->name);
    nickEntry.SetText(account->nick);
    passwordEntry.SetText(account->password);
    if (CompareNoCase(account->server, DefaultMetaServer) == 0) {
        defaultServer.SetChecked(true);
    } else {
        otherServer.SetChecked(true);
        serverEntry.SetText(account->server);
    }
    // A new account (also one the server list names for a server) offers
    // to register its nick.
    if (self == nullptr)
        createOnServer.SetChecked(true);
    else
        createOnServer.Show(false);
}

bool CAccountEditDlg::TakeEntries()
{
    Estring name = nameEntry.GetText();
    Estring problem = AccountNameProblem(accountsHost.Accounts(), name, self);
    if (problem.Length() > 0) {
        WinMessageBox(HWND_DESKTOP, hwnd, problem.Text(), "Account Name", 0, MB_OK | MB_ERROR);
        nameEntry.SetFocus();
        return false;
    }
    Estring nick = nickEntry.GetText();
    problem = NickProblem(nick);
    if (problem.Length() > 0) {
        WinMessageBox(HWND_DESKTOP, hwnd, problem.Text(), "Nick", 0, MB_OK | MB_ERROR);
        nickEntry.SetFocus();
        return false;
    }
    Estring password = passwordEntry.GetText();
    problem = PasswordProblem(password, account->passwordUnreadable);
    if (problem.Length() > 0) {
        WinMessageBox(HWND_DESKTOP, hwnd, problem.Text(), "Password", 0, MB_OK | MB_ERROR);
        passwordEntry.SetFocus();
        return false;
    }
    account->name = name;
    account->nick = nick;
    account->password = password;
    account->passwordUnreadable = false;
    account->server = defaultServer.IsChecked() ? Estring(DefaultMetaServer) : serverEntry.GetText();
    CNickList channels;
    channels.SetText(joinChannels.GetText());
    channelsTyped = channels.Text();
    return true;
}

MRESULT CAccountEditDlg::DialogProc(HWND, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    switch (msg) {
    case WM_COMMAND:
        if (registering.load())
            return 0;  // Escape and stray commands wait for the registration
        if (SHORT1FROMMP(mp1) == DID_OK) {
            if (!TakeEntries())
                return 0;
            if (createOnServer.IsVisible() && createOnServer.IsChecked()) {
                okButton.Enable(false);
                cancelButton.Enable(false);
                registering = true;
                sessionSettings = sessionHost.Server().Settings();
                if (registration.StartWindowThread([this] { RegistrationThread(); }) < 0) {
                    registering = false;
                    okButton.Enable(true);
                    cancelButton.Enable(true);
                }
                return MRFROMLONG(1);
            }
        }
        return WinDefDlgProc(hwnd, msg, mp1, mp2);
    case WM_CLOSE:
        if (registering.load())
            return 0;
        return WinDefDlgProc(hwnd, msg, mp1, mp2);
    case WM_HELP: windowHost.ShowHelpPanel("accountedit"); return 0;
    default: return WinDefDlgProc(hwnd, msg, mp1, mp2);
    }
}
