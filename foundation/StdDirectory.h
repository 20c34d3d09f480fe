// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/Estring.h"

// Attribute bits of a directory entry.
enum DirAttributes {
    AttrReadOnly = 0x01,  // the owner may not write
    AttrHidden = 0x02,    // the name starts with '.'
    AttrSystem = 0x04,
    AttrDirectory = 0x10,
    AttrArchive = 0x20,  // Linux keeps no such bit: never set
};

struct DirEntry {
    uint64_t size = 0;  // 0 for a directory
    uint16_t attributes = 0;
    uint16_t writeTime = 0;  // hours << 11 | minutes << 5 | seconds / 2, local time
    uint16_t writeDate = 0;  // (year - 1980) << 9 | month << 5 | day
    char name[260] = {};     // without the directory
};

// Lists a directory in batches. FindFirst/FindNext return 0 with the entry
// in `entry`, 18 when there are no (more) matching entries, 3 when the
// directory is missing. Patterns use '*' and '?' and ignore case ("*.mp3"
// matches "A.MP3"). Entries that are neither files nor directories (pipes,
// sockets, devices) are never listed: opening one could block.
class StdDirectory {
public:
    static constexpr int DefaultBatchRequest = 100;

    explicit StdDirectory(const char* directoryName);
    virtual ~StdDirectory();
    StdDirectory(const StdDirectory&) = delete;
    StdDirectory& operator=(const StdDirectory&) = delete;

    // Mask: plain files always match; 0x01, 0x02, 0x04, 0x20 admit files
    // carrying those bits, 0x10 admits directories.
    int FindFirst(const char* pattern, int attributeMask);
    int FindNext();

    DirEntry entry;
    Estring directory;
    Estring fileSystem;  // "EXT4", "NFS", ...; empty when unknown
    bool legacyFind = false;
    int batchRequest = DefaultBatchRequest;
    int lastResult = 0;

private:
    int FetchBatch();  // 0 with at least one entry, 18, or an error
    void CloseSearch();

    void* search = nullptr;   // DIR*
    Estring searchDirectory;  // POSIX form
    Estring pattern;
    int attributes = 0;
    std::vector<DirEntry> batch;
    int index = 0;
};
