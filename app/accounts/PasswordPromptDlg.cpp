// The Password dialog: the password of an account whose stored one cannot be used.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/accounts/PasswordPromptDlg.h"

#include "app/accounts/AccountsDlgRules.h"
#include "app/resources/ResourceIds.h"
#include "app/settings/NapsterAccount.h"
#include "app/settings/PasswordCipher.h"
#include "toolkit/PMMessageBox.h"
#include "toolkit/PMWin.h"

CPasswordPromptDlg::CPasswordPromptDlg(const Estring& explanationText, PMWindow* ownerWindow)
    : PMDialog(DlgPasswordPrompt, ownerWindow), explanation(explanationText)
{
}

void CPasswordPromptDlg::OnInit()
{
    text.Bind(this, IdPasswordPromptText);
    entry.Bind(this, IdPasswordPromptEntry);
    entry.SetTextLimit(CPasswordCipher::MaxPlainLength);
    text.SetText(explanation);
    entry.SetFocus();
}

MRESULT CPasswordPromptDlg::DialogProc(HWND, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    if (msg == WM_COMMAND && SHORT1FROMMP(mp1) == DID_OK) {
        Estring typed = entry.GetText();
        Estring problem = PasswordProblem(typed);
        if (problem.Length() > 0) {
            WinMessageBox(HWND_DESKTOP, hwnd, problem.Text(), "Password", 0, MB_OK | MB_ERROR);
            entry.SetFocus();
            return 0;
        }
        password = typed;
    }
    return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

Estring PasswordPromptText(const CNapsterAccount& account, const CPasswordCipher& cipher)
{
    Estring type = " Type the password of the nick \"" + account.nick + "\" to log in; it is stored again.";
    if (account.passwordUnreadable)
        return "The stored password of the account \"" + account.name + "\" could not be read. " + cipher.KeyProblem()
               + type;
    if (account.password.Length() == 0)
        return "The account \"" + account.name + "\" has no password stored." + type;
    return Estring();
}
