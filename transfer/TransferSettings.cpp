// The transfer settings that the transfer threads read.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "transfer/TransferSettings.h"

Estring CTransferSettings::DownloadDirectory() const
{
    MutexSemLock hold(lock);
    return downloadDirectory;
}

void CTransferSettings::SetDownloadDirectory(const char* directory)
{
    Estring text(directory);
    int n = text.Length();
    if (n > 0 && text[n - 1] != '\\')
        text += '\\';
    MutexSemLock hold(lock);
    downloadDirectory = text;
}
