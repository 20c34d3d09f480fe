// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "foundation/Estring.h"
#include "toolkit/PMCtrl.h"
#include "toolkit/PMDialog.h"

class CNapsterAccount;
class CPasswordCipher;

// The Password dialog (1180), modal: asks for the password of an account
// whose stored password cannot be used (it could not be read, or there is
// none), before a login would send an empty one. OK takes only a password
// the login line can carry.
class CPasswordPromptDlg : public PMDialog {
public:
    CPasswordPromptDlg(const Estring& explanation, PMWindow* owner);
    ~CPasswordPromptDlg() override = default;

    void OnInit() override;
    MRESULT DialogProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) override;

    // What the user typed, once the dialog ended with OK.
    const Estring& Password() const { return password; }

    PMCtrl text;
    PMCtrl entry;

private:
    Estring explanation;
    Estring password;
};

// Why the account's password has to be asked for, or empty when the stored
// one can be used.
Estring PasswordPromptText(const CNapsterAccount& account, const CPasswordCipher& cipher);
