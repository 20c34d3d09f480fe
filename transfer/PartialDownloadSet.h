// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/Estring.h"
#include "foundation/SortedCollection.h"
#include "library/Digest.h"

// An unfinished download found in the download directory.
struct PartialDownload {
    Estring path;  // the final name: a download to it goes on with the file
    Estring file;  // where the bytes are: the in-progress file, or an older one under the final name
    Digest md5 = {};
    int64_t size = 0;  // the size the file will have when complete
    Estring searchText;
};

// The unfinished downloads of the download directory, keyed by signature
// (bytes compared unsigned); the first file with a signature wins. Used by
// one search or download start at a time.
class CPartialDownloadSet : public TSortedCollection<PartialDownload> {
public:
    ~CPartialDownloadSet() override { Clear(); }

    // Replaces the contents with the files directly in the directory that
    // are in progress (*.part) or, from older versions, *.mp3 files under
    // their final name, whose recorded full size is larger than their
    // length and whose recorded signature is not empty. Returns the number
    // found.
    int Rebuild(const Estring& downloadDirectory);
    PartialDownload* Lookup(const Digest& md5) { return TSortedCollection::Lookup(md5); }
    // The partial download a result continues: by its signature and full
    // size, or, when the server gave no signature (servers without resume
    // support send zeros), by the file's name and full size. The name is
    // the remote file name; only its last part counts, letter case ignored.
    const PartialDownload* Find(const Digest& md5, const char* remoteName, int64_t size);
    const PartialDownload* Find(const Digest& md5, const Estring& remoteName, int64_t size)
    {
        return Find(md5, remoteName.Text(), size);
    }

    void Clear()
    {
        TSortedCollection::Clear();
        everyPartial.clear();
    }

protected:
    const void* ItemKey(PartialDownload* item) const override { return item->md5; }
    int CompareKeys(const void* key1, const void* key2) const override;

private:
    // Every partial download, with or without a recorded signature.
    std::vector<std::unique_ptr<PartialDownload>> everyPartial;
};
