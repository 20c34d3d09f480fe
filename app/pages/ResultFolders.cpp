// A browse's files as the sharer's folder tree.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/pages/ResultFolders.h"

#include <cctype>
#include <string>
#include <unordered_map>

namespace {

std::string Lower(const char* text, size_t n)
{
    std::string out(text, n);
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// The part of the name below the folder, or null when it is not below it.
const char* Below(const char* name, const Estring& folder)
{
    int n = folder.Length();
    if (n == 0)
        return name;
    for (int i = 0; i < n; ++i)
        if (name[i] == '\0'
            || std::tolower(static_cast<unsigned char>(name[i])) != std::tolower(static_cast<unsigned char>(folder[i])))
            return nullptr;
    return name[n] == '\\' ? name + n + 1 : nullptr;
}

}  // namespace

FolderListing ListFolder(const RemoteFileList& list, const Estring& folder)
{
    FolderListing listing;
    std::unordered_map<std::string, size_t> seen;
    for (int i = 0; i < list.Count(); ++i) {
        const CRemoteFile& file = *list.ItemAt(i);
        const char* rest = Below(file.fileName.Text(), folder);
        if (!rest || *rest == '\0')
            continue;
        const char* slash = rest;
        while (*slash != '\0' && *slash != '\\')
            ++slash;
        if (*slash == '\0') {
            listing.files.push_back(i);
            continue;
        }
        size_t n = static_cast<size_t>(slash - rest);
        auto [at, fresh] = seen.emplace(Lower(rest, n), listing.folders.size());
        if (fresh) {
            listing.folders.emplace_back();
            listing.folders.back().name = Estring(std::string(rest, n).c_str());
        }
        ResultFolder& f = listing.folders[at->second];
        ++f.files;
        f.bytes += file.size;
    }
    return listing;
}

std::vector<int> FilesUnder(const RemoteFileList& list, const Estring& folder)
{
    std::vector<int> files;
    for (int i = 0; i < list.Count(); ++i) {
        const char* rest = Below(list.ItemAt(i)->fileName.Text(), folder);
        if (rest && *rest != '\0')
            files.push_back(i);
    }
    return files;
}

Estring ParentFolder(const Estring& folder)
{
    int cut = folder.FindLast('\\');
    return cut < 0 ? Estring() : folder.Left(cut);
}

Estring ChildFolder(const Estring& folder, const Estring& name)
{
    return folder.Length() == 0 ? name : folder + "\\" + name;
}
