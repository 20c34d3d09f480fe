// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <atomic>

#include "app/settings/NapsterAccount.h"
#include "foundation/ThreadGroup.h"
#include "protocol/NapsterSettings.h"
#include "toolkit/PMCtrl.h"
#include "toolkit/PMDialog.h"

class CAccountsHost;
class CSessionHost;
class CWindowHost;

// The Account Edit dialog (1060), modal: name, nick, password, the server
// (the default meta-server or another one) and, for a new account, "Create
// on server", which registers the nick on a thread of its own before the
// dialog ends with OK.
class CAccountEditDlg : public PMDialog {
public:
    // account: the values to edit, written on OK; not owned. self: the
    // list's account being edited, null for a new one (its name may stay).
    CAccountEditDlg(CWindowHost& window, CSessionHost& session, CAccountsHost& accounts, CNapsterAccount* account,
        const CNapsterAccount* self, PMWindow* owner);
    ~CAccountEditDlg() override = default;

    void OnInit() override;
    MRESULT DialogProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) override;

    bool Registering() const { return registering.load(); }

    CWindowHost& windowHost;

    CSessionHost& sessionHost;

    CAccountsHost& accountsHost;
    CNapsterAccount* account;
    const CNapsterAccount* self;
    PMCtrl nameEntry;
    PMCtrl nickEntry;
    PMCtrl passwordEntry;
    PMCtrl createOnServer;
    PMCtrl defaultServer;
    PMCtrl otherServer;
    PMCtrl serverEntry;
    PMCtrl progress;
    PMCtrl okButton;
    PMCtrl cancelButton;
    PMCtrl joinChannels;
    // After OK: the channels to join after each login, one space between.
    Estring channelsTyped;

private:
    // OK: copies the entries into the account; false when the name cannot
    // be used (the user was told why).
    bool TakeEntries();
    void RegistrationThread();

    // The dialog must outlive its registration thread: while it runs the
    // dialog cannot be closed.
    std::atomic<bool> registering{false};
    // The main session's settings, copied on the window thread for the
    // registration's own session.
    CNapsterSettings sessionSettings;
    // The registration thread; last, so that it has ended before anything
    // it uses goes.
    CThreadGroup registration;
};
