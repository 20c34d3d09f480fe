// The ignore list and the per-account lists of the main window.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/mainwindow/QuendrixMainDlg.h"
#include "protocol/NapsterMessage.h"
#include "toolkit/PMTimer.h"
#include "toolkit/PMWin.h"

// The ignore list, pings of users and the channels joined at login.

Estring CQuendrixMainDlg::ListAccount() const
{
    return reconnect.Account().Length() > 0 ? reconnect.Account() : loginPage.AccountText();
}

void CQuendrixMainDlg::LoadAccountLists()
{
    listsAccount = ListAccount();
    ignored.SetText(LoadAccountList(*profile, ProfileAppIgnoreLists, listsAccount));
    chatPage.ShowIgnored(ignored);
    RefuseIgnoredUploads();
}

void CQuendrixMainDlg::RefuseIgnoredUploads()
{
    // The upload server runs on its own threads: it gets a copy.
    transferManager.SetRefusedNicks(social.refuseIgnoredUploads ? ignored.Entries() : std::vector<Estring>());
}

void CQuendrixMainDlg::SaveIgnored()
{
    SaveAccountList(*profile, ProfileAppIgnoreLists, listsAccount, ignored.Text());
    chatPage.ShowIgnored(ignored);
    RefuseIgnoredUploads();
}

bool CQuendrixMainDlg::IgnoreNick(const Estring& nick)
{
    if (CompareNoCase(listsAccount, ListAccount()) != 0)
        LoadAccountLists();
    if (!ignored.Add(nick))
        return false;
    SaveIgnored();
    if (server.IsLoggedIn())
        server.IgnoreUser(nick);
    return true;
}

bool CQuendrixMainDlg::UnignoreNick(const Estring& nick)
{
    if (CompareNoCase(listsAccount, ListAccount()) != 0)
        LoadAccountLists();
    if (!ignored.Remove(nick))
        return false;
    SaveIgnored();
    if (server.IsLoggedIn())
        server.UnignoreUser(nick);
    return true;
}

bool CQuendrixMainDlg::IsIgnored(const Estring& nick) const { return ignored.Contains(nick); }

void CQuendrixMainDlg::AccountRenamed(const Estring& oldName, const Estring& newName)
{
    MoveAccountLists(*profile, oldName, newName);
    if (CompareNoCase(listsAccount, oldName) == 0)
        listsAccount = newName;
    if (CompareNoCase(reconnect.Account(), oldName) == 0 && newName.Length() > 0)
        reconnect.Renamed(newName);
}

void CQuendrixMainDlg::JoinListedChannels()
{
    Estring rest = LoadAccountList(*profile, ProfileAppJoinChannels, reconnect.Account());
    while (rest.Length() > 0) {
        Estring channel = NextField(rest);
        if (channel.Length() > 0 && !channelWindows.Find(channel))
            chatPage.OpenChannel(channel);
    }
}

void CQuendrixMainDlg::AfterLoginLists()
{
    if (CompareNoCase(listsAccount, reconnect.Account()) != 0)
        LoadAccountLists();
    JoinListedChannels();
}

void CQuendrixMainDlg::RequestServerIgnoreList()
{
    // What the server lacks of ours is sent when its answer ends (320), and
    // its entries join ours. Asked once the shares are out, so as not to
    // hold up the announcements.
    serverIgnored.Clear();
    server.RequestIgnoreList();
}

void CQuendrixMainDlg::NoteForUser(const Estring& nick, const Estring& text)
{
    if (PMChatWindow* window = chatWindows.Find(nick))
        window->AddNote(text);
    else
        server.ServerLog().Add(text);
}

bool CQuendrixMainDlg::PingNick(const Estring& nick)
{
    if (!server.PingUser(nick)) {
        NoteForUser(nick, server.ErrorText());
        return false;
    }
    WinStartTimer(0, hwnd, TimerPings, 1000);
    return true;
}

void CQuendrixMainDlg::PingTick()
{
    for (const Estring& nick : server.ExpirePings(pingSeconds))
        NoteForUser(nick, "No ping reply from " + nick + " within " + Estring::FromInt(pingSeconds) + " s");
    if (!server.PingsWaiting())
        WinStopTimer(0, hwnd, TimerPings);
}

bool CQuendrixMainDlg::HandleSocialMessage(const CNapsterMessage& message)
{
    Estring rest = message.Payload();
    switch (message.Type()) {
    case MsgPong: {  // the session's notice of a user's answer
        Estring nick = NextField(rest);
        NoteForUser(nick, "Ping reply from " + nick + ": " + rest.Trim() + " ms");
        return true;
    }
    case MsgIgnoreEntry: {
        Estring nick = NextField(rest);
        serverIgnored.Add(nick);
        if (ignored.Add(nick))
            SaveIgnored();
        return true;
    }
    case MsgIgnoreList:
        // The end of the server's list: ours that it lacks go to it.
        for (const Estring& nick : ignored.Entries())
            if (!serverIgnored.Contains(nick))
                server.IgnoreUser(nick);
        return true;
    case MsgIgnoreUser:
    case MsgUnignoreUser:
    case MsgClearIgnore:
    case MsgNotIgnored:
    case MsgAlreadyIgnored: return true;  // the server's acknowledgements: our list says it already
    default: return false;
    }
}

// Private messages, public messages and emotes of ignored nicks are not
// shown; other traffic of theirs (joins, leaves) is.
bool CQuendrixMainDlg::FromIgnored(const CNapsterMessage& message) const
{
    if (ignored.Count() == 0)
        return false;
    Estring rest = message.Payload();
    switch (message.Type()) {
    case MsgPrivMessage: return IsIgnored(NextField(rest));
    case MsgPublicMessage:
    case MsgPublicEmote:
        NextField(rest);  // the channel
        return IsIgnored(NextField(rest));
    default: return false;
    }
}
