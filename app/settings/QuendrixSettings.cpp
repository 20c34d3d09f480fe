// Loading and saving the program's settings.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/settings/QuendrixSettings.h"

#include <array>
#include <cstring>
#include <utility>

namespace {

// Carries settings between the profile store and two holders in memory, the window's
// CQuendrixSettings and the process-wide CProcessSettings. Loading comes in three calls, while
// SaveSettings writes everything in one pass. LoadSelectedAccount therefore has to run before a
// save, or the default of -1 replaces the stored position. Both directions share one table for the
// transfer limits, so their keys cannot drift apart.
constexpr const char* App = ProfileAppSettings;

// The profile keys of the transfer limits, beside the values they hold.
std::array<std::pair<const char*, std::atomic<int32_t>*>, 6> TransferLimitKeys(CProcessSettings& process)
{
    // The pointers lead into process, so the array must not outlive it. An entry added here is
    // both loaded and saved, and the array size in the return type has to grow with it.
    return {{{"MaxDownloads", &process.maxDownloads}, {"MaxDownloadsPerUser", &process.maxDownloadsPerUser},
        {"MaxUploadsPerUser", &process.maxUploadsPerUser}, {"RetryLimit", &process.retryLimit},
        {"UploadRateKBps", &process.uploadRateKBps}, {"DownloadRateKBps", &process.downloadRateKBps}}};
}

}  // namespace

Estring WithoutTrailingBackslash(const Estring& directory)
{
    int n = directory.Length();
    // The length test comes first so that an empty directory is never indexed at -1. A value
    // ending in two backslashes keeps one of them.
    if (n > 0 && directory[n - 1] == '\\')
        return directory.Chop(1);
    return directory;
}

void LoadSettings(CProfileStore& store, CQuendrixSettings& settings, CProcessSettings& process)
{
    Estring text;
    store.ReadString(App, "DownloadDirectory", text);
    settings.downloadDirectoryText = text;
    // The Configuration page appends the backslash as soon as it shows the
    // value; doing it here keeps readers from ever seeing the bare form.
    process.SetDownloadDirectory(text.Text());

    store.ReadString(App, "ShareDirectory", settings.shareDirectory);
    settings.recurseSubdirs = ReadProfileInt(store, App, "RecurseSubdirs", 0) != 0;

    int32_t n = process.MaxUploads();
    if (ReadProfileLong(store, App, "MaxUploads", n))
        process.SetMaxUploads(n);
    for (auto& [key, value] : TransferLimitKeys(process)) {
        n = value->load();
        if (ReadProfileLong(store, App, key, n) && n >= 0)
            *value = n;
    }
    n = ReadProfileInt(store, App, "RetryPauseSeconds", 30);
    process.retryPauseSeconds = n > 0 ? n : 30;
    ReadProfileByte(store, App, "LinkSpeed", settings.linkSpeed);
    n = process.ListenPort();
    if (ReadProfileLong(store, App, "ListenPort", n)) {
        // 0 (an empty field of older versions) or a hand-typed 99999 would
        // be told to the server as it stands while the listener took
        // another port.
        process.SetListenPort(n >= 1 && n <= 65535 ? n : CProcessSettings::DefaultListenPort);
    }

    process.SetFirewalled(ReadProfileInt(store, App, "Firewalled", 0) != 0);
    store.ReadString(App, "FriendList", settings.friendList);

    settings.bitRate = ReadProfileInt(store, App, "BitRate", BitRateAny);
    settings.bitRateCompare = ReadProfileInt(store, App, "BitRateCompare", 0);
    settings.speed = ReadProfileInt(store, App, "Speed", SpeedAny);
    settings.sortField = ReadProfileInt(store, App, "SortField", SortByFileName);
    n = ReadProfileInt(store, App, "SearchResults", DefaultSearchResults);
    settings.searchResults = n >= 1 && n <= MostSearchResults ? n : DefaultSearchResults;
    store.ReadString(App, "Wishlist", settings.wishlist);
    store.ReadString(App, "WishlistDownload", settings.wishlistDownload);
}

bool LoadWindowPos(CProfileStore& store, CQuendrixSettings& settings)
{
    uint8_t bytes[CWindowPos::StoredSize];
    // A record of any other length counts as absent. The flag then stays false and windowPos keeps
    // what it held; SaveSettings looks at the same flag before it writes the key.
    settings.hasWindowPos = store.ReadData(App, "WindowPos", bytes, sizeof bytes);
    if (settings.hasWindowPos)
        settings.windowPos = CWindowPos::Decode(bytes);
    return settings.hasWindowPos;
}

void LoadSelectedAccount(CProfileStore& store, CQuendrixSettings& settings)
{
    // The fallback is -1 because 0 is a real position, that of the first account.
    settings.selectedAccount = ReadProfileInt(store, App, "SelectedAccount", -1);
}

void SaveSettings(CProfileStore& store, const CQuendrixSettings& settings, CProcessSettings& process,
    const char* listenPortText)
{
    Estring download = process.DownloadDirectory();
    // A Linux path typed into the profile by hand goes back as it was
    // written while it still names the directory in use.
    const Estring& typed = settings.downloadDirectoryText;
    if (typed.Length() > 0 && typed[0] == '/'
        && std::strcmp(CProcessSettings::DownloadDirectoryForm(typed.Text()).Text(), download.Text()) == 0)
        store.WriteString(App, "DownloadDirectory", typed.Text());
    else
        store.WriteString(App, "DownloadDirectory", WithoutTrailingBackslash(download).Text());
    store.WriteString(App, "ShareDirectory", WithoutTrailingBackslash(settings.shareDirectory).Text());
    WriteProfileInt(store, App, "RecurseSubdirs", settings.recurseSubdirs ? 1 : 0);
    WriteProfileLong(store, App, "MaxUploads", process.MaxUploads());
    for (auto& [key, value] : TransferLimitKeys(process))
        WriteProfileLong(store, App, key, value->load());
    WriteProfileByte(store, App, "LinkSpeed", settings.linkSpeed);

    if (listenPortText)
        process.SetListenPort(ToInt(listenPortText));
    WriteProfileLong(store, App, "ListenPort", process.ListenPort());

    WriteProfileInt(store, App, "Firewalled", process.Firewalled() ? 1 : 0);

    if (settings.hasWindowPos) {
        uint8_t bytes[CWindowPos::StoredSize];
        WindowPosToSave(settings.windowPos, settings.windowRestore).Encode(bytes);
        store.WriteData(App, "WindowPos", bytes, sizeof bytes);
    }

    store.WriteString(App, "FriendList", settings.friendList.Text());
    WriteProfileInt(store, App, "BitRate", settings.bitRate);
    WriteProfileInt(store, App, "BitRateCompare", settings.bitRateCompare);
    WriteProfileInt(store, App, "Speed", settings.speed);
    WriteProfileInt(store, App, "SortField", settings.sortField);
    WriteProfileInt(store, App, "SearchResults", settings.searchResults);
    store.WriteString(App, "Wishlist", settings.wishlist.Text());
    store.WriteString(App, "WishlistDownload", settings.wishlistDownload.Text());
    WriteProfileInt(store, App, "SelectedAccount", settings.selectedAccount);
}
