// Settings changed while logged in, told to the server at once.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/session/LiveSettings.h"

#include "app/session/SessionView.h"
#include "app/settings/ProcessSettings.h"
#include "app/settings/SocialSettings.h"
#include "protocol/NapsterServer.h"
#include "protocol/RemoteFile.h"
#include "transfer/TransferManager.h"

int CLiveSettings::AnnouncedPort()
{
    CProcessSettings& process = ProcessSettings();
    if (process.Firewalled())
        return 0;
    int port = process.ListenPort();
    return port == 0 ? CProcessSettings::DefaultListenPort : port;
}

void CLiveSettings::ChangeLinkSpeed(int8_t code)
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

void CLiveSettings::ChangeDataPort()
{
    int port = AnnouncedPort();
    if (view.UploadServerMade() && port != transfers.ListenPort()) {
        if (!transfers.MoveUploadListener(port)) {
            Estring text = "Unable to listen on port " + Estring::FromInt(port) + ": uploads still come in on port "
                           + Estring::FromInt(transfers.ListenPort()) + ".";
            view.ShowBox(text, "Error changing listen port", CSessionBox::Warning);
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

void CLiveSettings::ChangeEmail(const Estring& address)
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

void CLiveSettings::PasswordChanged(const Estring& account, const Estring& password, const Estring& sessionAccount)
{
    // Only the account of this session: the others change at their next login.
    if (!server.IsLoggedIn() || CompareNoCase(account, sessionAccount) != 0)
        return;
    if (server.ChangePassword(password))
        server.ServerLog().Add("Password changed on the server");
    else
        server.ServerLog().Add(server.ErrorText());
}

void CLiveSettings::NoteAnnouncedPort() { announcedPort = AnnouncedPort(); }
