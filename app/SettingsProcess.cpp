/*
 * Keeps settings in one instance shared by the whole process; a mutex guards the download
 * directory, so a reader gets a whole copy while another thread sets it.
 */
#include "app/SettingsProcess.h"

Estring CProcessSettings::DownloadDirectory() const
{
    MutexSemLock hold(downloadLock);
    return downloadDirectory;
}

void CProcessSettings::SetDownloadDirectory(const char* directory)
{
    Estring value(directory);
    int n = value.Length();
    // An empty value stays empty, as Reset relies on.
    if (n > 0 && value[n - 1] != '\\')
        value += '\\';
    MutexSemLock hold(downloadLock);
    downloadDirectory = value;
}

void CProcessSettings::Reset()
{
    SetDownloadDirectory("");
    SetMaxUploads(DefaultMaxUploads);
    SetListenPort(DefaultListenPort);
    SetFirewalled(false);
}

CProcessSettings& ProcessSettings()
{
    static CProcessSettings settings;
    return settings;
}
