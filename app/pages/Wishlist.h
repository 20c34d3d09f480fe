// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <cstdint>
#include <mutex>
#include <random>
#include <string>
#include <unordered_set>
#include <vector>

#include "foundation/Estring.h"
#include "protocol/RemoteFile.h"

// The searches the user keeps: each is repeated on its own after a pause
// drawn between the two bounds (servers take a search every 10 to 30
// minutes from a client without complaint), one at a time, and what it
// finds that it did not find before counts as new. Any thread.
class CWishlist {
public:
    static constexpr int DefaultMinSeconds = 600;
    static constexpr int DefaultMaxSeconds = 1800;
    explicit CWishlist(int minSeconds = DefaultMinSeconds, int maxSeconds = DefaultMaxSeconds);
    void SetInterval(int minSeconds, int maxSeconds);

    // Words compare without letter case; false when kept already (Add) or
    // not kept (Remove). seen: results the user has seen already. download:
    // what the search finds anew is queued for download too.
    bool Add(const Estring& words, int64_t now, const RemoteFileList* seen = nullptr, bool download = false);
    bool Downloads(const Estring& words) const;
    bool Remove(const Estring& words);
    bool Contains(const Estring& words) const;
    std::vector<Estring> Entries() const;
    // As the profile keeps them: the words joined by tabs; downloading:
    // those of them that download, the same way.
    Estring Stored() const;
    Estring StoredDownloads() const;
    // The first search of each comes after a pause of its own, so that
    // they do not all go at once, and only learns what is there.
    void Load(const Estring& stored, const Estring& downloading, int64_t now);

    // The search most overdue at now, its next run planned; false when
    // none is due.
    bool TakeDue(int64_t now, Estring& words);
    // The positions of the results the search has not found before; they
    // count as found from now on. A search's first run after Load finds
    // nothing new.
    std::vector<int> NewMatches(const Estring& words, const RemoteFileList& results);

private:
    struct Entry {
        Estring words;
        int64_t next = 0;
        bool learning = false;
        bool download = false;
        std::unordered_set<std::string> seen;
    };
    static std::string Key(const CRemoteFile& result);
    Entry* FindLocked(const Estring& words);
    int64_t PauseLocked();

    mutable std::mutex lock;
    std::vector<Entry> entries;
    int minSeconds;
    int maxSeconds;
    std::mt19937 random{std::random_device{}()};
};
