// The settings that many threads read.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/settings/ProcessSettings.h"

#include "foundation/Paths.h"

Estring CProcessSettings::DownloadDirectory() const
{
    MutexSemLock hold(downloadLock);
    return downloadDirectory;
}

Estring CProcessSettings::DownloadDirectoryForm(const char* directory)
{
    // A POSIX path typed by the user takes the program's drive form, so the
    // names built from it have one kind of separator.
    Estring value = directory && directory[0] == '/' ? PosixToDrivePath(directory) : Estring(directory);
    int n = value.Length();
    if (n > 0 && value[n - 1] != '\\')
        value += '\\';
    return value;
}

void CProcessSettings::SetDownloadDirectory(const char* directory)
{
    Estring value = DownloadDirectoryForm(directory);
    MutexSemLock hold(downloadLock);
    downloadDirectory = value;
}

Estring CProcessSettings::ServerOverride() const
{
    MutexSemLock hold(downloadLock);
    return serverOverride;
}

void CProcessSettings::SetServerOverride(const char* server)
{
    MutexSemLock hold(downloadLock);
    serverOverride = server ? server : "";
}

// The command line's server is not a setting: it stays for the whole run.
void CProcessSettings::Reset()
{
    SetDownloadDirectory("");
    SetMaxUploads(DefaultMaxUploads);
    SetListenPort(DefaultListenPort);
    SetFirewalled(false);
    maxDownloads = 10;
    maxDownloadsPerUser = 3;
    maxUploadsPerUser = 0;
    retryLimit = 20;
    uploadRateKBps = 0;
    downloadRateKBps = 0;
    retryPauseSeconds = 30;
}

CProcessSettings& ProcessSettings()
{
    static CProcessSettings settings;
    return settings;
}
