// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <cstdint>

#include "foundation/Estring.h"

// A bit-rate condition of a search: comparison code 0 none, 1 "EQUAL TO",
// 2 "AT LEAST", 3 "AT BEST", and the rate in kbit/s.
struct BitRateFilter {
    uint8_t compare = 0;
    int32_t bitRate = 0;
};

// The MAX_RESULTS of every search. A search keeps no more results than it
// asked for, so a server that sends without end cannot fill the memory.
constexpr int SearchMaxResults = 100;

// Link-speed code that means "no link-speed condition".
constexpr uint8_t NoLinkSpeedFilter = 11;

// The payload of a 200 "Search": the text split at its first dash into a
// FILENAME CONTAINS clause on each side of MAX_RESULTS 100, then the
// optional BITRATE and LINESPEED clauses.
Estring BuildSearchPayload(const Estring& text, const BitRateFilter& filter, uint8_t linkSpeed);
