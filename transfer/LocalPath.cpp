// The local name of a downloaded file, from the name a peer gave.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "transfer/LocalPath.h"

#include "protocol/RemoteFile.h"

bool DownloadBaseName(const Estring& fileName, Estring& baseName, Estring& errorText)
{
    int slash = fileName.FindLast('/');
    int backslash = fileName.FindLast('\\');
    int last = slash > backslash ? slash : backslash;
    baseName = fileName.Mid(last + 1);
    // A CR, LF or other control byte from a peer has no business in a
    // local file name (it breaks listings, logs and scripts).
    for (char* p = baseName.Text(); *p; ++p)
        if (static_cast<unsigned char>(*p) < 0x20 || *p == 0x7F)
            *p = '_';
    if (baseName.Length() == 0 || baseName == "." || baseName == "..") {
        errorText = Estring("Invalid file name for a download: \"") + fileName + "\"";
        return false;
    }
    return true;
}

bool LocalPath(const CRemoteFile& record, const Estring& downloadDirectory, Estring& path, Estring& errorText)
{
    if (record.localName.Length() > 0) {
        path = record.localName;
        return true;
    }
    Estring base;
    if (!DownloadBaseName(record.fileName, base, errorText))
        return false;
    path = downloadDirectory;
    int n = path.Length();
    if (n > 0 && path[n - 1] != '\\' && path[n - 1] != '/')
        path += '\\';
    path += base;
    return true;
}

Estring LocalPath(const CRemoteFile& record, const Estring& downloadDirectory)
{
    Estring path;
    Estring ignored;
    if (!LocalPath(record, downloadDirectory, path, ignored))
        return Estring();
    return path;
}
