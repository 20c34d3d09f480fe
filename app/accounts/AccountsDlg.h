// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "toolkit/PMContainerDetailCtrl.h"
#include "toolkit/PMDialog.h"

class CAccountEditDlg;
class CNapsterAccount;
class CAccountsHost;
class CSessionHost;
class CWindowHost;

// The Accounts dialog (1054), modal, opened from the Login page: the
// accounts in name order with New, Delete (without confirmation) and edit
// on double-click. Every change reaches the profile at once.
class CAccountsDlg : public PMDialog {
public:
    CAccountsDlg(CWindowHost& window, CSessionHost& session, CAccountsHost& accounts, PMWindow* owner);
    ~CAccountsDlg() override = default;

    void OnInit() override;
    MRESULT DialogProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) override;

    // Lists the accounts again, then the Login page's account list.
    void Fill();
    void NewAccount();
    void DeleteSelected();
    // Edits the account shown under the record key.
    void EditAccount(LONG key);

    CWindowHost& windowHost;

    CSessionHost& sessionHost;

    CAccountsHost& accountsHost;
    PMContainerDetailCtrl list;
    // The Account Edit dialog while one runs (tests drive it through this).
    CAccountEditDlg* editing = nullptr;

private:
    // Record keys are positions in the account list, which changes only
    // here and is listed again after every change.
    CNapsterAccount* AccountOf(LONG key);
};
