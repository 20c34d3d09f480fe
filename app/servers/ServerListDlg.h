// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "foundation/Estring.h"
#include "toolkit/PMContainerDetailCtrl.h"
#include "toolkit/PMDialog.h"
#include "toolkit/PMMLECtrl.h"

class CAccountEditDlg;
class CAccountsHost;
class CServerEditDlg;
class CServerImportDlg;
class CServerListHost;
class CSessionHost;
class CWindowHost;
struct CServerEntry;

// The Server List dialog (1201), modeless, opened from the Login page and
// on a first start: the servers kept with what their last login found, Add,
// Edit (or a double-click), Remove, Import and Connect. Every change is
// saved to the profile at once.
class CServerListDlg : public PMDialog {
public:
    CServerListDlg(CWindowHost& window, CSessionHost& session, CAccountsHost& accounts, CServerListHost& servers,
        PMWindow* owner);
    ~CServerListDlg() override = default;

    void OnInit() override;
    MRESULT DialogProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) override;

    // Shows the dialog, made on first use, on top. firstStart puts the
    // newcomer's explanation above the list and, while the list is empty,
    // offers the bundled test server when it answers on this machine.
    void Open(bool firstStart);
    // Lists the servers again, keeping the selected one.
    void Fill();
    void AddServer();
    void EditSelected();
    void RemoveSelected();
    void ImportServers();
    // Logs in to the selected server with the account whose server it is;
    // without one, a new account for it is made first.
    void ConnectSelected();

    // The explanation a first start shows.
    static const char* const FirstStartText;
    // Where the bundled test server listens; tests point it elsewhere
    // before the window opens.
    static inline int bundledPort = 8888;

    CWindowHost& windowHost;
    CSessionHost& sessionHost;
    CAccountsHost& accountsHost;
    CServerListHost& serversHost;
    PMContainerDetailCtrl list;
    PMMLECtrl intro;
    // The dialogs while one runs (tests drive them through these).
    CServerEditDlg* editing = nullptr;
    CServerImportDlg* importing = nullptr;
    CAccountEditDlg* accountEditing = nullptr;

private:
    // Record keys are positions in the list, listed again after every change.
    const CServerEntry* EntryOf(LONG key) const;
    void Changed();
    void OfferBundledServer();
    // Makes an account for the server with the Account Edit dialog; false
    // when the user gave up.
    bool NewAccountFor(const CServerEntry& entry, Estring& name);

    bool firstStartShown = false;
};
