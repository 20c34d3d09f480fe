// The searches repeated on their own and what they find anew.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/pages/Wishlist.h"

#include <algorithm>

CWishlist::CWishlist(int minimum, int maximum) { SetInterval(minimum, maximum); }

void CWishlist::SetInterval(int minimum, int maximum)
{
    std::lock_guard<std::mutex> hold(lock);
    minSeconds = std::max(0, minimum);
    maxSeconds = std::max(minSeconds, maximum);
}

int64_t CWishlist::PauseLocked() { return std::uniform_int_distribution<int>(minSeconds, maxSeconds)(random); }

std::string CWishlist::Key(const CRemoteFile& result)
{
    std::string key = result.nick.Text();
    key += '\0';
    key += result.fileName.Text();
    key += '\0';
    key += std::to_string(result.size.load());
    return key;
}

CWishlist::Entry* CWishlist::FindLocked(const Estring& words)
{
    for (Entry& e : entries)
        if (CompareNoCase(e.words, words) == 0)
            return &e;
    return nullptr;
}

bool CWishlist::Add(const Estring& words, int64_t now, const RemoteFileList* seen, bool download)
{
    std::lock_guard<std::mutex> hold(lock);
    if (words.Length() == 0 || words.Find('\t') >= 0 || FindLocked(words))
        return false;
    Entry e;
    e.words = words;
    e.next = now + PauseLocked();
    e.download = download;
    for (int i = 0; seen && i < seen->Count(); ++i)
        e.seen.insert(Key(*seen->ItemAt(i)));
    entries.push_back(std::move(e));
    return true;
}

bool CWishlist::Remove(const Estring& words)
{
    std::lock_guard<std::mutex> hold(lock);
    auto it = std::find_if(entries.begin(), entries.end(),
        [&](const Entry& e) { return CompareNoCase(e.words, words) == 0; });
    if (it == entries.end())
        return false;
    entries.erase(it);
    return true;
}

bool CWishlist::Contains(const Estring& words) const
{
    std::lock_guard<std::mutex> hold(lock);
    for (const Entry& e : entries)
        if (CompareNoCase(e.words, words) == 0)
            return true;
    return false;
}

bool CWishlist::Downloads(const Estring& words) const
{
    std::lock_guard<std::mutex> hold(lock);
    for (const Entry& e : entries)
        if (CompareNoCase(e.words, words) == 0)
            return e.download;
    return false;
}

Estring CWishlist::StoredDownloads() const
{
    Estring text;
    for (const Estring& words : Entries())
        if (Downloads(words))
            text += (text.Length() > 0 ? Estring("\t") : Estring()) + words;
    return text;
}

std::vector<Estring> CWishlist::Entries() const
{
    std::lock_guard<std::mutex> hold(lock);
    std::vector<Estring> words;
    for (const Entry& e : entries)
        words.push_back(e.words);
    return words;
}

Estring CWishlist::Stored() const
{
    Estring text;
    for (const Estring& words : Entries())
        text += (text.Length() > 0 ? Estring("\t") : Estring()) + words;
    return text;
}

namespace {

std::vector<Estring> Split(const Estring& stored)
{
    std::vector<Estring> parts;
    const char* p = stored.Text();
    while (*p != '\0') {
        const char* end = p;
        while (*end != '\0' && *end != '\t')
            ++end;
        if (end > p)
            parts.push_back(Estring(std::string(p, end).c_str()));
        p = *end == '\t' ? end + 1 : end;
    }
    return parts;
}

}  // namespace

void CWishlist::Load(const Estring& stored, const Estring& downloading, int64_t now)
{
    {
        std::lock_guard<std::mutex> hold(lock);
        entries.clear();
    }
    std::vector<Estring> downloads = Split(downloading);
    for (const Estring& words : Split(stored)) {
        bool download = false;
        for (const Estring& d : downloads)
            download = download || CompareNoCase(d, words) == 0;
        if (Add(words, now, nullptr, download)) {
            std::lock_guard<std::mutex> hold(lock);
            entries.back().learning = true;
        }
    }
}

bool CWishlist::TakeDue(int64_t now, Estring& words)
{
    std::lock_guard<std::mutex> hold(lock);
    Entry* due = nullptr;
    for (Entry& e : entries)
        if (e.next <= now && (!due || e.next < due->next))
            due = &e;
    if (!due)
        return false;
    due->next = now + std::max<int64_t>(1, PauseLocked());
    words = due->words;
    return true;
}

std::vector<int> CWishlist::NewMatches(const Estring& words, const RemoteFileList& results)
{
    std::lock_guard<std::mutex> hold(lock);
    std::vector<int> fresh;
    Entry* e = FindLocked(words);
    if (!e)
        return fresh;
    for (int i = 0; i < results.Count(); ++i)
        if (e->seen.insert(Key(*results.ItemAt(i))).second && !e->learning)
            fresh.push_back(i);
    e->learning = false;
    return fresh;
}
