// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <vector>

#include "foundation/Estring.h"

// A list of nicks (or channel names) without doubles, ASCII letter case
// ignored, in the order added: the ignore list, the channels joined at
// login. Its text form is the entries joined by single spaces.
class CNickList {
public:
    // False when the entry is there already, empty, or holds a space.
    bool Add(const Estring& entry);
    bool Remove(const Estring& entry);
    bool Contains(const Estring& entry) const;
    void Clear() { entries.clear(); }
    int Count() const { return static_cast<int>(entries.size()); }
    const std::vector<Estring>& Entries() const { return entries; }

    Estring Text() const;
    // Replaces the list with the words of the text; doubles are dropped.
    void SetText(const Estring& text);

private:
    std::vector<Estring> entries;
};
