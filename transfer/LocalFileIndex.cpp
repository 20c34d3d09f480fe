// The files already had, for marking results.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "transfer/LocalFileIndex.h"

#include <cctype>
#include <cstdlib>

#include "foundation/StdDirectory.h"
#include "transfer/DownloadFile.h"

std::string CLocalFileIndex::Key(const char* name, int64_t size)
{
    std::string key;
    for (const char* p = LastNamePart(name); *p != '\0'; ++p)
        key += static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
    key += '\0';
    key += std::to_string(size);
    return key;
}

void CLocalFileIndex::Add(const Estring& path, int64_t size)
{
    if (size > 0 && *LastNamePart(path.Text()) != '\0')
        keys.insert(Key(path.Text(), size));
}

int CLocalFileIndex::AddDirectory(const Estring& directory)
{
    int added = 0;
    StdDirectory listing(directory.Text());
    const int everyFile = AttrReadOnly | AttrHidden | AttrSystem | AttrArchive;
    for (int rc = listing.FindFirst("*", everyFile); rc == 0; rc = listing.FindNext()) {
        Estring name(listing.entry.name);
        if ((listing.entry.attributes & AttrDirectory) || IsPartialName(name))
            continue;
        Add(name, static_cast<int64_t>(listing.entry.size));
        ++added;
    }
    return added;
}

bool CLocalFileIndex::AddAnnouncement(const Estring& payload)
{
    const char* text = payload.Text();
    if (*text != '"')
        return false;
    const char* close = text + 1;
    while (*close != '\0' && *close != '"')
        ++close;
    if (*close != '"')
        return false;
    // After the path: the signature, then the size.
    const char* p = close + 1;
    while (*p == ' ')
        ++p;
    while (*p != '\0' && *p != ' ')
        ++p;
    while (*p == ' ')
        ++p;
    char* end = nullptr;
    long long size = std::strtoll(p, &end, 10);
    if (end == p || size <= 0)
        return false;
    Add(Estring(std::string(text + 1, close).c_str()), size);
    return true;
}

bool CLocalFileIndex::Has(const Estring& name, int64_t size) const
{
    return size > 0 && keys.count(Key(name.Text(), size)) > 0;
}
