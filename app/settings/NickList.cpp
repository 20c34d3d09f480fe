// A list of nicks compared without case, kept as one text in the profile.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/settings/NickList.h"

#include <algorithm>

// Keeps entries in a vector searched from the front and converts them to and from one text.
// SetText passes each word through Add, so the same checks apply to loaded and single entries. Add
// refuses a space because Text uses it as the separator.
bool CNickList::Add(const Estring& entry)
{
    if (entry.Length() == 0 || entry.Find(' ') >= 0 || Contains(entry))
        return false;
    entries.push_back(entry);
    return true;
}

bool CNickList::Remove(const Estring& entry)
{
    auto it =
        std::find_if(entries.begin(), entries.end(), [&](const Estring& e) { return CompareNoCase(e, entry) == 0; });
    if (it == entries.end())
        return false;
    entries.erase(it);
    return true;
}

bool CNickList::Contains(const Estring& entry) const
{
    return std::any_of(entries.begin(), entries.end(), [&](const Estring& e) { return CompareNoCase(e, entry) == 0; });
}

Estring CNickList::Text() const
{
    Estring text;
    for (const Estring& e : entries) {
        // Entries are never empty, so a text with length means one came before.
        if (text.Length() > 0)
            text += " ";
        text += e;
    }
    return text;
}

void CNickList::SetText(const Estring& text)
{
    // The text must not be one of this list's own entries, which are destroyed here before it is
    // read.
    entries.clear();
    Estring word;
    for (int i = 0; i <= text.Length(); ++i) {
        // The step past the end acts as a space, so the last word needs no extra code: "ab cd"
        // adds ab at index 2 and cd at index 5.
        char c = i < text.Length() ? text[i] : ' ';
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            if (word.Length() > 0)
                Add(word);
            word = Estring();
        } else {
            word += c;
        }
    }
}
