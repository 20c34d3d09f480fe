// The chat, notification and per-account list settings.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/settings/SocialSettings.h"

#include "app/settings/QuendrixSettings.h"

namespace {

// Loads and saves the chat and notification settings, and keeps lists for each account in separate
// applications keyed by account name. Settings are loaded over the values already in the struct,
// so an absent key leaves the caller's default standing. The lists are trimmed both when read and
// when written, and an empty one is represented by having no key. MoveAccountLists relies on that
// load and save pair to carry the lists to a new name.
constexpr const char* App = ProfileAppSettings;

bool ReadFlag(CProfileStore& store, const char* key, bool fallback)
{
    // The fallback applies only to an absent key. A stored 2 counts as on, while a stored "yes"
    // reads as 0 and so is off even where the fallback is true.
    return ReadProfileInt(store, App, key, fallback ? 1 : 0) != 0;
}

void WriteFlag(CProfileStore& store, const char* key, bool on) { WriteProfileInt(store, App, key, on ? 1 : 0); }

}  // namespace

void LoadSocialSettings(CProfileStore& store, CSocialSettings& s)
{
    s.autoReconnect = ReadFlag(store, "AutoReconnect", s.autoReconnect);
    s.notifyPrivate = ReadFlag(store, "NotifyPrivateMessages", s.notifyPrivate);
    s.notifyFriends = ReadFlag(store, "NotifyFriends", s.notifyFriends);
    s.notifyDownloads = ReadFlag(store, "NotifyDownloads", s.notifyDownloads);
    s.trayIcon = ReadFlag(store, "TrayIcon", s.trayIcon);
    s.chatTimes = ReadFlag(store, "ChatTimes", s.chatTimes);
    s.chatLogging = ReadFlag(store, "ChatLogging", s.chatLogging);
    s.refuseIgnoredUploads = ReadFlag(store, "RefuseIgnoredUploads", s.refuseIgnoredUploads);
    s.shareMedia = ReadFlag(store, "ShareOtherMedia", s.shareMedia);
    // Out of range (a hand-edited profile): the default, never no bound.
    int lines = ReadProfileInt(store, App, "ChatScrollback", s.chatScrollback);
    if (lines >= 100 && lines <= 1000000)
        s.chatScrollback = lines;
    int windows = ReadProfileInt(store, App, "ChatWindowLimit", s.chatWindowLimit);
    if (windows >= 1 && windows <= 1000)
        s.chatWindowLimit = windows;
    Estring text;
    if (store.ReadString(App, "ChatLogDirectory", text))
        s.chatLogDirectory = text;
    if (store.ReadString(App, "Email", text))
        s.email = text;
    if (store.ReadString(App, "ChatWindowPlace", text))
        s.chatWindowPlace = text;
    if (store.ReadString(App, "ChannelWindowPlace", text))
        s.channelWindowPlace = text;
}

void SaveSocialSettings(CProfileStore& store, const CSocialSettings& s)
{
    WriteFlag(store, "AutoReconnect", s.autoReconnect);
    WriteFlag(store, "NotifyPrivateMessages", s.notifyPrivate);
    WriteFlag(store, "NotifyFriends", s.notifyFriends);
    WriteFlag(store, "NotifyDownloads", s.notifyDownloads);
    WriteFlag(store, "TrayIcon", s.trayIcon);
    WriteFlag(store, "ChatTimes", s.chatTimes);
    WriteFlag(store, "ChatLogging", s.chatLogging);
    WriteFlag(store, "RefuseIgnoredUploads", s.refuseIgnoredUploads);
    WriteFlag(store, "ShareOtherMedia", s.shareMedia);
    WriteProfileInt(store, App, "ChatScrollback", s.chatScrollback);
    WriteProfileInt(store, App, "ChatWindowLimit", s.chatWindowLimit);
    store.WriteString(App, "ChatLogDirectory", s.chatLogDirectory.Text());
    store.WriteString(App, "Email", s.email.Text());
    if (s.chatWindowPlace.Length() > 0)
        store.WriteString(App, "ChatWindowPlace", s.chatWindowPlace.Text());
    if (s.channelWindowPlace.Length() > 0)
        store.WriteString(App, "ChannelWindowPlace", s.channelWindowPlace.Text());
}

Estring LoadAccountList(CProfileStore& store, const char* app, const Estring& account)
{
    Estring list;
    if (account.Length() > 0)
        store.ReadString(app, account.Text(), list);
    return list.Trim();
}

void SaveAccountList(CProfileStore& store, const char* app, const Estring& account, const Estring& list)
{
    if (account.Length() == 0)
        return;
    Estring trimmed = list.Trim();
    // A list of blanks alone trims to nothing and also removes the key, so the previous list does
    // not linger.
    if (trimmed.Length() == 0)
        store.DeleteKey(app, account.Text());
    else
        store.WriteString(app, account.Text(), trimmed.Text());
}

void MoveAccountLists(CProfileStore& store, const Estring& oldName, const Estring& newName)
{
    // For an unchanged name the loop would only delete a key and write it back.
    if (oldName.Length() == 0 || oldName == newName)
        return;
    for (const char* app : {ProfileAppIgnoreLists, ProfileAppJoinChannels}) {
        // The list is read before its old key goes, as this copy is then the only one. Whatever
        // newName had is replaced: moving "ann" to "bob" when ann has no list also deletes bob's.
        Estring list = LoadAccountList(store, app, oldName);
        store.DeleteKey(app, oldName.Text());
        if (newName.Length() > 0)
            SaveAccountList(store, app, newName, list);
    }
}
