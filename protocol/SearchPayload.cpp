// The payload of a search request.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "protocol/SearchPayload.h"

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

}  // namespace

Estring BuildSearchPayload(const Estring& text, const BitRateFilter& filter, uint8_t linkSpeed)
{
    Estring first;
    Estring second;
    // Only the first dash splits: "Foo-Bar-Live" gives "Foo" and "Bar-Live". Without a dash the
    // whole text goes to second, so a lone term follows MAX_RESULTS.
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
    payload += "MAX_RESULTS " + Estring::FromInt(SearchMaxResults);
    if (second.Length() > 0)
        payload += " FILENAME CONTAINS \"" + second + "\"";
    // An unknown comparison code has no word on the wire; leave it out like 0.
    if (const char* word = CompareWord(filter.compare)) {
        payload += " BITRATE \"";
        payload += word;
        payload += "\" \"" + Estring::FromInt(filter.bitRate) + "\"";
    }
    if (linkSpeed != NoLinkSpeedFilter)
        payload += " LINESPEED \"AT LEAST\" \"" + Estring::FromInt(linkSpeed) + "\"";
    return payload;
}
