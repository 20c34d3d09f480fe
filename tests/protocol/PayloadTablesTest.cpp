// Payload readers and builders of the session, one table per message family,
// broken payloads included.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <ctime>
#include <ostream>
#include <string>

#include "protocol/ChannelList.h"
#include "protocol/DisplayText.h"
#include "protocol/LogPrefix.h"
#include "protocol/NapsterTrace.h"
#include "protocol/RemoteFile.h"
#include "protocol/SearchPayload.h"
#include "protocol/WhoisInfo.h"

namespace {

// Feeds literal payload strings to the session's readers and builders and compares the results
// with expected values, mostly row by row from tables. Records read from a payload are checked
// field by field, and Hex turns the binary signature into text so that it can be compared with the
// table. Broken input gets the same treatment as good input: absent or unreadable fields have a
// fixed fallback, and numbers that do not fit mark a file record through numbersFit. The later
// tests cover text going the other way: search requests, masked trace lines and log prefixes. None
// of them needs a connection.
std::string Hex(const unsigned char (&md5)[16])
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char b : md5) {
        // High half first, so the byte 0xab gives "ab". The digits come out in lower case, which
        // lets a payload with upper-case digits be compared with the same SomeMd5 text.
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

// Expected where the payload has no signature, or one without hex digits such as "zz": sixteen
// zero bytes, two digits each.
const std::string NoMd5(32, '0');
const std::string SomeMd5 = "0123456789abcdef0123456789abcdef";

// What a record read from a payload should hold.
struct FileCase {
    const char* what;
    uint16_t type;
    const char* payload;
    std::string fileName, md5, nick, ip;
    int64_t size;
    // Fields that the message type does not carry are expected as 0, for example the port in a 201
    // row or the bit rate in a 501 row.
    int bitRate, frequency, length, port, linkSpeed;
    // Filled from the payload only in the 607 rows; the other types leave it 0.
    int64_t startOffset;
    bool fits = true;  // false: a number did not fit, the record is refused
};

// GoogleTest prints the parameter of a failed case through this operator. It has to live in the
// namespace of FileCase to be found; without it the report would show raw bytes instead of the
// description.
std::ostream& operator<<(std::ostream& out, const FileCase& c) { return out << c.what; }

class RemoteFileFromPayload : public ::testing::TestWithParam<FileCase> {};

TEST_P(RemoteFileFromPayload, ReadsTheFieldsOfItsType)
{
    const FileCase& c = GetParam();
    // All the parsing happens in this constructor, which picks the field order from the message
    // type. The checks below only read the members it left behind.
    CRemoteFile file(nullptr, CNapsterMessage(c.type, c.payload), "the search");
    EXPECT_EQ(file.fileName.Text(), c.fileName);
    EXPECT_EQ(Hex(file.md5), c.md5);
    EXPECT_EQ(file.nick.Text(), c.nick);
    EXPECT_EQ(file.ip.Text(), c.ip);
    EXPECT_EQ(file.size, c.size);
    EXPECT_EQ(file.bitRate, c.bitRate);
    EXPECT_EQ(file.frequency, c.frequency);
    EXPECT_EQ(file.length, c.length);
    EXPECT_EQ(file.port, c.port);
    EXPECT_EQ(file.linkSpeed, c.linkSpeed);
    EXPECT_EQ(file.startOffset, c.startOffset);
    // A number that is too large or negative clears this flag and leaves its own field at 0, while
    // the fields after it are still read: link speed 300 gives 0 and false, yet nick and size keep
    // their values. Letters in place of a number also give 0 but leave the flag true.
    EXPECT_EQ(file.numbersFit, c.fits);
    // From here on the expectations are the same for each row, so they are not columns of the
    // table. Even a 607 upload request starts as a download with no transfer; the payload alone
    // does not change the direction.
    EXPECT_EQ(file.state, TransferNone);
    EXPECT_EQ(file.direction, DirectionDownload);
    EXPECT_STREQ(file.searchText.Text(), "the search");
    EXPECT_EQ(file.socket, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Payloads, RemoteFileFromPayload,
    ::testing::
        Values(FileCase{"201 search result with a quoted path and a sized signature", 201,
                   "\"C:\\mp3\\Band - Song.mp3\" 0123456789abcdef0123456789abcdef-4000000 4000000 128 44100 250 bob "
                   "16777226 7",
                   "C:\\mp3\\Band - Song.mp3", SomeMd5, "bob", "10.0.0.1", 4000000, 128, 44100, 250, 0, 7, 0},
            FileCase{"201 with upper-case hex digits", 201, "a.mp3 0123456789ABCDEF0123456789ABCDEF 1 2 3 4 n 0 1",
                "a.mp3", SomeMd5, "n", "0.0.0.0", 1, 2, 3, 4, 0, 1, 0},
            FileCase{"201 cut after the size", 201, "\"a b.mp3\" 0123 99", "a b.mp3", NoMd5, "", "0.0.0.0", 99, 0, 0, 0,
                0, 0, 0},
            FileCase{"201 with letters for numbers", 201, "a.mp3 zz x y z w bob q 30", "a.mp3", NoMd5, "bob", "0.0.0.0",
                0, 0, 0, 0, 0, 30, 0},
            FileCase{"201 with a link speed beyond 8 bits is refused", 201, "a.mp3 zz 1 2 3 4 bob 0 300", "a.mp3",
                NoMd5, "bob", "0.0.0.0", 1, 2, 3, 4, 0, 0, 0, false},
            FileCase{"201 with a size beyond 32 bits", 201, "a.mp3 00 5000000000 2 3 4 bob 0 3", "a.mp3", NoMd5, "bob",
                "0.0.0.0", 5000000000LL, 2, 3, 4, 0, 3, 0},
            FileCase{"201 with a size beyond 64 bits is refused", 201, "a.mp3 00 99999999999999999999 2 3 4 bob 0 3",
                "a.mp3", NoMd5, "bob", "0.0.0.0", 0, 2, 3, 4, 0, 3, 0, false},
            FileCase{"201 with a negative size is refused", 201, "a.mp3 00 -5 2 3 4 bob 0 3", "a.mp3", NoMd5, "bob",
                "0.0.0.0", 0, 2, 3, 4, 0, 3, 0, false},
            FileCase{"201 with a bit rate beyond 32 bits is refused", 201, "a.mp3 00 1 4294967424 3 4 bob 0 3", "a.mp3",
                NoMd5, "bob", "0.0.0.0", 1, 0, 3, 4, 0, 3, 0, false},
            FileCase{"201 with an address beyond 32 bits is refused", 201, "a 00 1 2 3 4 n 4294967296 3", "a", NoMd5,
                "n", "", 1, 2, 3, 4, 0, 3, 0, false},
            FileCase{"201 with an unterminated quote", 201, "\"C:\\a b.mp3 0123 5", "C:\\a b.mp3 0123 5", NoMd5, "",
                "0.0.0.0", 0, 0, 0, 0, 0, 0, 0},
            FileCase{"201 with an address above 2^31", 201, "a 00 1 2 3 4 n 4294967295 3", "a", NoMd5, "n",
                "255.255.255.255", 1, 2, 3, 4, 0, 3, 0},
            FileCase{"212 browse result: nick first, no link speed", 212,
                "bob \"C:\\x\\y.mp3\" 0123456789abcdef0123456789abcdef 5000 192 48000 61", "C:\\x\\y.mp3", SomeMd5,
                "bob", "", 5000, 192, 48000, 61, 0, 0, 0},
            FileCase{"212 empty", 212, "", "", NoMd5, "", "", 0, 0, 0, 0, 0, 0, 0},
            FileCase{"216 signature match", 216,
                "bob 16777343 6699 \"C:\\a.mp3\" 0123456789abcdef0123456789abcdef 777 8", "C:\\a.mp3", SomeMd5, "bob",
                "127.0.0.1", 777, 0, 0, 0, 6699, 8, 0},
            FileCase{"501 push request with a short signature, which is none", 501,
                "carl 16777226 0 \"C:\\b c.mp3\" 00ff 12 9", "C:\\b c.mp3", NoMd5, "carl", "10.0.0.1", 12, 0, 0, 0, 0,
                9, 0},
            FileCase{"501 with a port beyond 16 bits is refused", 501, "carl 16777226 70000 \"C:\\b.mp3\" 00 12 9",
                "C:\\b.mp3", NoMd5, "carl", "10.0.0.1", 12, 0, 0, 0, 0, 9, 0, false},
            FileCase{"501 missing everything after the nick", 501, "carl", "", NoMd5, "carl", "0.0.0.0", 0, 0, 0, 0, 0,
                0, 0},
            FileCase{"607 upload request", 607, "dave \"C:\\mp3\\s.mp3\" 1000", "C:\\mp3\\s.mp3", NoMd5, "dave", "", 0,
                0, 0, 0, 0, 0, 1000},
            FileCase{"607 with an offset beyond 32 bits", 607, "d f 5000000000", "f", NoMd5, "d", "", 0, 0, 0, 0, 0, 0,
                5000000000LL},
            FileCase{"607 with an offset beyond 64 bits is refused", 607, "d f 12345678901234567890", "f", NoMd5, "d",
                "", 0, 0, 0, 0, 0, 0, 0, false},
            FileCase{"a type that carries no file", 205, "bob hello there", "", NoMd5, "", "", 0, 0, 0, 0, 0, 0, 0}));

// Only 32 hexadecimal digits are a checksum; another client's placeholder
// would otherwise give all its files one made-up checksum.
TEST(RemoteFile, OnlyThirtyTwoHexDigitsAreASignature)
{
    struct Case {
        const char* field;
        std::string md5;
    } cases[] = {
        {"0123456789abcdef0123456789abcdef", SomeMd5},
        {"0123456789ABCDEF0123456789ABCDEF", SomeMd5},
        {"0123456789abcdef0123456789abcdef-4000000", SomeMd5},
        {"NOMD5COMPUTED", NoMd5},
        {"NOMD5COMPUTEDNOMD5COMPUTEDNOMD5COMPUTED", NoMd5},
        {"0123456789abcdef0123456789abcdeg", NoMd5},
        {"0123456789abcdef", NoMd5},
        {"", NoMd5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        unsigned char md5[16] = {};
        ParseMd5Field(c.field, md5);
        EXPECT_EQ(Hex(md5), c.md5);
        CRemoteFile result(nullptr,
            CNapsterMessage(201, ("a.mp3 " + std::string(c.field) + " 9 1 2 3 bob 1 4").c_str()), "text");
        EXPECT_EQ(Hex(result.md5), c.md5);
    }
}

TEST(RemoteFile, ResultLinesThatCannotBeRead)
{
    struct Case {
        const char* what;
        std::string payload;
        bool readable;
    } cases[] = {
        {"a quoted name", "\"C:\\a b.mp3\" 00 1 2 3 4 bob 1 0", true},
        {"no quotes", "a.mp3 00 1 2 3 4 bob 1 0", true},
        {"an unbalanced quote", "\"C:\\a b.mp3 00 1 2 3 4 bob 1 0", false},
        {"a NUL inside", std::string("\"C:\\a\0b.mp3\" 00 1 2 3 4 bob 1 0", 31), false},
        {"empty", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ResultLineReadable(c.payload.data(), static_cast<int>(c.payload.size())), c.readable);
    }
}

TEST(DisplayText, ControlBytesAreShownReplaced)
{
    struct Case {
        std::string text, shown;
    } cases[] = {
        {"Band - Song.mp3", "Band - Song.mp3"},
        {"a\tb\rc\nd", "a?b?c?d"},
        {"\x1b[31mred\x7f", "?[31mred?"},
        {"caf\xe9", "caf\xe9"},
    };
    for (const Case& c : cases) {
        Estring text;
        text.Append(c.text.data(), static_cast<int>(c.text.size()));
        MakeDisplayable(text);
        EXPECT_EQ(std::string(text.Text(), static_cast<size_t>(text.Length())), c.shown);
    }
}

TEST(RemoteFile, SignatureOfMoreThan32DigitsKeepsSixteenBytes)
{
    unsigned char md5[16] = {};
    // 36 digits for a buffer of sixteen bytes: the last four must be dropped, since storing them
    // would write past the end of md5.
    ParseMd5Field("0123456789abcdef0123456789abcdefffff", md5);
    EXPECT_EQ(Hex(md5), SomeMd5);
}

TEST(RemoteFile, CopyKeepsTheDescriptionAndStartsTheTransferAfresh)
{
    // A made-up address that this test never follows. It is there only to be compared with the
    // session pointer in the copy.
    CNapsterServer* session = reinterpret_cast<CNapsterServer*>(0x10);
    CRemoteFile source(session, CNapsterMessage(201, "a.mp3 0123456789abcdef0123456789abcdef 9 128 44100 3 bob 1 4"),
        "text");
    // These members get values that differ from those of a fresh record, so that one the copy
    // forgets to take over, or forgets to reset, shows up below.
    source.state = TransferFailed;
    source.direction = DirectionUpload;
    source.port = 6699;
    source.localName = "C:\\dl\\a.mp3";
    source.errorText = "broken";
    source.abortRequested = 1;
    source.transferId = 12;
    source.startTime = 5;
    source.endTime = 6;
    source.startOffset = 7;
    source.bytesDone = 8;
    // Posted before the copy is made, so a copy that shared or inherited the event would find it
    // signalled.
    source.pushEvent.Post();

    CRemoteFile copy(source);
    EXPECT_EQ(copy.state, TransferFailed);
    EXPECT_EQ(copy.direction, DirectionUpload);
    EXPECT_STREQ(copy.fileName.Text(), "a.mp3");
    EXPECT_EQ(Hex(copy.md5), SomeMd5);
    EXPECT_EQ(copy.size, 9);
    EXPECT_EQ(copy.bitRate, 128);
    EXPECT_EQ(copy.frequency, 44100);
    EXPECT_EQ(copy.length, 3);
    EXPECT_STREQ(copy.nick.Text(), "bob");
    EXPECT_STREQ(copy.ip.Text(), "1.0.0.0");
    EXPECT_EQ(copy.port, 6699);
    EXPECT_EQ(copy.linkSpeed, 4);
    EXPECT_STREQ(copy.localName.Text(), "C:\\dl\\a.mp3");
    EXPECT_STREQ(copy.searchText.Text(), "text");
    EXPECT_STREQ(copy.errorText.Text(), "broken");
    EXPECT_EQ(copy.session, session);

    // What belongs to one running transfer is not copied: the abort request, id, times, offset,
    // byte count, socket and file all start empty, although the state and error text above are
    // kept.
    EXPECT_EQ(copy.abortRequested, 0);
    EXPECT_EQ(copy.transferId, 0);
    EXPECT_EQ(copy.startTime, 0);
    EXPECT_EQ(copy.endTime, 0);
    EXPECT_EQ(copy.startOffset, 0);
    EXPECT_EQ(copy.bytesDone, 0);
    EXPECT_EQ(copy.socket, nullptr);
    EXPECT_FALSE(copy.HasFile());
    // A wait of 0 returns at once, and a result other than 0 means the event was not signalled.
    EXPECT_NE(copy.pushEvent.Wait(0), 0) << "the copy has its own event, not posted";
}

TEST(RemoteFile, LinkSpeedTexts)
{
    const char* expected[] = {"N/A", "14k", "28k", "33k", "56k", "64k", "128k", "Cable", "DSL", "T1", "T3+"};
    for (int code = 0; code <= 10; ++code)
        EXPECT_STREQ(LinkSpeedText(code), expected[code]) << code;
    // Codes outside 0 to 10 must not index the table of names. Both sides of the range are tried,
    // and both give the text of code 0.
    EXPECT_STREQ(LinkSpeedText(11), "N/A");
    EXPECT_STREQ(LinkSpeedText(-1), "N/A");
}

struct SearchCase {
    const char* text;
    // In the table 1 gives EQUAL TO, 2 AT LEAST and 3 AT BEST. With 0 or an unknown value such as
    // 9 the bit rate is left out, even when one is set.
    uint8_t compare;
    int bitRate;
    // 11, one past the last named speed, leaves out the LINESPEED part. 0 is a real choice and is
    // written as "0".
    uint8_t linkSpeed;
    const char* payload;
};

TEST(SearchPayload, Table)
{
    // The text is split at its first dash: what stands before it goes ahead of MAX_RESULTS and the
    // rest after it, so "a - b - c" gives "a" and "b - c". Without a dash the whole text goes
    // after it. Parts are trimmed, and an empty part adds no FILENAME clause, which is why "-" and
    // "" both leave just the result limit.
    const SearchCase cases[] = {
        {"Band - Song", 0, 0, 11, "FILENAME CONTAINS \"Band\" MAX_RESULTS 100 FILENAME CONTAINS \"Song\""},
        {"Song", 2, 128, 7,
            "MAX_RESULTS 100 FILENAME CONTAINS \"Song\" BITRATE \"AT LEAST\" \"128\" LINESPEED \"AT LEAST\" \"7\""},
        {"a - b - c", 0, 0, 11, "FILENAME CONTAINS \"a\" MAX_RESULTS 100 FILENAME CONTAINS \"b - c\""},
        {"Song -", 0, 0, 11, "FILENAME CONTAINS \"Song\" MAX_RESULTS 100"},
        {"-", 0, 0, 11, "MAX_RESULTS 100"},
        {"", 0, 0, 11, "MAX_RESULTS 100"},
        {"  x  ", 0, 0, 11, "MAX_RESULTS 100 FILENAME CONTAINS \"x\""},
        {"x", 0, 320, 11, "MAX_RESULTS 100 FILENAME CONTAINS \"x\""},
        {"x", 1, 64, 0,
            "MAX_RESULTS 100 FILENAME CONTAINS \"x\" BITRATE \"EQUAL TO\" \"64\" LINESPEED \"AT LEAST\" \"0\""},
        {"x", 3, 96, 11, "MAX_RESULTS 100 FILENAME CONTAINS \"x\" BITRATE \"AT BEST\" \"96\""},
        {"x", 9, 96, 11, "MAX_RESULTS 100 FILENAME CONTAINS \"x\""},
    };
    for (const SearchCase& c : cases) {
        BitRateFilter filter;
        filter.compare = c.compare;
        filter.bitRate = c.bitRate;
        EXPECT_STREQ(BuildSearchPayload(c.text, filter, c.linkSpeed).Text(), c.payload) << c.text;
    }
}

// Each further condition, set on its own or typed among the words; the
// Parts' part of the payload stays as it was and comes first.
TEST(SearchPayload, EachCondition)
{
    using B = SearchBound;
    struct Case {
        const char* text;
        SearchConditions conditions;
        const char* payload;
    };
    SearchConditions results50;
    results50.maxResults = 50;
    SearchConditions resultsZero;
    resultsZero.maxResults = 0;
    SearchConditions sizeAtLeast;
    sizeAtLeast.bounds = {{B::Size, 2, 3000000}};
    SearchConditions everything;
    everything.bitRate = {2, 128};
    everything.linkSpeed = 4;
    everything.maxResults = 250;
    everything.bounds = {{B::Frequency, 1, 44100}, {B::Duration, 3, 300}, {B::BitRate, 3, 256}};
    everything.excludes = {"live", "demo"};
    everything.type = "audio";
    SearchConditions unknownCompare;
    unknownCompare.bounds = {{B::Size, 7, 1}};
    const Case cases[] = {
        {"x", results50, "MAX_RESULTS 50 FILENAME CONTAINS \"x\""},
        {"x", resultsZero, "MAX_RESULTS 100 FILENAME CONTAINS \"x\""},
        {"x", sizeAtLeast, "MAX_RESULTS 100 FILENAME CONTAINS \"x\" SIZE \"AT LEAST\" \"3000000\""},
        {"x", unknownCompare, "MAX_RESULTS 100 FILENAME CONTAINS \"x\""},
        {"Band - Song", everything,
            "FILENAME CONTAINS \"Band\" MAX_RESULTS 250 FILENAME CONTAINS \"Song\" BITRATE \"AT LEAST\" \"128\" "
            "LINESPEED \"AT LEAST\" \"4\" FREQ \"EQUAL TO\" \"44100\" DURATION \"AT BEST\" \"300\" BITRATE "
            "\"AT BEST\" \"256\" TYPE audio FILENAME EXCLUDES \"live demo\""},
        // Typed.
        {"bob -blue", {}, "MAX_RESULTS 100 FILENAME CONTAINS \"bob\" FILENAME EXCLUDES \"blue\""},
        {"-blue bob -live", {}, "MAX_RESULTS 100 FILENAME CONTAINS \"bob\" FILENAME EXCLUDES \"blue live\""},
        {"Band - Song -live", {},
            "FILENAME CONTAINS \"Band\" MAX_RESULTS 100 FILENAME CONTAINS \"Song\" FILENAME EXCLUDES \"live\""},
        {"Band -Song", {}, "MAX_RESULTS 100 FILENAME CONTAINS \"Band\" FILENAME EXCLUDES \"Song\""},
        {"Band-Song", {}, "FILENAME CONTAINS \"Band\" MAX_RESULTS 100 FILENAME CONTAINS \"Song\""},
        {"a -- b", {}, "FILENAME CONTAINS \"a\" MAX_RESULTS 100 FILENAME CONTAINS \"- b\""},
        {"a -\"b\"", {}, "FILENAME CONTAINS \"a\" MAX_RESULTS 100 FILENAME CONTAINS \"\"b\"\""},
        {"song size>3MB", {}, "MAX_RESULTS 100 FILENAME CONTAINS \"song\" SIZE \"AT LEAST\" \"3145729\""},
        {"song size>=3.5m", {}, "MAX_RESULTS 100 FILENAME CONTAINS \"song\" SIZE \"AT LEAST\" \"3670016\""},
        {"song size<1k", {}, "MAX_RESULTS 100 FILENAME CONTAINS \"song\" SIZE \"AT BEST\" \"1023\""},
        {"song size<2G", {}, "MAX_RESULTS 100 FILENAME CONTAINS \"song\" SIZE \"AT BEST\" \"2147483647\""},
        {"song size<=2G", {}, "MAX_RESULTS 100 FILENAME CONTAINS \"song size<=2G\""},
        {"song size<999999999999G", {}, "MAX_RESULTS 100 FILENAME CONTAINS \"song size<999999999999G\""},
        {"song size<9999999999999", {}, "MAX_RESULTS 100 FILENAME CONTAINS \"song size<9999999999999\""},
        {"song BR>=192", {}, "MAX_RESULTS 100 FILENAME CONTAINS \"song\" BITRATE \"AT LEAST\" \"192\""},
        {"song bitrate=320", {}, "MAX_RESULTS 100 FILENAME CONTAINS \"song\" BITRATE \"EQUAL TO\" \"320\""},
        {"song freq>=44.1k", {}, "MAX_RESULTS 100 FILENAME CONTAINS \"song\" FREQ \"AT LEAST\" \"44100\""},
        {"song freq=22050", {}, "MAX_RESULTS 100 FILENAME CONTAINS \"song\" FREQ \"EQUAL TO\" \"22050\""},
        {"song len<300", {}, "MAX_RESULTS 100 FILENAME CONTAINS \"song\" DURATION \"AT BEST\" \"299\""},
        {"song len>=4:05", {}, "MAX_RESULTS 100 FILENAME CONTAINS \"song\" DURATION \"AT LEAST\" \"245\""},
        {"song duration<=10m", {}, "MAX_RESULTS 100 FILENAME CONTAINS \"song\" DURATION \"AT BEST\" \"600\""},
        {"song len>=4:5", {}, "MAX_RESULTS 100 FILENAME CONTAINS \"song len>=4:5\""},
        {"song size=1.5k", {}, "MAX_RESULTS 100 FILENAME CONTAINS \"song\" SIZE \"EQUAL TO\" \"1536\""},
        {"song size=1.1k", {}, "MAX_RESULTS 100 FILENAME CONTAINS \"song size=1.1k\""},
        {"song size<0", {}, "MAX_RESULTS 100 FILENAME CONTAINS \"song size<0\""},
        {"song size>big", {}, "MAX_RESULTS 100 FILENAME CONTAINS \"song size>big\""},
        {"song >=5", {}, "MAX_RESULTS 100 FILENAME CONTAINS \"song >=5\""},
        {"song type:video", {}, "MAX_RESULTS 100 FILENAME CONTAINS \"song\" TYPE video"},
        {"song TYPE=Any", {}, "MAX_RESULTS 100 FILENAME CONTAINS \"song\" TYPE any"},
        {"song type:movie", {}, "MAX_RESULTS 100 FILENAME CONTAINS \"song type:movie\""},
        {"br>=128 br<=256 song", {},
            "MAX_RESULTS 100 FILENAME CONTAINS \"song\" BITRATE \"AT LEAST\" \"128\" BITRATE \"AT BEST\" \"256\""},
        {"size>1M", {}, "MAX_RESULTS 100 SIZE \"AT LEAST\" \"1048577\""},
        // Untouched spacing when nothing is read out of the text.
        {"a  b - c   d", {}, "FILENAME CONTAINS \"a  b\" MAX_RESULTS 100 FILENAME CONTAINS \"c   d\""},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(BuildSearchPayload(c.text, c.conditions).Text(), c.payload) << c.text;
}

TEST(WhoisInfo, OnlineAnswers)
{
    struct Case {
        const char* payload;
        // The quoted field is split at spaces, so "  Rock  " is one channel and an empty pair of
        // quotes is none.
        std::vector<std::string> channels;
        const char* status;
        const char* client;
        // A number too large for its field reads as 0 and does not wrap: link speed 260 is
        // expected as 0, not 4. The fields after it are still read.
        int shared, linkSpeed;
    } cases[] = {
        {"bob User 3600 \"Rock Jazz Blues\" Active 120 1 2 8 \"Quendrix v1.0a21\"", {"Rock", "Jazz", "Blues"}, "Active",
            "Quendrix v1.0a21", 120, 8},
        {"bob User 3600 \"\" Active 120 1 2 8 x", {}, "Active", "x", 120, 8},
        {"bob User 3600 \"  Rock  \" Active 0 0 0 260 x", {"Rock"}, "Active", "x", 0, 0},
        {"bob User 3600 \"\" Active 99999999999 0 0 3 x", {}, "Active", "x", 0, 3},
        {"bob User 3600", {}, "", "", 0, 0},
    };
    for (const auto& c : cases) {
        CWhoisInfo info;
        // Set beforehand to show that an online answer clears the time left by an earlier offline
        // one.
        info.lastSeen = 99;
        info.FillFromWhois(c.payload);
        EXPECT_STREQ(info.nick.Text(), "bob");
        EXPECT_STREQ(info.userLevel.Text(), "User");
        EXPECT_EQ(info.onlineTime, 3600);
        // Stops the test on a mismatch, because the loop below indexes c.channels by the count of
        // the other list.
        ASSERT_EQ(info.channels.Count(), static_cast<int>(c.channels.size())) << c.payload;
        for (int i = 0; i < info.channels.Count(); ++i)
            EXPECT_EQ(info.channels.ItemAt(i)->Text(), c.channels[i]);
        EXPECT_STREQ(info.status.Text(), c.status);
        EXPECT_STREQ(info.client.Text(), c.client);
        EXPECT_EQ(info.sharedFiles, c.shared);
        EXPECT_EQ(info.linkSpeed, c.linkSpeed);
        EXPECT_EQ(info.lastSeen, 0);
    }
}

TEST(WhoisInfo, OfflineAnswerKeepsStatusAndClientAndZeroesCounts)
{
    CWhoisInfo fresh;
    // The offline answer holds nick, level and the time last seen. On an object never used before,
    // status and client stay empty.
    fresh.FillFromWhoWas("carl Elite 951782400");
    EXPECT_STREQ(fresh.nick.Text(), "carl");
    EXPECT_STREQ(fresh.userLevel.Text(), "Elite");
    EXPECT_EQ(fresh.lastSeen, 951782400);
    EXPECT_STREQ(fresh.status.Text(), "");
    EXPECT_STREQ(fresh.client.Text(), "");

    CWhoisInfo used;
    used.FillFromWhois("carl User 10 \"a\" Away 5 1 2 3 cli");
    // This answer ends before the time, so lastSeen is expected as 0. Status and client survive
    // from the online answer, while the counts 5, 1, 2, the speed 3 and the 10 seconds online go
    // back to 0.
    used.FillFromWhoWas("carl User");
    EXPECT_STREQ(used.status.Text(), "Away");
    EXPECT_STREQ(used.client.Text(), "cli");
    EXPECT_EQ(used.sharedFiles, 0);
    EXPECT_EQ(used.downloads, 0);
    EXPECT_EQ(used.uploads, 0);
    EXPECT_EQ(used.linkSpeed, 0);
    EXPECT_EQ(used.onlineTime, 0);
    EXPECT_EQ(used.lastSeen, 0);
}

TEST(ChannelList, EntriesFromPayloads)
{
    struct Case {
        const char* payload;
        const char* name;
        int users;
        // The topic is the rest of the payload, taken as it stands: inner quotes stay, and only
        // the spaces in front are dropped. Quotes do group the name, and a user count that is not
        // a number reads as 0.
        const char* topic;
    } cases[] = {
        {"Rock 12 Welcome to \"the\" rock channel", "Rock", 12, "Welcome to \"the\" rock channel"},
        {"Jazz 3    spaced", "Jazz", 3, "spaced"},
        {"Jazz", "Jazz", 0, ""},
        {"", "", 0, ""},
        {"\"Two words\" x topic", "Two words", 0, "topic"},
    };
    for (const auto& c : cases) {
        ChannelEntry e = ParseChannelEntry(c.payload);
        EXPECT_STREQ(e.name.Text(), c.name) << c.payload;
        EXPECT_EQ(e.userCount, c.users) << c.payload;
        EXPECT_STREQ(e.topic.Text(), c.topic) << c.payload;
    }
}

TEST(ChannelList, SortedByNameIgnoringCaseAndFirstOfAKindWins)
{
    CChannelList list;
    for (const char* p : {"rock 1 first", "Jazz 2 x", "ROCK 3 second", "blues 4 y"}) {
        auto* e = new ChannelEntry(ParseChannelEntry(p));
        // A result other than 0 means the list did not take the entry, so it still belongs to the
        // caller and has to be deleted here. An accepted entry must not be deleted.
        if (list.Insert(e) != 0)
            delete e;
    }
    ASSERT_EQ(list.Count(), 3);
    // Byte order would put "Jazz" before "blues", as capitals sort first; ignoring case gives
    // blues, Jazz, rock. "ROCK" counts as the same name as "rock" and is refused, so the first
    // topic stays.
    EXPECT_STREQ(list.ItemAt(0)->name.Text(), "blues");
    EXPECT_STREQ(list.ItemAt(1)->name.Text(), "Jazz");
    EXPECT_STREQ(list.ItemAt(2)->name.Text(), "rock");
    EXPECT_STREQ(list.ItemAt(2)->topic.Text(), "first");
}

TEST(Trace, LoginPasswordsAreMasked)
{
    struct Case {
        uint16_t type;
        const char* payload;
        // The mask has eight stars whatever the password's length, and covers everything between
        // the nick and the port, including spaces and a stray quote. If no port follows, it runs
        // to the end; if there is no password, no stars are added. Other types, such as 205, are
        // written unchanged.
        const char* line;
    } cases[] = {
        {2, "ann s3cret 6699 \"Quendrix v1.0a21\" 4", "-> Login: ann ******** 6699 \"Quendrix v1.0a21\" 4"},
        {6, "ann pw 6699 \"Quendrix v1.0a21\" 4 a@b",
            "-> Alternate Login: ann ******** 6699 \"Quendrix v1.0a21\" 4 a@b"},
        {2, "ann \"pass word\" 0 x 1", "-> Login: ann ******** 0 x 1"},
        {2, "ann my secret pw 6699 \"Quendrix v1.0a21\" 4", "-> Login: ann ******** 6699 \"Quendrix v1.0a21\" 4"},
        {6, "ann a \"b c 6699 \"Quendrix v1.0a21\" 4 a@b",
            "-> Alternate Login: ann ******** 6699 \"Quendrix v1.0a21\" 4 a@b"},
        {2, "ann pw", "-> Login: ann ********"},
        {2, "ann", "-> Login: ann"},
        {2, "", "-> Login: "},
        {205, "ann s3cret", "-> Priv Message: ann s3cret"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(TraceLine("-> ", CNapsterMessage(c.type, c.payload)).Text(), c.line);
}

TEST(LogLine, PrefixPadsTheHourWithASpace)
{
    std::tm t{};
    // tm counts years from 1900 and months from 0, so 100 and 2 stand for March 2000.
    t.tm_year = 100;
    t.tm_mon = 2;
    t.tm_mday = 2;
    t.tm_hour = 9;
    t.tm_min = 5;
    t.tm_sec = 3;
    // Only the hour is padded with a space; month, day, minute and second use zeros. The number
    // after the # has no fixed width.
    EXPECT_STREQ(LogPrefix(t, 3).Text(), "[2000-03-02  9:05:03 #3] ");
    t.tm_hour = 23;
    EXPECT_STREQ(LogPrefix(t, 12345).Text(), "[2000-03-02 23:05:03 #12345] ");
}

}  // namespace
