// SPDX-License-Identifier: GPL-2.0-or-later
// The search clauses a client sends with message 200, and the match of one
// shared file against them.
#pragma once

#include <string>
#include <vector>

namespace napstertest {

struct NumberCondition {
    enum Compare { None, EqualTo, AtLeast, AtBest };
    Compare compare = None;
    long long value = 0;
    bool Accepts(long long v) const;
};

struct SearchQuery {
    // Every word of every FILENAME CONTAINS clause, each to be found in the file name.
    std::vector<std::string> words;
    int maxResults = 100;
    NumberCondition bitRate;
    NumberCondition lineSpeed;
    // TYPE: mp3 when absent, "any" for every type; typeKnown false for a
    // type OpenNap does not know, which fails the search.
    std::string type = "mp3";
    bool typeKnown = true;
    bool TakesType(const std::string& fileType) const;

    // A query without words matches nothing: a server does not list the whole network.
    bool Matches(const std::string& fileName, long long fileBitRate, int linkSpeed) const;
};

// Reads FILENAME CONTAINS "words", MAX_RESULTS n, BITRATE "cmp" "n" and
// LINESPEED "cmp" "n" (cmp: EQUAL TO, AT LEAST, AT BEST), keywords in any
// case; other words are passed over.
SearchQuery ParseSearchQuery(const std::string& payload);

}  // namespace napstertest
