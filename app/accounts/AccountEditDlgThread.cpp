// The Account Edit dialog's worker: registering the nick on the server.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/accounts/AccountEditDlg.h"

#include "protocol/NapsterServer.h"
#include "toolkit/PMMessageBox.h"
#include "toolkit/PMWin.h"

// Registers the nick with a session of its own, so the main session and its
// login stay untouched; the dialog stays open until this ends.
void CAccountEditDlg::RegistrationThread()
{
    progress.SetText("Registering nick, please wait");

    bool registered = false;
    {
        CNapsterServer session(sessionSettings);
        Estring server = account->server;
        if (!session.Connect(server)) {
            WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, session.ErrorText().Text(), "Error connecting to server", 0,
                MB_OK | MB_ERROR);
        } else if (!session.Register(account->nick, account->password)) {
            WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, session.ErrorText().Text(), "Error creating account", 0,
                MB_OK | MB_ERROR);
        } else {
            registered = true;
        }
    }

    okButton.Enable(true);
    cancelButton.Enable(true);
    createOnServer.SetChecked(false);
    progress.SetText("");
    // Once registering is false the dialog may go at any moment: touch only
    // its handle after that, which is harmless when stale.
    HWND dialog = hwnd;
    registering = false;
    if (registered)
        WinPostMsg(dialog, WM_COMMAND, MPFROMSHORT(DID_OK), MPFROM2SHORT(CMDSRC_OTHER, FALSE));
}
