// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/Estring.h"
#include "protocol/RemoteFile.h"

// A sharer's files as folders: the remote names carry backslash paths
// ("C:\mp3\Band\Song.mp3"). Folders are named without a trailing
// backslash, "" is the top above the drives; letters compare without case.
struct ResultFolder {
    Estring name;   // the last part
    int files = 0;  // under it, at any depth
    int64_t bytes = 0;
};

struct FolderListing {
    std::vector<ResultFolder> folders;  // in the order first met
    std::vector<int> files;             // positions in the list of the files directly in it
};

FolderListing ListFolder(const RemoteFileList& list, const Estring& folder);
// Positions of every file in the folder and below it.
std::vector<int> FilesUnder(const RemoteFileList& list, const Estring& folder);
Estring ParentFolder(const Estring& folder);
Estring ChildFolder(const Estring& folder, const Estring& name);
