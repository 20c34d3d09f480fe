// The Configuration page's switches for reconnecting, notifications and chat.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/pages/ConfigurationPage.h"

#include "app/host/SessionHost.h"
#include "app/host/SettingsHost.h"
#include "app/resources/ResourceIds.h"
#include "app/session/SessionController.h"
#include "app/settings/SocialSettings.h"
#include "toolkit/PMWin.h"

// The Configuration page's switches for staying connected, notifications
// and chat, and the e-mail address the server knows.

namespace {

// Ties each check box to one CSocialSettings flag through a table of control ids and member
// pointers, so that loading and storing walk the same rows. InitSocial fills the controls from the
// settings held by the social host, and SocialChanged carries notifications back, returning
// whether the id was one of its own. Flags and the log directory are written to the settings at
// once; the e-mail address goes through ChangeEmail instead.
struct CSwitch {
    ULONG id;
    bool CSocialSettings::*flag;
};

constexpr CSwitch Switches[] = {
    {IdAutoReconnect, &CSocialSettings::autoReconnect},
    {IdNotifyPrivate, &CSocialSettings::notifyPrivate},
    {IdNotifyFriends, &CSocialSettings::notifyFriends},
    {IdNotifyDownloads, &CSocialSettings::notifyDownloads},
    {IdTrayIcon, &CSocialSettings::trayIcon},
    {IdChatTimes, &CSocialSettings::chatTimes},
    {IdRefuseIgnored, &CSocialSettings::refuseIgnoredUploads},
    {IdChatLogging, &CSocialSettings::chatLogging},
    {IdShareMedia, &CSocialSettings::shareMedia},
};

}  // namespace

void CConfigurationPage::InitSocial()
{
    chatLogDirectory.Bind(this, IdChatLogDirectory);
    email.Bind(this, IdEmail);
    CSocialSettings& social = settingsHost.SocialSettings();
    for (const CSwitch& s : Switches)
        PMCtrl(this, s.id).SetChecked(social.*s.flag);
    chatLogDirectory.SetText(social.chatLogDirectory);
    email.SetText(social.email);
}

bool CConfigurationPage::SocialChanged(USHORT id, USHORT code)
{
    CSocialSettings& social = settingsHost.SocialSettings();
    for (const CSwitch& s : Switches) {
        if (s.id != id)
            continue;
        bool on = PMCtrl(this, s.id).IsChecked();
        if (social.*s.flag != on) {
            social.*s.flag = on;
            settingsHost.SocialSettingsChanged();
        }
        return true;
    }
    switch (id) {
    case IdChatLogDirectory:
        if (code == EN_CHANGE)
            social.chatLogDirectory = chatLogDirectory.GetText().Trim();
        return true;
    case IdEmail:
        // Told to the server once typed, not at every letter.
        if (code == EN_KILLFOCUS)
            sessionHost.Session().Live().ChangeEmail(email.GetText());
        return true;
    default: return false;
    }
}

void CConfigurationPage::ListenPortDone() { sessionHost.Session().Live().ChangeDataPort(); }
