// Tests: code page 1252 and UTF-8.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "foundation/CodePage.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Checks conversion between code page 1252 and UTF-8, and the byte tables for other single-byte
// code pages. Whether local text is UTF-8 is a process-wide setting that changes what the
// conversions do, so the fixture saves it before each test and puts it back afterwards. Tests that
// depend on the setting choose it themselves before converting. Expected texts are spelled as byte
// escapes, which keeps them independent of the source file's encoding.
class CodePageTest : public ::testing::Test {
protected:
    void SetUp() override { wasUtf8 = LocalCodePageIsUtf8(); }
    void TearDown() override { SetLocalCodePageUtf8(wasUtf8); }
    bool wasUtf8 = true;
};

TEST_F(CodePageTest, EveryByteOf1252RoundTripsThroughUtf8)
{
    SetLocalCodePageUtf8(true);
    // Starts at 1 because a zero byte would end the string. The range includes the few bytes 1252
    // leaves undefined, such as 0x81, and these must survive the round trip too.
    for (int b = 1; b < 256; ++b) {
        char one[2] = {static_cast<char>(b), 0};
        Estring utf8 = ConvertText(IncomingTable, Estring(one));
        Estring back = ConvertText(OutgoingTable, utf8);
        // Stops the test on a wrong length, so that CharAt(0) is not read from an empty result.
        ASSERT_EQ(back.Length(), 1) << b;
        EXPECT_EQ(static_cast<unsigned char>(back.CharAt(0)), b) << b;
    }
}

TEST_F(CodePageTest, Utf8To1252)
{
    SetLocalCodePageUtf8(true);
    struct Case {
        const char* utf8;
        const char* cp1252;
    };
    // Literals are split before a "d" because a hex escape would otherwise swallow that letter as
    // another digit. Worked example: C3 A9 carries the bits of U+00E9, which is the single byte E9
    // in 1252.
    const Case cases[] = {
        {"plain", "plain"}, {"", ""}, {"caf\xC3\xA9", "caf\xE9"}, {"\xE2\x82\xAC 5", "\x80 5"},  // euro sign
        {"a caf\xC3\xA9 b\xC3\xA9\xC3\xA9z end", "a caf\xE9 b\xE9\xE9z end"},  // runs of ASCII between
        {"\xE2\x80\x9Cq\xE2\x80\x9D", "\x93q\x94"},                            // curly quotes
        // A text with characters 1252 lacks goes out in UTF-8, whole.
        {"\xE6\x97\xA5\xE6\x9C\xAC", "\xE6\x97\xA5\xE6\x9C\xAC"}, {"\xF0\x9F\x8E\xB5!", "\xF0\x9F\x8E\xB5!"},
        {"\xC5\x81\xC3\xB3"
         "d\xC5\xBA \xCE\xA9mega.mp3",
            "\xC5\x81\xC3\xB3"
            "d\xC5\xBA \xCE\xA9mega.mp3"},
        {"bad\xE9x", "bad\xE9x"},          // not UTF-8: passes unchanged
        {"\xC3", "\xC3"},                  // cut-off sequence
        {"\xC0\xAF", "\xC0\xAF"},          // overlong form
        {"\xED\xA0\x80", "\xED\xA0\x80"},  // surrogate
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(ConvertText(OutgoingTable, Estring(c.utf8)).Text(), c.cp1252) << c.utf8;
        // OutgoingText must agree with ConvertText through OutgoingTable in each case, including
        // the whole-text fallback to UTF-8.
        EXPECT_STREQ(OutgoingText(Estring(c.utf8)).Text(), c.cp1252) << c.utf8;
    }
    // Forced to 1252, what it lacks becomes '?' and the ASCII around stays.
    EXPECT_STREQ(Utf8ToCp1252(Estring("ab \xCE\xA9 caf\xC3\xA9 \xE6\x97\xA5.mp3")).Text(), "ab ? caf\xE9 ?.mp3");
    EXPECT_TRUE(IsAsciiText(Estring("")));
    EXPECT_TRUE(IsAsciiText(Estring("C:\\music\\plain ~!.mp3")));
    EXPECT_FALSE(IsAsciiText(Estring("caf\xC3\xA9")));
    EXPECT_FALSE(IsAsciiText(Estring("caf\xE9")));
}

