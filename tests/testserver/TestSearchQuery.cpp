// The test server's search queries.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "tests/testserver/TestSearchQuery.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "tests/testserver/TestWire.h"

namespace napstertest {

namespace {

// Letters, digits, the apostrophe and bytes above 128 make words; anything
// else parts them. In a CONTAINS text a "-" before a word excludes it.
bool WordByte(char c)
{
    auto u = static_cast<unsigned char>(c);
    return std::isalnum(u) || c == '\'' || u > 128;
}

void AddWords(const std::string& text, bool minusExcludes, SearchQuery& q)
{
    std::size_t i = 0;
    while (i < text.size()) {
        bool excluded = false;
        while (i < text.size() && !WordByte(text[i])) {
            if (minusExcludes && text[i] == '-')
                excluded = true;
            ++i;
        }
        std::size_t start = i;
        while (i < text.size() && WordByte(text[i]))
            ++i;
        if (start == i)
            break;
        std::string word = LowerAscii(text.substr(start, i - start));
        auto& list = excluded || !minusExcludes ? q.excludes : q.words;
        bool seen = false;
        for (const auto& w : list)
            seen = seen || w == word;
        if (!seen)
            list.push_back(word);
    }
}

// strtol's reading: the whole field is a number.
bool WholeNumber(const std::string& text, long long& value)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    value = std::strtoll(text.c_str(), &end, 10);
    return *end == '\0';
}

bool KnownType(const std::string& type)
{
    static const char* const types[] = {"mp3", "audio", "video", "application", "image", "text", "any"};
    for (const char* t : types)
        if (EqualNoCase(type, t))
            return true;
    return false;
}

}  // namespace

bool SearchQuery::Matches(const SearchedFile& file) const
{
    if (words.empty() || !refusal.empty())
        return false;
    // Whole words of the path, as the server indexes it.
    SearchQuery path;
    AddWords(file.fileName, false, path);
    auto has = [&](const std::string& w) {
        return std::find(path.excludes.begin(), path.excludes.end(), w) != path.excludes.end();
    };
    for (const auto& w : words)
        if (!has(w))
            return false;
    for (const auto& w : excludes)
        if (has(w))
            return false;
    if (type != "any" && !EqualNoCase(type, file.type))
        return false;
    return bitRate.Accepts(file.bitRate) && frequency.Accepts(file.frequency) && size.Accepts(file.size)
           && duration.Accepts(file.duration) && lineSpeed.Accepts(file.linkSpeed);
}

SearchQuery ParseSearchQuery(const std::string& payload, int resultsLimit)
{
    SearchQuery q;
    q.maxResults = resultsLimit;
    const auto f = SplitFields(payload);
    const std::string invalid = "invalid search request";
    std::size_t i = 0;
    while (i < f.size() && q.refusal.empty()) {
        const std::string& key = f[i];
        const bool more = i + 1 < f.size();
        const bool two = i + 2 < f.size();
        NumberRange* range = EqualNoCase(key, "BITRATE")     ? &q.bitRate
                             : EqualNoCase(key, "FREQ")      ? &q.frequency
                             : EqualNoCase(key, "SIZE")      ? &q.size
                             : EqualNoCase(key, "DURATION")  ? &q.duration
                             : EqualNoCase(key, "LINESPEED") ? &q.lineSpeed
                                                             : nullptr;
        if (EqualNoCase(key, "FILENAME")) {
            if (!two)
                q.refusal = invalid;
            else if (EqualNoCase(f[i + 1], "CONTAINS"))
                AddWords(f[i + 2], true, q);
            else if (EqualNoCase(f[i + 1], "EXCLUDES"))
                AddWords(f[i + 2], false, q);
            else
                q.refusal = invalid;
            i += 3;
        } else if (EqualNoCase(key, "MAX_RESULTS")) {
            long long n = 0;
            if (!more || !WholeNumber(f[i + 1], n))
                q.refusal = invalid;
            else
                q.maxResults = n > 0 && n <= resultsLimit ? static_cast<int>(n) : resultsLimit;
            i += 2;
        } else if (EqualNoCase(key, "TYPE")) {
            if (!more)
                q.refusal = invalid;
            else if (!KnownType(f[i + 1]))
                q.refusal = f[i + 1] + ": invalid type for search";
            else
                q.type = LowerAscii(f[i + 1]);
            i += 2;
        } else if (range != nullptr) {
            long long n = 0;
            if (!two || !WholeNumber(f[i + 2], n))
                q.refusal = invalid;
            else if (EqualNoCase(f[i + 1], "EQUAL TO"))
                range->least = range->most = n;
            else if (EqualNoCase(f[i + 1], "AT LEAST"))
                range->least = n;
            else if (EqualNoCase(f[i + 1], "AT BEST"))
                range->most = n;
            else
                q.refusal = f[i + 1] + ": invalid comparison for search";
            i += 3;
        } else if (EqualNoCase(key, "LOCAL") || EqualNoCase(key, "LOCAL_ONLY")) {
            ++i;  // one server: every user is local
        } else {
            q.refusal = invalid;
        }
    }
    if (q.refusal.empty() && q.words.empty())
        q.refusal = "search failed: request contained no valid words";
    return q;
}

}  // namespace napstertest
