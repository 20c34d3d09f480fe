// The test server's search queries.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "tests/testserver/TestSearchQuery.h"

#include "tests/testserver/TestWire.h"

namespace napstertest {

bool NumberCondition::Accepts(long long v) const
{
    switch (compare) {
    case EqualTo: return v == value;
    case AtLeast: return v >= value;
    case AtBest: return v <= value;
    case None: break;
    }
    return true;
}

bool SearchQuery::Matches(const std::string& fileName, long long fileBitRate, int linkSpeed) const
{
    if (words.empty())
        return false;
    for (const auto& w : words)
        if (!ContainsNoCase(fileName, w))
            return false;
    return bitRate.Accepts(fileBitRate) && lineSpeed.Accepts(linkSpeed);
}

bool SearchQuery::TakesType(const std::string& fileType) const
{
    return EqualNoCase(type, "any") || EqualNoCase(type, fileType);
}

namespace {

NumberCondition::Compare CompareOf(const std::string& word)
{
    if (EqualNoCase(word, "EQUAL TO"))
        return NumberCondition::EqualTo;
    if (EqualNoCase(word, "AT LEAST"))
        return NumberCondition::AtLeast;
    if (EqualNoCase(word, "AT BEST"))
        return NumberCondition::AtBest;
    return NumberCondition::None;
}

void AddWords(const std::string& text, std::vector<std::string>& words)
{
    std::string word;
    for (char c : text) {
        if (c == ' ' || c == '\t') {
            if (!word.empty())
                words.push_back(word);
            word.clear();
        } else {
            word.push_back(c);
        }
    }
    if (!word.empty())
        words.push_back(word);
}

}  // namespace

SearchQuery ParseSearchQuery(const std::string& payload)
{
    SearchQuery q;
    const auto f = SplitFields(payload);
    std::size_t i = 0;
    auto condition = [&](NumberCondition& c) {
        if (i + 2 >= f.size())
            return;
        c.compare = CompareOf(f[i + 1]);
        c.value = ToNumber(f[i + 2]);
        i += 3;
    };
    while (i < f.size()) {
        const std::string& key = f[i];
        if (EqualNoCase(key, "FILENAME") && i + 2 < f.size() && EqualNoCase(f[i + 1], "CONTAINS")) {
            AddWords(f[i + 2], q.words);
            i += 3;
        } else if (EqualNoCase(key, "MAX_RESULTS") && i + 1 < f.size()) {
            q.maxResults = static_cast<int>(ToNumber(f[i + 1]));
            i += 2;
        } else if (EqualNoCase(key, "BITRATE") && i + 2 < f.size()) {
            condition(q.bitRate);
        } else if (EqualNoCase(key, "LINESPEED") && i + 2 < f.size()) {
            condition(q.lineSpeed);
        } else if (EqualNoCase(key, "TYPE") && i + 1 < f.size()) {
            q.type = f[i + 1];
            static const char* const known[] = {"mp3", "audio", "video", "application", "image", "text", "any"};
            q.typeKnown = false;
            for (const char* t : known)
                q.typeKnown = q.typeKnown || EqualNoCase(q.type, t);
            i += 2;
        } else {
            ++i;
        }
    }
    if (q.maxResults < 0)
        q.maxResults = 0;
    return q;
}

}  // namespace napstertest
