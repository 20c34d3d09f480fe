// The payload of a search request.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "protocol/SearchPayload.h"

#include <cstddef>

#include "protocol/SearchText.h"

namespace {

// Writes a search as a line of text clauses in a fixed order, leaving out the conditions that are
// not set. MAX_RESULTS is always there, so the clause before it ends in a space and those after it
// begin with one.
const char* CompareWord(uint8_t code)
{
    switch (code) {
    case 1: return "EQUAL TO";
    case 2: return "AT LEAST";
    case 3: return "AT BEST";
    default: return nullptr;
    }
}

const char* FieldWord(SearchBound::Field field)
{
    switch (field) {
    case SearchBound::BitRate: return "BITRATE";
    case SearchBound::Frequency: return "FREQ";
    case SearchBound::Size: return "SIZE";
    case SearchBound::Duration: return "DURATION";
    case SearchBound::LineSpeed: return "LINESPEED";
    }
    return "BITRATE";
}

// The Parts' quoting of the number, which every server reads.
void AddClause(Estring& payload, const char* field, const char* compare, int64_t value)
{
    payload += " ";
    payload += field;
    payload += " \"";
    payload += compare;
    payload += "\" \"" + Estring::FromInt64(value) + "\"";
}

}  // namespace

int SearchResultsAsked(int maxResults)
{
    return maxResults >= 1 && maxResults <= SearchMaxResultsLimit ? maxResults : SearchMaxResults;
}

Estring BuildSearchPayload(const Estring& typed, const SearchConditions& given)
{
    SearchConditions conditions = given;
    Estring text = ReadSearchText(typed, conditions);

    Estring first;
    Estring second;
    int dash = text.Find('-');
    if (dash >= 0) {
        first = text.Left(dash).Trim();
        second = text.Mid(dash + 1).Trim();
    } else {
        second = text.Trim();
    }

    Estring payload;
    if (first.Length() > 0)
        payload += "FILENAME CONTAINS \"" + first + "\" ";
    payload += "MAX_RESULTS " + Estring::FromInt(SearchResultsAsked(conditions.maxResults));
    if (second.Length() > 0)
        payload += " FILENAME CONTAINS \"" + second + "\"";
    // An unknown comparison code has no word on the wire; leave it out like 0.
    if (const char* word = CompareWord(conditions.bitRate.compare))
        AddClause(payload, "BITRATE", word, conditions.bitRate.bitRate);
    if (conditions.linkSpeed != NoLinkSpeedFilter)
        AddClause(payload, "LINESPEED", "AT LEAST", conditions.linkSpeed);
    for (const SearchBound& bound : conditions.bounds)
        if (const char* word = CompareWord(bound.compare))
            AddClause(payload, FieldWord(bound.field), word, bound.value);
    if (conditions.type.Length() > 0)
        payload += " TYPE " + conditions.type;
    if (!conditions.excludes.empty()) {
        payload += " FILENAME EXCLUDES \"";
        for (std::size_t i = 0; i < conditions.excludes.size(); ++i) {
            if (i > 0)
                payload += " ";
            payload += conditions.excludes[i];
        }
        payload += "\"";
    }
    return payload;
}

Estring BuildSearchPayload(const Estring& text, const BitRateFilter& filter, uint8_t linkSpeed)
{
    SearchConditions conditions;
    conditions.bitRate = filter;
    conditions.linkSpeed = linkSpeed;
    return BuildSearchPayload(text, conditions);
}
