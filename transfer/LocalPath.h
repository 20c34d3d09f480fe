// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "foundation/Estring.h"

class CRemoteFile;

// The name a peer gave a file, reduced to the part after its last backslash
// or slash: a "/" separates too on Linux, so "x/../../.profile" must not
// climb out of the download directory; every control byte in it becomes
// "_". False, with the reason in
// errorText, for a result that names no file (empty, "." or "..").
bool DownloadBaseName(const Estring& fileName, Estring& baseName, Estring& errorText);

// Where a download is saved: the record's localName when set (a partial
// file this client found itself), else the download directory followed by
// the base name. False, with the reason in errorText, when the name is refused.
bool LocalPath(const CRemoteFile& record, const Estring& downloadDirectory, Estring& path, Estring& errorText);
// The same for display; empty when the name is refused.
Estring LocalPath(const CRemoteFile& record, const Estring& downloadDirectory);
