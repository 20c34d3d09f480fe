#pragma once

#include <cstdint>

#include "foundation/Estring.h"

class CRemoteFile;

// The six values the Transfers page shows for one transfer.
struct CTransferRow {
    Estring fileName;
    Estring nick;
    Estring status;
    Estring transfered;  // "50/100k"
    uint32_t cps = 0;
    Estring eta;         // " 0:00:10"

    // Any text differs (ignoring case) or the rate does.
    bool DiffersFrom(const CTransferRow& other) const;
};

// Remaining seconds as "%2d:%02d:%02d"; a negative count shows as 0.
Estring EtaText(int32_t seconds);
// bytesDone / 1024, "/", size / 1024, "k".
Estring ProgressText(int64_t bytesDone, int64_t size);
// The local path without the download directory in front; a path outside
// that directory (the directory changed since) is shown whole.
Estring TransferDisplayName(const Estring& localPath, const Estring& downloadDirectory);

// The row of a record at time `now`. A record whose size is not known yet
// (0 or less) shows its name, nick and state but no figures.
CTransferRow ComputeTransferRow(const CRemoteFile& record, const Estring& localPath,
    const Estring& downloadDirectory, int32_t now);
