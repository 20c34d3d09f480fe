// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <cstdint>

#include "app/settings/ProcessSettings.h"
#include "app/settings/ProfileStore.h"
#include "app/settings/WindowPos.h"
#include "foundation/Estring.h"

// Application names inside the profile.
inline constexpr const char* ProfileAppSettings = "Quendrix";
inline constexpr const char* ProfileAppAccounts = "Accounts";

// Search page list indexes.
inline constexpr int32_t BitRateAny = 8;
inline constexpr int32_t SpeedAny = 11;
inline constexpr int32_t SortByFileName = 1;
// The results a search asks for unless the user sets another number.
inline constexpr int32_t DefaultSearchResults = 100;
inline constexpr int32_t MostSearchResults = 10000;

// The settings of application "Quendrix" that the main window and its pages
// hold; the process-wide ones live in CProcessSettings.
struct CQuendrixSettings {
    Estring shareDirectory;         // ";"-separated, as typed
    Estring downloadDirectoryText;  // load: the download directory as it stood in the profile
    bool recurseSubdirs = false;
    int8_t linkSpeed = 0;          // the session's code: put it in before load, take it out after
    Estring friendList;            // nicks joined by single spaces
    int32_t bitRate = BitRateAny;  // quality list index, -1 for none
    int32_t bitRateCompare = 0;    // 0 equal, 1 min, 2 max
    int32_t speed = SpeedAny;      // 0-10 link-speed code, 11 any
    int32_t sortField = SortByFileName;
    bool hasWindowPos = false;     // load: a 36-byte value was present
    CWindowPos windowPos;          // load: as stored; save: the frame's current record
    CWindowRestore windowRestore;  // save: the frame's restore rectangle
    int32_t selectedAccount = -1;  // position in the account list, -1 for none
    // The MAX_RESULTS of a search, 1 to MostSearchResults.
    int32_t searchResults = DefaultSearchResults;
    Estring wishlist;          // searches repeated on their own, joined by tabs
    Estring wishlistDownload;  // those of them whose new finds are downloaded
};

// Load steps up to the friend list: download and share directory, recurse,
// max uploads, link speed, listen port, firewalled, friend list, the Search
// page's four values. A missing binary key leaves its value as it was.
void LoadSettings(CProfileStore& store, CQuendrixSettings& settings, CProcessSettings& process);

// Read later in the load, once the window and pages exist.
bool LoadWindowPos(CProfileStore& store, CQuendrixSettings& settings);
void LoadSelectedAccount(CProfileStore& store, CQuendrixSettings& settings);

// Writes every key in the save order. When listenPortText is given (the
// Configuration page's field), the process-wide port is first set from it
// with ToInt. Write failures are not reported.
void SaveSettings(CProfileStore& store, const CQuendrixSettings& settings, CProcessSettings& process,
    const char* listenPortText = nullptr);

// The stored form of a directory value: one trailing backslash removed.
Estring WithoutTrailingBackslash(const Estring& directory);
