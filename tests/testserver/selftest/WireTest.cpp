// Framing, payload fields, addresses and search clauses of the test server.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include "tests/testserver/TestSearchQuery.h"
#include "tests/testserver/TestWire.h"

namespace napstertest {
namespace {

// Checks the byte-level and text-level helpers the test server is built on, mostly with tables of
// inputs and expected results. The TestWire tests follow a message from EncodeFrame through
// FrameDecoder and then into its payload, which NextField and NextWord take apart from the front.
// The TestSearchQuery tests parse a search payload into words and number conditions and then match
// that query against a file. No server or socket is involved, and the tests share no state.
TEST(TestWire, FrameHeaderIsLengthThenTypeLittleEndian)
{
    std::string out;
    // 40 is 0x28, so the header reads 28 00 for the length and 02 00 for the type; with its four
    // bytes the frame is 44 long.
    ASSERT_TRUE(EncodeFrame({2, std::string(40, 'x')}, out));
    ASSERT_EQ(out.size(), 44u);
    // The explicit length is needed because the header holds zero bytes, at which a plain literal
    // would end.
    EXPECT_EQ(out.substr(0, 4), std::string("\x28\x00\x02\x00", 4));

    // EncodeFrame appends to out, so what the last case left has to go first.
    out.clear();
    // Both numbers have two different bytes, which shows a swapped byte order that a small value
    // could hide.
    ASSERT_TRUE(EncodeFrame({0x1234, std::string(0x0102, 'y')}, out));
    EXPECT_EQ(out.substr(0, 4), std::string("\x02\x01\x34\x12", 4));

    out.clear();
    // The largest type two bytes can hold, with no payload: the frame is the bare header.
    ASSERT_TRUE(EncodeFrame({65535, ""}, out));
    EXPECT_EQ(out, std::string("\x00\x00\xff\xff", 4));
}

TEST(TestWire, FrameRefusesWhatCannotBeFramed)
{
    std::string out;
    // The limit itself still fits; one byte more does not.
    EXPECT_TRUE(EncodeFrame({1, std::string(kMaxPayload, 'a')}, out));
    out.clear();
    EXPECT_FALSE(EncodeFrame({1, std::string(kMaxPayload + 1, 'a')}, out));
    EXPECT_FALSE(EncodeFrame({65536, ""}, out));
    EXPECT_FALSE(EncodeFrame({-1, ""}, out));
    // A refused frame must leave the buffer untouched, since callers collect several frames in one
    // string.
    EXPECT_TRUE(out.empty());
}

TEST(TestWire, DecoderReassemblesFramesFromAnySplit)
{
    // Empty payloads, a zero byte and a byte above ASCII: the decoder has to go by the length, not
    // by the content.
    const std::vector<NapsterTestMsg> msgs = {{2, "nick pass 6699 \"Quendrix v1.0a21\" 4"}, {751, ""},
        {205, std::string("a\0b\xe9", 4)}, {202, ""}};
    std::string wire;
    for (const auto& m : msgs)
        ASSERT_TRUE(EncodeFrame(m, wire));

    // One byte at a time cuts through the headers as well; wire.size() delivers all four frames in
    // a single Append.
    for (std::size_t chunk : {std::size_t(1), std::size_t(3), std::size_t(5), wire.size()}) {
        SCOPED_TRACE(chunk);
        FrameDecoder d;
        std::vector<NapsterTestMsg> got;
        for (std::size_t i = 0; i < wire.size(); i += chunk) {
            // The last piece may be shorter: the wire is 55 bytes, so chunks of 3 end with a
            // single byte.
            d.Append(wire.data() + i, std::min(chunk, wire.size() - i));
            NapsterTestMsg m;
            // One Append can complete several frames, so Next is called until it has no more to
            // give.
            while (d.Next(m))
                got.push_back(m);
        }
        EXPECT_EQ(got, msgs);
        EXPECT_EQ(d.Buffered(), 0u);
    }
}

TEST(TestWire, DecoderWaitsForAWholeFrame)
{
    FrameDecoder d;
    // The literal is in two parts because a hex escape takes every hex digit that follows: joined,
    // the last zero byte would swallow "abc". The header announces 5 bytes, of which 3 are here.
    d.Append(
        "\x05\x00\xc9\x00"
        "abc",
        7);
    NapsterTestMsg m;
    // Nothing is consumed on failure, so the two bytes appended next complete the same frame.
    EXPECT_FALSE(d.Next(m));
    d.Append("de", 2);
    ASSERT_TRUE(d.Next(m));
    EXPECT_EQ(m.type, 201);
    EXPECT_EQ(m.payload, "abcde");
}

// Quotes are dropped and protect the spaces between them, even when they open inside a word: x"y
// z"w gives "xy zw". A run of spaces separates like one, and an empty pair of quotes is a field of
// its own.
TEST(TestWire, FieldsTable)
{
    struct Case {
        std::string payload, field, rest;
    } cases[] = {
        {"abc def", "abc", "def"},
        {"\"C:\\mp3\\a b.mp3\" 1234", "C:\\mp3\\a b.mp3", "1234"},
        {"x\"y z\"w rest", "xy zw", "rest"},
        {"", "", ""},
        {"one   two", "one", "two"},
        {"only", "only", ""},
        {"\"\" next", "", "next"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.payload);
        // NextField removes what it reads from its argument, so it works on a copy that then holds
        // the rest.
        std::string p = c.payload;
        EXPECT_EQ(NextField(p), c.field);
        EXPECT_EQ(p, c.rest);
    }
}

// Unlike NextField, it gives quotes no meaning and drops exactly one space: of the two after
// "bob", the second stays in the rest.
TEST(TestWire, NextWordKeepsTheRestByteForByte)
{
    struct Case {
        std::string payload, field, rest;
    } cases[] = {
        {"bob  two spaces ", "bob", " two spaces "},
        {"Rock \"waves\"", "Rock", "\"waves\""},
        {"alone", "alone", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.payload);
        std::string p = c.payload;
        EXPECT_EQ(NextWord(p), c.field);
        EXPECT_EQ(p, c.rest);
    }
}

TEST(TestWire, AddressesTable)
{
    struct Case {
        std::string dotted, number;
    } cases[] = {
        {"127.0.0.1", "16777343"},
        {"10.0.0.1", "16777226"},
        {"255.255.255.255", "4294967295"},
        {"0.0.0.0", "0"},
        {"1.2.3.4", "67305985"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dotted);
        EXPECT_EQ(AddressNumber(c.dotted), c.number);
        EXPECT_EQ(DottedAddress(c.number), c.dotted);
    }
    for (const char* bad : {"", "x", "1.2.3", "256.1.1.1", "1.2.3.4x", "host.example"})
        EXPECT_EQ(AddressNumber(bad), "0") << bad;
}

// Keywords match in any case, and quoted text is split at spaces, so "b - c" gives three words.
// Without MAX_RESULTS the limit is 100. A FREQ clause leaves no condition behind, and a clause cut
// short adds no word.
TEST(TestSearchQuery, ParsesTheClausesTheClientBuilds)
{
    struct Case {
        std::string payload;
        std::vector<std::string> words;
        int maxResults;
        NumberCondition::Compare bitCompare;
        long long bitRate;
        NumberCondition::Compare speedCompare;
        long long speed;
    } cases[] = {
        {"FILENAME CONTAINS \"Band\" MAX_RESULTS 100 FILENAME CONTAINS \"Song\"", {"Band", "Song"}, 100,
            NumberCondition::None, 0, NumberCondition::None, 0},
        {"MAX_RESULTS 100 FILENAME CONTAINS \"Song\" BITRATE \"AT LEAST\" \"128\" LINESPEED \"AT LEAST\" \"7\"",
            {"Song"}, 100, NumberCondition::AtLeast, 128, NumberCondition::AtLeast, 7},
        {"MAX_RESULTS 100", {}, 100, NumberCondition::None, 0, NumberCondition::None, 0},
        {"FILENAME CONTAINS \"a\" MAX_RESULTS 100 FILENAME CONTAINS \"b - c\"", {"a", "b", "-", "c"}, 100,
            NumberCondition::None, 0, NumberCondition::None, 0},
        {"MAX_RESULTS 5 FILENAME CONTAINS \"x\" BITRATE \"EQUAL TO\" \"192\"", {"x"}, 5, NumberCondition::EqualTo, 192,
            NumberCondition::None, 0},
        {"filename contains \"x\" bitrate \"at best\" \"64\" linespeed \"AT LEAST\" \"0\"", {"x"}, 100,
            NumberCondition::AtBest, 64, NumberCondition::AtLeast, 0},
        {"FILENAME CONTAINS \"x\" FREQ \"AT LEAST\" \"44100\"", {"x"}, 100, NumberCondition::None, 0,
            NumberCondition::None, 0},
        {"FILENAME CONTAINS", {}, 100, NumberCondition::None, 0, NumberCondition::None, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.payload);
        const SearchQuery q = ParseSearchQuery(c.payload);
        EXPECT_EQ(q.words, c.words);
        EXPECT_EQ(q.maxResults, c.maxResults);
        EXPECT_EQ(q.bitRate.compare, c.bitCompare);
        EXPECT_EQ(q.bitRate.value, c.bitRate);
        EXPECT_EQ(q.lineSpeed.compare, c.speedCompare);
        EXPECT_EQ(q.lineSpeed.value, c.speed);
    }
}

// All words must occur in the name, in any case and not necessarily side by side: "Band Song"
// matches "Band - Song". A query without words matches nothing. AT LEAST includes its own bound,
// so 128 passes and 112 fails.
TEST(TestSearchQuery, MatchTable)
{
    const std::string name = "C:\\mp3\\Band - Song.mp3";
    struct Case {
        std::string payload;
        int bitRate, speed;
        bool match;
    } cases[] = {
        {"FILENAME CONTAINS \"band\" MAX_RESULTS 100 FILENAME CONTAINS \"SONG\"", 128, 4, true},
        {"FILENAME CONTAINS \"band\" MAX_RESULTS 100 FILENAME CONTAINS \"other\"", 128, 4, false},
        {"MAX_RESULTS 100 FILENAME CONTAINS \"Band Song\"", 128, 4, true},
        {"MAX_RESULTS 100", 128, 4, false},
        {"MAX_RESULTS 100 FILENAME CONTAINS \"Song\" BITRATE \"AT LEAST\" \"128\"", 128, 4, true},
        {"MAX_RESULTS 100 FILENAME CONTAINS \"Song\" BITRATE \"AT LEAST\" \"128\"", 112, 4, false},
        {"MAX_RESULTS 100 FILENAME CONTAINS \"Song\" BITRATE \"AT BEST\" \"128\"", 160, 4, false},
        {"MAX_RESULTS 100 FILENAME CONTAINS \"Song\" BITRATE \"AT BEST\" \"128\"", 96, 4, true},
        {"MAX_RESULTS 100 FILENAME CONTAINS \"Song\" BITRATE \"EQUAL TO\" \"128\"", 128, 4, true},
        {"MAX_RESULTS 100 FILENAME CONTAINS \"Song\" BITRATE \"EQUAL TO\" \"128\"", 129, 4, false},
        {"MAX_RESULTS 100 FILENAME CONTAINS \"Song\" LINESPEED \"AT LEAST\" \"7\"", 128, 6, false},
        {"MAX_RESULTS 100 FILENAME CONTAINS \"Song\" LINESPEED \"AT LEAST\" \"7\"", 128, 8, true},
        {"MAX_RESULTS 100 FILENAME CONTAINS \"Song\" LINESPEED \"AT LEAST\" \"0\"", 128, 0, true},
    };
    for (const auto& c : cases) {
        // Several rows share a payload, so the trace needs the two numbers to tell which one
        // failed.
        SCOPED_TRACE(c.payload + " bitrate " + std::to_string(c.bitRate) + " speed " + std::to_string(c.speed));
        EXPECT_EQ(ParseSearchQuery(c.payload).Matches(name, c.bitRate, c.speed), c.match);
    }
}

}  // namespace
}  // namespace napstertest
