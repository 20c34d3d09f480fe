// Settings changed while logged in, told to the server at once.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/mainwindow/QuendrixMainDlg.h"
#include "app/settings/ProcessSettings.h"
#include "protocol/RemoteFile.h"
#include "toolkit/PMMessageBox.h"
#include "toolkit/PMWin.h"

// Settings changed while logged in reach the server at once (and the
// Login page's log says so); while logged out they wait for the next login.

namespace {

// The port the server is told: 0 when firewalled, else the listen port
// (6699 when it reads as 0, as the listener takes it).
int AnnouncedPort()
{
    CProcessSettings& process = ProcessSettings();
    if (process.Firewalled())
        return 0;
    int port = process.ListenPort();
    return port == 0 ? CProcessSettings::DefaultListenPort : port;
}

}  // namespace

void CQuendrixMainDlg::ChangeLinkSpeed(int8_t code)
{
    if (!server.IsLoggedIn()) {
        server.SetLinkSpeed(code);
        return;
    }
    if (server.ChangeLinkSpeed(code))
        server.ServerLog().Add(Estring("Link speed changed to ") + LinkSpeedText(code) + " on the server");
    else
        server.ServerLog().Add(server.ErrorText());
}

void CQuendrixMainDlg::ChangeDataPort()
{
    int port = AnnouncedPort();
    if (loginPage.UploadServerMade() && port != transferManager.ListenPort()) {
        if (!transferManager.MoveUploadListener(port)) {
            Estring text = "Unable to listen on port " + Estring::FromInt(port) + ": uploads still come in on port "
                           + Estring::FromInt(transferManager.ListenPort()) + ".";
            WinMessageBox(HWND_DESKTOP, hwnd, text.Text(), "Error changing listen port", 0, MB_OK | MB_WARNING);
            return;
        }
    }
    if (!server.IsLoggedIn() || port == announcedPort)
        return;
    if (server.ChangeDataPort(port)) {
        announcedPort = port;
        server.ServerLog().Add(port == 0 ? Estring("The server now knows you as firewalled")
                                         : "Data port changed to " + Estring::FromInt(port) + " on the server");
    } else {
        server.ServerLog().Add(server.ErrorText());
    }
}

void CQuendrixMainDlg::ChangeEmail(const Estring& address)
{
    Estring trimmed = address.Trim();
    if (trimmed == social.email)
        return;
    social.email = trimmed;
    if (trimmed.Length() > 0)
        server.Settings().email = trimmed;
    if (!server.IsLoggedIn() || trimmed.Length() == 0)
        return;
    if (server.ChangeEmail(trimmed))
        server.ServerLog().Add("E-mail address changed to " + trimmed + " on the server");
    else
        server.ServerLog().Add(server.ErrorText());
}

void CQuendrixMainDlg::PasswordChanged(const Estring& account, const Estring& password)
{
    // Only the account of this session: the others change at their next login.
    if (!server.IsLoggedIn() || CompareNoCase(account, reconnect.Account()) != 0)
        return;
    if (server.ChangePassword(password))
        server.ServerLog().Add("Password changed on the server");
    else
        server.ServerLog().Add(server.ErrorText());
}

void CQuendrixMainDlg::NoteAnnouncedPort() { announcedPort = AnnouncedPort(); }
