// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/Estring.h"

// A bit-rate condition of a search: comparison code 0 none, 1 "EQUAL TO",
// 2 "AT LEAST", 3 "AT BEST", and the rate in kbit/s.
struct BitRateFilter {
    uint8_t compare = 0;
    int32_t bitRate = 0;
};

// The MAX_RESULTS of a search unless the user asks for another number. A
// search keeps no more results than it asked for, so a server that sends
// without end cannot fill the memory.
constexpr int SearchMaxResults = 100;
// What the user may ask for; servers cut it to their own limit.
constexpr int SearchMaxResultsLimit = 10000;

// Link-speed code that means "no link-speed condition".
constexpr uint8_t NoLinkSpeedFilter = 11;

// One more bound on what the server's file record holds, with the
// comparison codes of BitRateFilter.
struct SearchBound {
    enum Field : uint8_t { BitRate, Frequency, Size, Duration, LineSpeed };
    Field field = BitRate;
    uint8_t compare = 0;
    int64_t value = 0;
    bool operator==(const SearchBound&) const = default;
};

// Everything a search asks for besides its words. Left as constructed, the
// payload is the one of the page's own choices alone.
struct SearchConditions {
    BitRateFilter bitRate;
    uint8_t linkSpeed = NoLinkSpeedFilter;
    int maxResults = SearchMaxResults;
    // Sent after the BITRATE and LINESPEED clauses, in this order.
    std::vector<SearchBound> bounds;
    // Words no file name of a result may hold.
    std::vector<Estring> excludes;
    // The TYPE clause; empty leaves it out (the server then looks for MP3s).
    Estring type;
};

// The MAX_RESULTS to ask for: out-of-range numbers give the default.
int SearchResultsAsked(int maxResults);

// The payload of a 200 "Search": the text split at its first dash into a
// FILENAME CONTAINS clause on each side of MAX_RESULTS, then the optional
// BITRATE and LINESPEED clauses, the further bounds, TYPE and FILENAME
// EXCLUDES. The text's own conditions (SearchText.h) are read out of it
// first and added to the given ones.
Estring BuildSearchPayload(const Estring& text, const SearchConditions& conditions);
Estring BuildSearchPayload(const Estring& text, const BitRateFilter& filter, uint8_t linkSpeed);
