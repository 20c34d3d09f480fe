// SPDX-License-Identifier: GPL-2.0-or-later
// The search clauses a client sends with message 200, read as OpenNap-NG
// reads them, and the match of one shared file against them.
#pragma once

#include <string>
#include <vector>

namespace napstertest {

// The bounds of one number: "EQUAL TO" sets both ends, "AT LEAST" the
// lower and "AT BEST" the upper one; a later clause replaces an end.
struct NumberRange {
    long long least = 0;
    long long most = -1;  // -1: no upper end
    bool Accepts(long long v) const { return v >= least && (most < 0 || v <= most); }
};

// What a search looks at of one shared file.
struct SearchedFile {
    std::string fileName;
    long long size = 0;
    long long bitRate = 0;
    long long frequency = 0;
    long long duration = 0;
    long long linkSpeed = 0;
    std::string type = "mp3";
};

struct SearchQuery {
    // Every word of every FILENAME CONTAINS clause, each to be one of the
    // path's words, and the words none of them may be: those of FILENAME
    // EXCLUDES and those after a "-" in a CONTAINS text. Words are runs of
    // letters, digits, apostrophes and bytes above 128, in lower case.
    std::vector<std::string> words;
    std::vector<std::string> excludes;
    int maxResults = 100;  // cut to the server's limit by ParseSearchQuery
    NumberRange bitRate, frequency, size, duration, lineSpeed;
    std::string type = "mp3";  // "any" takes every type
    // Not empty: the 404 the server answers in place of results.
    std::string refusal;

    // A query without words matches nothing: a server does not list the whole network.
    bool Matches(const SearchedFile& file) const;
};

// Reads FILENAME CONTAINS "words", FILENAME EXCLUDES "words", MAX_RESULTS n,
// TYPE t, LOCAL, LOCAL_ONLY, and BITRATE, FREQ, SIZE, DURATION and LINESPEED
// with "EQUAL TO", "AT LEAST" or "AT BEST" and a number, keywords in any
// case. A MAX_RESULTS above resultsLimit, 0 or below is the limit. What
// OpenNap-NG refuses gets its text in refusal: a missing value, a number
// that is not one or an unknown keyword "invalid search request", an
// unknown comparison "<op>: invalid comparison for search", an unknown type
// "<t>: invalid type for search", no words "search failed: request
// contained no valid words".
SearchQuery ParseSearchQuery(const std::string& payload, int resultsLimit = 100);

}  // namespace napstertest
