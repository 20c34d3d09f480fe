// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <cstdint>
#include <string>
#include <unordered_set>

#include "foundation/Estring.h"

// The files the user has already, by the last part of their name (letter
// case ignored) and their size: the complete files of the download
// directory and the shared files. A result with that name and size is one
// the user need not fetch.
class CLocalFileIndex {
public:
    void Clear() { keys.clear(); }
    // The files directly in the directory; files still being written
    // (in-progress names) are not had yet. Returns how many were added.
    int AddDirectory(const Estring& directory);
    void Add(const Estring& path, int64_t size);
    // A share announcement: the quoted path, the signature, the size, ...
    // False when it does not read as one.
    bool AddAnnouncement(const Estring& payload);
    // The name may be a remote one with backslashes or a local one.
    bool Has(const Estring& name, int64_t size) const;
    int Count() const { return static_cast<int>(keys.size()); }

private:
    static std::string Key(const char* name, int64_t size);
    std::unordered_set<std::string> keys;
};
