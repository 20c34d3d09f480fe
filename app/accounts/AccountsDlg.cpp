// The Accounts dialog: the list of accounts, New, Edit and Delete.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/accounts/AccountsDlg.h"

#include <cstring>
#include "app/host/AccountsHost.h"
#include "app/host/SessionHost.h"
#include "app/host/WindowHost.h"
#include "app/session/SessionController.h"

#include "app/accounts/AccountEditDlg.h"
#include "app/accounts/AccountsDlgRules.h"
#include "app/resources/ResourceIds.h"
#include "app/settings/AccountStore.h"
#include "app/settings/SocialSettings.h"
#include "toolkit/PMWin.h"

CAccountsDlg::CAccountsDlg(CWindowHost& window, CSessionHost& session, CAccountsHost& accounts, PMWindow* ownerWindow)
    : PMDialog(DlgAccounts, ownerWindow), windowHost(window), sessionHost(session), accountsHost(accounts)
{
}

void CAccountsDlg::OnInit()
{
    list.Bind(this, IdAccountContainer);
    list.AddColumn("Name", CFA_STRING, true, 30);
    list.AddColumn("Server", CFA_STRING, true, 100);
    list.AddColumn("Nick", CFA_STRING, true, 30);
    Fill();
}

CNapsterAccount* CAccountsDlg::AccountOf(LONG key)
{
    CNapsterAccountList& accounts = accountsHost.Accounts();
    if (key < 0 || key >= accounts.Count())
        return nullptr;
    return accounts.ItemAt(key);
}

void CAccountsDlg::Fill()
{
    list.RemoveAllRecords();
    list.EnableUpdate(false);
    CNapsterAccountList& accounts = accountsHost.Accounts();
    for (int i = 0; i < accounts.Count(); ++i) {
        const CNapsterAccount* account = accounts.ItemAt(i);
        list.columns[0].text = account->name;
        list.columns[1].text = account->server;
        list.columns[2].text = account->nick;
        list.AddRecord(i);
    }
    list.EnableUpdate(true);
    accountsHost.AccountsChanged();
}

void CAccountsDlg::NewAccount()
{
    auto* account = new CNapsterAccount("", DefaultMetaServer);
    CAccountEditDlg edit(windowHost, sessionHost, accountsHost, account, nullptr, this);
    editing = &edit;
    ULONG result = edit.Process();
    editing = nullptr;
    if (result != DID_OK) {
        delete account;
        return;
    }
    Estring name = account->name;
    if (AddNewAccount(accountsHost.Accounts(), account, accountsHost.Profile(), accountsHost.Cipher()))
        SaveAccountList(accountsHost.Profile(), ProfileAppJoinChannels, name, edit.channelsTyped);
    Fill();
}

void CAccountsDlg::DeleteSelected()
{
    CNapsterAccount* account = AccountOf(list.SelectedKey());
    if (account == nullptr)
        return;
    Estring name = account->name;
    CNapsterAccountList& accounts = accountsHost.Accounts();
    if (accounts.Find(name.Text()) == nullptr)
        return;
    DeleteAccountKey(accountsHost.Profile(), name.Text());
    sessionHost.Session().AccountRenamed(name, Estring());
    accounts.RemoveCurrent();
    Fill();
}

void CAccountsDlg::EditAccount(LONG key)
{
    CNapsterAccount* account = AccountOf(key);
    if (account == nullptr)
        return;
    // The dialog edits a copy: the list's account changes only once the
    // new values are known to fit (a rename must not take another's name).
    CNapsterAccount edited(*account);
    CAccountEditDlg edit(windowHost, sessionHost, accountsHost, &edited, account, this);
    editing = &edit;
    ULONG result = edit.Process();
    editing = nullptr;
    if (result != DID_OK)
        return;
    Estring oldName = account->name;
    Estring oldPassword = account->password;
    if (ApplyAccountEdit(accountsHost.Accounts(), account, edited, accountsHost.Profile(), accountsHost.Cipher())) {
        // The per-account lists follow a rename; the session hears of a new
        // password when the account is the one logged in.
        if (std::strcmp(oldName.Text(), edited.name.Text()) != 0)
            sessionHost.Session().AccountRenamed(oldName, edited.name);
        if (!(edited.password == oldPassword))
            sessionHost.Session().PasswordChanged(edited.name, edited.password);
        SaveAccountList(accountsHost.Profile(), ProfileAppJoinChannels, edited.name, edit.channelsTyped);
    }
    Fill();
    if (CNapsterAccount* moved = accountsHost.Accounts().Find(edited.name.Text())) {
        for (int i = 0; i < accountsHost.Accounts().Count(); ++i)
            if (accountsHost.Accounts().ItemAt(i) == moved)
                list.SelectRecord(i);
    }
}

MRESULT CAccountsDlg::DialogProc(HWND, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    switch (msg) {
    case WM_COMMAND:
        switch (SHORT1FROMMP(mp1)) {
        case IdNewAccount: NewAccount(); return MRFROMLONG(1);
        case IdDeleteAccount: DeleteSelected(); return MRFROMLONG(1);
        default: return WinDefDlgProc(hwnd, msg, mp1, mp2);
        }
    case WM_CONTROL:
        if (SHORT1FROMMP(mp1) == IdAccountContainer && SHORT2FROMMP(mp1) == CN_ENTER) {
            auto* enter = static_cast<NOTIFYRECORDENTER*>(PVOIDFROMMP(mp2));
            if (enter != nullptr)
                EditAccount(PMContainerDetailCtrl::RecordKey(enter->pRecord));
            return 0;
        }
        return WinDefDlgProc(hwnd, msg, mp1, mp2);
    case WM_HELP: windowHost.ShowHelpPanel("Accounts"); return 0;
    default: return WinDefDlgProc(hwnd, msg, mp1, mp2);
    }
}
