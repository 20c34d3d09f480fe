// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "app/settings/ProfileStore.h"
#include "foundation/Estring.h"

// The settings of staying connected and of chat: reconnecting, the
// notifications and the tray icon, the chat windows' times and logs, and
// the e-mail address the server knows. Kept in application "Quendrix"
// beside the other settings, under keys of their own.
struct CSocialSettings {
    bool autoReconnect = true;
    bool notifyPrivate = true;    // a private message while its window is not active
    bool notifyFriends = true;    // a friend comes online or goes offline
    bool notifyDownloads = true;  // a download completes or fails for good
    bool trayIcon = true;
    bool chatTimes = true;     // "hh:mm " before each chat line
    bool chatLogging = false;  // append each chat to a file in chatLogDirectory
    Estring chatLogDirectory;
    // A flood of lines or of new conversations stays bounded: each chat and
    // channel window keeps this many lines (older ones go; the log keeps
    // all), and private conversations opened by others beyond this many
    // open windows wait on the Chat page until the user opens them.
    int chatScrollback = 5000;
    int chatWindowLimit = 20;
    bool refuseIgnoredUploads = false;
    // Media files other than MP3 are shared too (10300). Off by default: a
    // share directory chosen when only MP3 files went out may hold pictures
    // and videos its owner never meant to offer.
    bool shareMedia = false;
    Estring email;               // empty: the session's built-in address
    Estring chatWindowPlace;     // "x y width height" of the last chat window closed
    Estring channelWindowPlace;  // likewise for channel windows
};

void LoadSocialSettings(CProfileStore& store, CSocialSettings& settings);
void SaveSocialSettings(CProfileStore& store, const CSocialSettings& settings);

// Per-account lists of nicks or channels, joined by single spaces, each in
// an application of its own keyed by the account name.
inline constexpr const char* ProfileAppIgnoreLists = "IgnoreList";
inline constexpr const char* ProfileAppJoinChannels = "JoinChannels";

Estring LoadAccountList(CProfileStore& store, const char* app, const Estring& account);
// An empty list removes the key.
void SaveAccountList(CProfileStore& store, const char* app, const Estring& account, const Estring& list);
// After an account rename or delete: the lists follow the account (an empty
// newName drops them).
void MoveAccountLists(CProfileStore& store, const Estring& oldName, const Estring& newName);