TEST_F(CodePageTest, IncomingUtf8IsReadAsUtf8AndAnythingElseAs1252)
{
    SetLocalCodePageUtf8(true);
    struct Case {
        const char* wire;
        const char* local;
        bool utf8;
    };
    // The choice is made for the text as a whole: in E9 C3 A9 the stray E9 spoils the UTF-8
    // reading, so C3 A9 is read as two 1252 characters and three bytes become six. Pure ASCII
    // reports false, as it reads the same either way.
    const Case cases[] = {
        {"plain ascii", "plain ascii", false},
        {"\xC3\xA9 \xC3\xB6 \xE2\x82\xAC", "\xC3\xA9 \xC3\xB6 \xE2\x82\xAC", true},  // e-acute, o-umlaut, euro in UTF-8
        {"Sigur R\xC3\xB3s", "Sigur R\xC3\xB3s", true},
        {"Sigur R\xF3s", "Sigur R\xC3\xB3s", false},              // the same in 1252
        {"\xE9\xC3\xA9", "\xC3\xA9\xC3\x83\xC2\xA9", false},      // not all valid UTF-8: all 1252
        {"\xC3", "\xC3\x83", false},                              // cut-off sequence
        {"\xC0\xAF", "\xC3\x80\xC2\xAF", false},                  // overlong form
        {"\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xE2\x82\xAC", false},  // surrogate
        {"\xF0\x9F\x8E\xB5", "\xF0\x9F\x8E\xB5", true},
    };
    for (const Case& c : cases) {
        // Starts with the opposite of the expected answer, so the check fails if IncomingText
        // leaves the flag unwritten.
        bool utf8 = !c.utf8;
        EXPECT_STREQ(IncomingText(Estring(c.wire), &utf8).Text(), c.local) << c.wire;
        EXPECT_EQ(utf8, c.utf8) << c.wire;
        EXPECT_STREQ(ConvertText(IncomingTable, Estring(c.wire)).Text(), c.local) << c.wire;
    }
}

TEST_F(CodePageTest, ANameThatCameInUtf8GoesBackWithItsOwnBytes)
{
    SetLocalCodePageUtf8(true);
    for (const char* wire : {"Sigur R\xC3\xB3s.mp3",
             "\xC5\x81\xC3\xB3"
             "d\xC5\xBA.mp3",
             "Caf\xE9.mp3", "plain.mp3"}) {
        bool utf8 = false;
        Estring local = IncomingText(Estring(wire), &utf8);
        // The flag from the incoming side has to be kept with the name: the local text alone is
        // UTF-8 in both cases and no longer tells which bytes came in.
        Estring back = utf8 ? OutgoingUtf8Text(local) : OutgoingText(local);
        EXPECT_STREQ(back.Text(), wire);
    }
    // What 1252 holds goes out in 1252 even when it came in UTF-8.
    EXPECT_STREQ(OutgoingText(Estring("Sigur R\xC3\xB3s")).Text(), "Sigur R\xF3s");
    // The euro sign has a place in 1252, and a byte that is not valid UTF-8 does not count against
    // the fit; omega has no place there.
    EXPECT_TRUE(FitsCp1252(Estring("\xE2\x82\xAC bad\xE9")));
    EXPECT_FALSE(FitsCp1252(Estring("\xCE\xA9")));
    EXPECT_TRUE(IsUtf8Text(Estring("\xCE\xA9")));
    EXPECT_FALSE(IsUtf8Text(Estring("ascii")));
}

TEST_F(CodePageTest, Cp1252ToUtf8ChangesLength)
{
    SetLocalCodePageUtf8(true);
    Estring text = ConvertText(IncomingTable, Estring("\x80\xE9z"));
    EXPECT_STREQ(text.Text(), "\xE2\x82\xAC\xC3\xA9z");
    // Three bytes grow to six: the euro sign takes three, e-acute two and z one.
    EXPECT_EQ(text.Length(), 6);
}

TEST_F(CodePageTest, ByteTablesKeepTheLength)
{
    unsigned char table[256];
    // The table is indexed by the ISO-8859-15 byte and holds the CP1252 byte for the same
    // character.
    BuildCodePageTable(table, "ISO-8859-15", "CP1252");
    EXPECT_EQ(table['A'], 'A');
    EXPECT_EQ(table[0xA4], 0x80);  // euro sign
    EXPECT_EQ(table[0xE9], 0xE9);

    unsigned char back[256];
    BuildCodePageTable(back, 1252, 28605);  // CP28605 is not a name iconv knows
    // ASSERT ends the loop at the first wrong entry instead of reporting up to 256 of them.
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(back[i], i) << "identity when iconv refuses";

    // With a single-byte local code page, ConvertText works through the given table byte by byte,
    // so A4 becomes 80 and the length stays two.
    SetLocalCodePageUtf8(false);
    Estring converted = ConvertText(table, Estring("\xA4x"));
    EXPECT_STREQ(converted.Text(), "\x80x");
}

TEST_F(CodePageTest, SingleByteTablesRoundTripSharedCharacters)
{
    unsigned char out[256];
    unsigned char in[256];
    BuildCodePageTable(out, "ISO-8859-1", "CP1252");
    BuildCodePageTable(in, "CP1252", "ISO-8859-1");
    for (int b = 0x20; b < 256; ++b) {
        if (b >= 0x7F && b < 0xA0)
            continue;  // C1 controls: not characters of 1252
        // Goes from 1252 to ISO-8859-1 and back, so E9 must return as E9.
        EXPECT_EQ(in[out[b]], b) << b;
    }
}

}  // namespace
