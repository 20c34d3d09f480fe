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

TEST(TestSearchQuery, ReadsTheGrammarAsOpenNapDoes)
{
    struct Case {
        std::string payload;
        std::vector<std::string> words;
        std::vector<std::string> excludes;
        int maxResults;
        std::string refusal;
    } cases[] = {
        {"FILENAME CONTAINS \"Band\" MAX_RESULTS 100 FILENAME CONTAINS \"Song\"", {"band", "song"}, {}, 100, ""},
        {"MAX_RESULTS 100 FILENAME CONTAINS \"Song\" BITRATE \"AT LEAST\" \"128\" LINESPEED \"AT LEAST\" \"7\"",
            {"song"}, {}, 100, ""},
        {"MAX_RESULTS 100", {}, {}, 100, "search failed: request contained no valid words"},
        // A "-" before a word in a CONTAINS text excludes it, even apart from it.
        {"FILENAME CONTAINS \"a\" MAX_RESULTS 100 FILENAME CONTAINS \"b - c\"", {"a", "b"}, {"c"}, 100, ""},
        {"FILENAME CONTAINS \"bob -blue\"", {"bob"}, {"blue"}, 100, ""},
        {"FILENAME CONTAINS \"bob\" FILENAME EXCLUDES \"blue -red\"", {"bob"}, {"blue", "red"}, 100, ""},
        {"FILENAME CONTAINS \"Don't stop.mp3 stop\"", {"don't", "stop", "mp3"}, {}, 100, ""},
        {"MAX_RESULTS 5 FILENAME CONTAINS \"x\"", {"x"}, {}, 5, ""},
        {"MAX_RESULTS 500 FILENAME CONTAINS \"x\"", {"x"}, {}, 100, ""},
        {"MAX_RESULTS 0 FILENAME CONTAINS \"x\"", {"x"}, {}, 100, ""},
        {"MAX_RESULTS -3 FILENAME CONTAINS \"x\"", {"x"}, {}, 100, ""},
        {"filename contains \"x\" local LOCAL_ONLY", {"x"}, {}, 100, ""},
        {"MAX_RESULTS ten FILENAME CONTAINS \"x\"", {}, {}, 100, "invalid search request"},
        {"FILENAME CONTAINS \"x\" MAX_RESULTS", {"x"}, {}, 100, "invalid search request"},
        {"FILENAME CONTAINS", {}, {}, 100, "invalid search request"},
        {"FILENAME HAS \"x\"", {}, {}, 100, "invalid search request"},
        {"FILENAME CONTAINS \"x\" COLOUR blue", {"x"}, {}, 100, "invalid search request"},
        {"FILENAME CONTAINS \"x\" SIZE \"AT LEAST\" 3MB", {"x"}, {}, 100, "invalid search request"},
        {"FILENAME CONTAINS \"x\" SIZE \"MORE THAN\" 3", {"x"}, {}, 100, "MORE THAN: invalid comparison for search"},
        {"FILENAME CONTAINS \"x\" TYPE movie", {"x"}, {}, 100, "movie: invalid type for search"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.payload);
        const SearchQuery q = ParseSearchQuery(c.payload);
        EXPECT_EQ(q.words, c.words);
        EXPECT_EQ(q.excludes, c.excludes);
        EXPECT_EQ(q.maxResults, c.maxResults);
        EXPECT_EQ(q.refusal, c.refusal);
    }
}

TEST(TestSearchQuery, MatchTable)
{
    SearchedFile file;
    file.fileName = "C:\\mp3\\Band - Song.mp3";
    file.size = 4000000;
    file.bitRate = 128;
    file.frequency = 44100;
    file.duration = 240;
    file.linkSpeed = 4;
    const std::string song = "MAX_RESULTS 100 FILENAME CONTAINS \"Song\"";
    struct Case {
        std::string payload;
        bool match;
    } cases[] = {
        {"FILENAME CONTAINS \"band\" MAX_RESULTS 100 FILENAME CONTAINS \"SONG\"", true},
        {"FILENAME CONTAINS \"band\" MAX_RESULTS 100 FILENAME CONTAINS \"other\"", false},
        {"MAX_RESULTS 100 FILENAME CONTAINS \"Band Song\"", true},
        {"MAX_RESULTS 100", false},
        {song + " FILENAME EXCLUDES \"live\"", true},
        {song + " FILENAME EXCLUDES \"BAND\"", false},
        {"FILENAME CONTAINS \"song -band\"", false},
        {song + " BITRATE \"AT LEAST\" \"128\"", true},
        {song + " BITRATE \"AT LEAST\" \"129\"", false},
        {song + " BITRATE \"AT BEST\" \"127\"", false},
        {song + " BITRATE \"AT BEST\" \"128\"", true},
        {song + " BITRATE \"EQUAL TO\" \"128\"", true},
        {song + " BITRATE \"EQUAL TO\" \"160\"", false},
        {song + " BITRATE \"AT LEAST\" \"96\" BITRATE \"AT BEST\" \"112\"", false},
        {song + " FREQ \"EQUAL TO\" 44100", true},
        {song + " FREQ \"AT LEAST\" 48000", false},
        {song + " SIZE \"AT LEAST\" \"4000000\"", true},
        {song + " SIZE \"AT LEAST\" \"4000001\"", false},
        {song + " SIZE \"AT BEST\" \"3999999\"", false},
        {song + " DURATION \"AT BEST\" \"240\"", true},
        {song + " DURATION \"AT LEAST\" \"241\"", false},
        {song + " DURATION \"EQUAL TO\" \"239\"", false},
        {song + " LINESPEED \"AT LEAST\" \"5\"", false},
        {song + " LINESPEED \"AT LEAST\" \"4\"", true},
        {song + " LINESPEED \"AT BEST\" \"3\"", false},
        {song + " LINESPEED \"EQUAL TO\" \"4\"", true},
        {song + " TYPE mp3", true},
        {song + " TYPE audio", false},
        {song + " TYPE ANY", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.payload);
        EXPECT_EQ(ParseSearchQuery(c.payload).Matches(file), c.match);
    }
}

}  // namespace
}  // namespace napstertest
