// The partial downloads in the download directory, by signature.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "transfer/PartialDownloadSet.h"

#include <cstring>
#include <filesystem>
#include <system_error>

#include "foundation/StdDirectory.h"
#include "foundation/StdFile.h"
#include "library/FileAttributes.h"
#include "transfer/DownloadFile.h"

// Rebuild scans the download directory for unfinished .mp3 files, judged by the full size stored
// in their attributes, and Find matches a remote file against them. Two collections serve Find:
// the set keyed by raw digest bytes, and everyPartial, searched by name and size when the remote
// file has no digest. Find sees the directory as the last Rebuild found it.
int CPartialDownloadSet::CompareKeys(const void* key1, const void* key2) const
{
    return std::memcmp(key1, key2, sizeof(Digest));
}

const PartialDownload* CPartialDownloadSet::Find(const Digest& md5, const char* remoteName, int64_t size)
{
    if (everyPartial.empty())
        return nullptr;
    if (!IsEmptyDigest(md5)) {
        // The size too: a client that sends one made-up signature for every
        // file would otherwise continue another file's part.
        for (const auto& partial : everyPartial)
            if (partial->size == size && std::memcmp(partial->md5, md5, sizeof(Digest)) == 0)
                return partial.get();
        return nullptr;
    }
    const char* name = LastNamePart(remoteName ? remoteName : "");
    if (*name == '\0' || size <= 0)
        return nullptr;
    for (const auto& partial : everyPartial)
        if (partial->size == size && CompareNoCase(LastNamePart(partial->path.Text()), name) == 0)
            return partial.get();
    return nullptr;
}

int CPartialDownloadSet::Rebuild(const Estring& downloadDirectory)
{
    Clear();
    Estring directory = downloadDirectory;
    int n = directory.Length();
    if (n > 0 && directory[n - 1] != '\\' && directory[n - 1] != '/')
        directory += '\\';

    StdDirectory listing(downloadDirectory.Text());
    const int everyFile = AttrReadOnly | AttrHidden | AttrSystem | AttrArchive;
    for (int rc = listing.FindFirst("*", everyFile); rc == 0; rc = listing.FindNext()) {
        if (listing.entry.attributes & AttrDirectory)
            continue;
        Estring name(listing.entry.name);
        bool inProgress = IsPartialName(name);
        if (!inProgress && (name.Length() < 4 || CompareNoCase(name.Right(4), Estring(".mp3")) != 0))
            continue;
        Estring path = directory + name;
        // A download to the final name writes the in-progress file when
        // there is one: the older file beside it is not what it continues.
        std::error_code ec;
        if (!inProgress && std::filesystem::exists(ShownPath(PartialNameOf(path)).Text(), ec))
            continue;
        StdFile file;
        if (file.Open(path.Text(), 0, DenyNone) != 0)
            continue;
        // Decimal text, as every older file has it; a size too large for 64
        // bits is no size at all.
        int64_t fullSize = 0;
        if (!ToInt64(GetTextAttribute(file, FileSizeAttribute), &fullSize) || fullSize == 0)
            continue;
        uint64_t length = file.Size();
        if (fullSize < 0 || length >= static_cast<uint64_t>(fullSize))
            continue;
        auto* partial = new PartialDownload;
        partial->path = FinalNameOf(path);
        partial->file = path;
        partial->size = fullSize;
        ParseDigest(GetTextAttribute(file, Md5Attribute).Text(), partial->md5);
        partial->searchText = GetTextAttribute(file, SearchAttribute);
        everyPartial.push_back(std::make_unique<PartialDownload>(*partial));
        if (IsEmptyDigest(partial->md5) || Insert(partial) != 0)
            delete partial;
    }
    return Count();
}
