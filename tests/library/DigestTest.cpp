// Tests: file digests as text.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "library/Digest.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Checks the text form of a 16-byte digest in both directions, and the test for an all-zero one.
// The parse cases run from a table: each fills a digest with its start byte, parses the text into
// it and compares all 16 bytes, so a byte the text did not reach must still hold the start value.
// The round trip then feeds the formatter's own output back to the parser.
const Digest counting = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0a, 0x0b, 0x0c, 0x0d, 0x0e,
    0x0f};
const char countingText[] = "000102030405060708090a0b0c0d0e0f";

TEST(Digest, TextIsLowerCaseHexHighNibbleFirst)
{
    EXPECT_STREQ(countingText, DigestText(counting).Text());
    // Unequal nibbles, as in 0x10 and 0xa5, would show swapped halves, and 0x01 at the end a lost
    // leading zero.
    const Digest mixed = {0xff, 0x10, 0xa5, 0x5a, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x80, 0x01};
    EXPECT_STREQ(
        "ff10a55a0000000000000000000080"
        "01",
        DigestText(mixed).Text());
    const Digest empty = {};
    EXPECT_STREQ("00000000000000000000000000000000", DigestText(empty).Text());
}

struct ParseCase {
    const char* what;
    const char* text;
    // Nonzero where a case must show which bytes were left alone: "aBcD" over 0x77 gives ab, cd
    // and then fourteen times 77.
    unsigned char start;  // every byte before parsing
    Digest expected;
};

const ParseCase parseCases[] = {
    {"lower case", countingText, 0,
        {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0a, 0x0b, 0x0c, 0x0d, 0x0e, 0x0f}},
    {"upper case", "000102030405060708090A0B0C0D0E0F", 0,
        {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0a, 0x0b, 0x0c, 0x0d, 0x0e, 0x0f}},
    {"four digits set two bytes", "aBcD", 0x77,
        {0xab, 0xcd, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77}},
    {"odd length drops the last digit", "123", 0x77,
        {0x12, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77}},
    {"empty text changes nothing", "", 0x77,
        {0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77}},
    {"null text changes nothing", nullptr, 0x77,
        {0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77}},
    {"digits, dash and size give the digits", "ffeeddccbbaa99887766554433221100-4500000", 0,
        {0xff, 0xee, 0xdd, 0xcc, 0xbb, 0xaa, 0x99, 0x88, 0x77, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11, 0x00}},
};

TEST(Digest, Parse)
{
    for (const ParseCase& c : parseCases) {
        Digest d;
        std::memset(d, c.start, sizeof d);
        ParseDigest(c.text, d);
        EXPECT_EQ(0, std::memcmp(c.expected, d, sizeof d)) << c.what << ": " << DigestText(d).Text();
    }
}

TEST(Digest, TextRoundTrips)
{
    Digest d;
    // The values wrap at 8 bits, so high and low bytes are both covered: i = 7 gives 270, stored
    // as 14.
    for (int i = 0; i < 16; ++i)
        d[i] = static_cast<unsigned char>(i * 37 + 11);
    Digest back = {};
    ParseDigest(DigestText(d).Text(), back);
    EXPECT_EQ(0, std::memcmp(d, back, sizeof d));
}

TEST(Digest, EmptyOnlyWhenEveryByteIsZero)
{
    Digest d = {};
    EXPECT_TRUE(IsEmptyDigest(d));
    for (int i = 0; i < 16; ++i) {
        Digest one = {};
        one[i] = 1;
        EXPECT_FALSE(IsEmptyDigest(one)) << i;
    }
    // d is still all zero from its initializer, and parsing empty text must leave it so.
    ParseDigest("", d);
    EXPECT_TRUE(IsEmptyDigest(d));
}

}  // namespace
