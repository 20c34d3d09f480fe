// The Accounts dialog: the list of accounts, New, Edit and Delete.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/accounts/AccountsDlg.h"

#include <cstring>
#include "app/host/SocialHost.h"

#include "app/accounts/AccountEditDlg.h"
#include "app/accounts/AccountsDlgRules.h"
#include "app/host/PageHost.h"
#include "app/resources/ResourceIds.h"
#include "app/settings/AccountStore.h"
#include "app/settings/SocialSettings.h"
#include "toolkit/PMWin.h"

CAccountsDlg::CAccountsDlg(CPageHost* mainWindow, PMWindow* ownerWindow)
    : PMDialog(DlgAccounts, ownerWindow), main(mainWindow)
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

// A negative key or one past the end gives null, so callers can pass on a container's key
// unchecked.
CNapsterAccount* CAccountsDlg::AccountOf(LONG key)
{
    CNapsterAccountList& accounts = main->Accounts();
    if (key < 0 || key >= accounts.Count())
        return nullptr;
    return accounts.ItemAt(key);
}

void CAccountsDlg::Fill()
{
    list.RemoveAllRecords();
    list.EnableUpdate(false);
    CNapsterAccountList& accounts = main->Accounts();
    for (int i = 0; i < accounts.Count(); ++i) {
        const CNapsterAccount* account = accounts.ItemAt(i);
        list.columns[0].text = account->name;
        list.columns[1].text = account->server;
        list.columns[2].text = account->nick;
        // The key is the account's position, which AccountOf turns back into an account. After an
        // insert or removal old keys may point to the wrong account, so the methods that change
        // the list end in Fill.
        list.AddRecord(i);
    }
    list.EnableUpdate(true);
    main->AccountsChanged();
}

void CAccountsDlg::NewAccount()
{
    // Owned here until AddNewAccount is called: a cancelled dialog deletes it, while AddNewAccount
    // either gives it to the list or destroys it. The pointer is not used after that call.
    auto* account = new CNapsterAccount("", DefaultMetaServer);
    CAccountEditDlg edit(main, account, nullptr, this);
    // Points at a dialog on the stack, so it is cleared as soon as Process returns.
    editing = &edit;
    ULONG result = edit.Process();
    editing = nullptr;
    if (result != DID_OK) {
        delete account;
        return;
    }
    // Copied first, since a refused account is destroyed inside AddNewAccount.
    Estring name = account->name;
    if (AddNewAccount(main->Accounts(), account, main->Profile(), main->Cipher()))
        SaveAccountList(main->Profile(), ProfileAppJoinChannels, name, edit.channelsTyped);
    Fill();
}

void CAccountsDlg::DeleteSelected()
{
    CNapsterAccount* account = AccountOf(list.SelectedKey());
    if (account == nullptr)
        return;
    Estring name = account->name;
    CNapsterAccountList& accounts = main->Accounts();
    // Find also makes the account the list's current one, which is what RemoveCurrent takes out
    // further down. Without a match there is nothing to remove, so the profile is left alone too.
    if (accounts.Find(name.Text()) == nullptr)
        return;
    DeleteAccountKey(main->Profile(), name.Text());
    // The same call as for a rename, with an empty new name because the account goes.
    main->Social().AccountRenamed(name, Estring());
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
    CAccountEditDlg edit(main, &edited, account, this);
    editing = &edit;
    ULONG result = edit.Process();
    editing = nullptr;
    if (result != DID_OK)
        return;
    // Taken before ApplyAccountEdit, which may replace and destroy the account on a rename; after
    // the call only these copies and edited are used.
    Estring oldName = account->name;
    Estring oldPassword = account->password;
    if (ApplyAccountEdit(main->Accounts(), account, edited, main->Profile(), main->Cipher())) {
        // The per-account lists follow a rename; the session hears of a new
        // password when the account is the one logged in.
        if (std::strcmp(oldName.Text(), edited.name.Text()) != 0)
            main->Social().AccountRenamed(oldName, edited.name);
        // Comes after the rename has been passed on, so the account goes by its new name here.
        if (!(edited.password == oldPassword))
            main->Social().PasswordChanged(edited.name, edited.password);
        SaveAccountList(main->Profile(), ProfileAppJoinChannels, edited.name, edit.channelsTyped);
    }
    Fill();
    // Fill has rebuilt the records and a rename may have moved the account, so its key is worked
    // out again. In a list of Ann, Bob and Cid, renaming Ann to Dan takes it from key 0 to key 2.
    if (CNapsterAccount* moved = main->Accounts().Find(edited.name.Text())) {
        for (int i = 0; i < main->Accounts().Count(); ++i)
            if (main->Accounts().ItemAt(i) == moved)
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
        // CN_ENTER comes for the Enter key as well as for a double-click.
        if (SHORT1FROMMP(mp1) == IdAccountContainer && SHORT2FROMMP(mp1) == CN_ENTER) {
            auto* enter = static_cast<NOTIFYRECORDENTER*>(PVOIDFROMMP(mp2));
            if (enter != nullptr)
                EditAccount(PMContainerDetailCtrl::RecordKey(enter->pRecord));
            return 0;
        }
        return WinDefDlgProc(hwnd, msg, mp1, mp2);
    case WM_HELP: main->ShowHelpPanel("Accounts"); return 0;
    default: return WinDefDlgProc(hwnd, msg, mp1, mp2);
    }
}
