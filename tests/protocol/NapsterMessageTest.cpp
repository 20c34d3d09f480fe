// Tests: message framing, names and fields.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "protocol/NapsterMessage.h"

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Pins the frame byte by byte: the payload length 40 as 28 00, the type 2 as 02 00, then the
// payload unchanged. The size is 44 because the length field leaves out the four header bytes.
TEST(NapsterFraming, LoginOfFortyBytes)
{
    CNapsterMessage login(MsgLogin, Estring(std::string(40, 'p').c_str()));
    std::vector<uint8_t> frame;
    ASSERT_TRUE(FrameNapsterMessage(login, &frame));
    ASSERT_EQ(frame.size(), 44u);
    EXPECT_EQ(frame[0], 0x28);
    EXPECT_EQ(frame[1], 0x00);
    EXPECT_EQ(frame[2], 0x02);
    EXPECT_EQ(frame[3], 0x00);
    EXPECT_EQ(std::string(frame.begin() + 4, frame.end()), std::string(40, 'p'));
}

TEST(NapsterFraming, HeaderIsLittleEndianBothWays)
{
    struct Case {
        size_t length;
        uint16_t type;
        uint8_t bytes[4];
    };
    // Each number goes low byte first: 256 is 0x0100 and becomes 00 01, 751 is 0x02ef and becomes
    // ef 02. The second row has four different bytes, so any swap shows; the third is the largest
    // length and type that fit.
    const Case cases[] = {
        {0, 0, {0, 0, 0, 0}},
        {0x1234, 0xabcd, {0x34, 0x12, 0xcd, 0xab}},
        {65535, 65535, {0xff, 0xff, 0xff, 0xff}},
        {256, 751, {0x00, 0x01, 0xef, 0x02}},
    };
    for (const Case& c : cases) {
        uint8_t header[NapsterHeaderSize] = {};
        ASSERT_TRUE(EncodeNapsterHeader(c.length, c.type, header));
        EXPECT_EQ(std::memcmp(header, c.bytes, 4), 0) << c.type;
        uint16_t length = 0;
        uint16_t type = 0;
        // Decodes the bytes of the table, not the encoder's output, so the same mistake made in
        // both directions cannot cancel out.
        DecodeNapsterHeader(c.bytes, &length, &type);
        EXPECT_EQ(length, c.length);
        EXPECT_EQ(type, c.type);
    }
}

TEST(NapsterFraming, OverlongPayloadIsRefused)
{
    // The nines show whether a refused call writes to the header. 65536 is the first length that
    // needs more than 16 bits; cut to 16 it would read as 0.
    uint8_t header[NapsterHeaderSize] = {9, 9, 9, 9};
    EXPECT_FALSE(EncodeNapsterHeader(65536, MsgSearch, header));
    EXPECT_EQ(header[0], 9);

    std::string big(65536, 'x');
    // The three bytes must survive the refused call, and the accepted one must replace them: 4 +
    // 65535 is 65539, while appending would give 65542.
    std::vector<uint8_t> frame{1, 2, 3};
    EXPECT_FALSE(FrameNapsterMessage(MsgSearch, big.data(), big.size(), &frame));
    EXPECT_EQ(frame.size(), 3u);
    EXPECT_TRUE(FrameNapsterMessage(MsgSearch, big.data(), 65535, &frame));
    EXPECT_EQ(frame.size(), 65539u);
}

TEST(NapsterMessageRecord, CopiesByValue)
{
    CNapsterMessage empty;
    EXPECT_STREQ(empty.payload.Text(), "");
    CNapsterMessage a(MsgPing, "server");
    CNapsterMessage b = a;
    // Changing the copy must leave the source alone, in the text as well as in the type. The
    // checks read through the accessors and the fields in turn, so both must show the same values.
    b.payload += " changed";
    b.SetType(MsgPong);
    EXPECT_EQ(a.Type(), MsgPing);
    EXPECT_STREQ(a.Payload().Text(), "server");
    EXPECT_EQ(b.type, MsgPong);
    a = b;
    EXPECT_STREQ(a.payload.Text(), "server changed");
}

TEST(NapsterMessageNames, Table)
{
    struct Case {
        uint16_t type;
        const char* payload;
        const char* name;
    };
    // The text is the type's name, a colon and a space, then the payload, and the separator stays
    // when the payload is empty. Types 619 and 620 share one name. An unknown type is shown as a
    // signed 16-bit number, so 65535 becomes -1 and 32768 becomes -32768.
    const Case cases[] = {
        {0, "bad", "Login Error: bad"},
        {2, "nick pass", "Login: nick pass"},
        {221, "", "Upload Done Inform: "},
        {404, "oops", "Error: oops"},
        {619, "n", "Queue Limit: n"},
        {620, "n", "Queue Limit: n"},
        {605, "", "WhoWas Answer: "},
        {621, "hi", "MOTD: hi"},
        {402, "#c text", "Send Public Message: #c text"},
        {628, "w", "Wall: w"},
        {824, "e", "Public Emote: e"},
        {9999, "x", "Numeric 9999: x"},
        {65535, "lost", "Numeric -1: lost"},
        {32768, "", "Numeric -32768: "},
        {1, "", "Numeric 1: "},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(MessageName(CNapsterMessage(c.type, c.payload)).Text(), c.name) << c.type;
    }
}

// The 60 rows of the vocabulary with their exact names.
TEST(NapsterMessageNames, EveryRowOfTheVocabulary)
{
    struct Row {
        uint16_t type;
        const char* name;
    };
    const Row rows[] = {
        {0, "Login Error"},
        {2, "Login"},
        {3, "Login Ack"},
        {6, "Alternate Login"},
        {7, "Register Nick"},
        {8, "Register Ack"},
        {9, "Nick Taken"},
        {10, "Register Failed"},
        {100, "Add File"},
        {200, "Search"},
        {201, "Found"},
        {202, "Search End"},
        {203, "Download Req"},
        {204, "Download Ack"},
        {205, "Priv Message"},
        {206, "Download Refused"},
        {209, "User On"},
        {210, "User Off"},
        {211, "List User"},
        {212, "User File"},
        {213, "User Done"},
        {214, "Stats"},
        {215, "MD5 Search"},
        {216, "MD5 Search Match"},
        {217, "MD5 Search End"},
        {218, "Download Inform"},
        {219, "Download Done Inform"},
        {220, "Upload Inform"},
        {221, "Upload Done Inform"},
        {404, "Error"},
        {500, "Alt Download Req"},
        {501, "Alt Download Ack"},
        {603, "Whois"},
        {604, "Whois Answer"},
        {605, "WhoWas Answer"},
        {607, "Upload Request"},
        {608, "Upload Ack"},
        {619, "Queue Limit"},
        {620, "Queue Limit"},
        {621, "MOTD"},
        {751, "Ping"},
        {752, "Pong"},
        {400, "Join Channel"},
        {405, "Join Channel Ack"},
        {401, "Leave Channel"},
        {403, "Public Message"},
        {617, "List Channels"},
        {618, "Channel"},
        {207, "Add User Watch"},
        {301, "User Watch Added"},
        {302, "User Watch Not Added"},
        {303, "Remove User Watch"},
        {824, "Public Emote"},
        {406, "User Joined"},
        {407, "User Left"},
        {408, "Channel User"},
        {409, "Channel User End"},
        {410, "Channel Topic"},
        {402, "Send Public Message"},
        {628, "Wall"},
    };
    // Keeps the list in step with the 60 constants of EveryNamedConstantHasItsRow. A new message
    // type needs a row here, a constant there and both counts raised.
    static_assert(sizeof rows / sizeof rows[0] == 60);
    for (const Row& r : rows) {
        EXPECT_STREQ(MessageTypeName(r.type).Text(), r.name) << r.type;
    }

    // Every other type is "Numeric " and the type as a signed 16-bit number.
    for (int type = 0; type <= 65535; ++type) {
        // Covers all 65536 types, so a name without a row in this test fails too. The counter is
        // an int because a uint16_t would wrap to 0 after 65535 and the loop would never end.
        bool inTable = false;
        for (const Row& r : rows) {
            inTable = inTable || r.type == type;
        }
        if (inTable) {
            continue;
        }
        std::string expected = "Numeric " + std::to_string(static_cast<int16_t>(type));
        // ASSERT stops at the first mismatch; with EXPECT, one error in the numeric form could
        // report tens of thousands of failures.
        ASSERT_STREQ(MessageTypeName(static_cast<uint16_t>(type)).Text(), expected.c_str()) << type;
    }
}

// Checks only that each constant leads to some name and not to the numeric form. Which name
// belongs to which number is pinned by EveryRowOfTheVocabulary.
TEST(NapsterMessageNames, EveryNamedConstantHasItsRow)
{
    const uint16_t named[] = {
        MsgLoginError,
        MsgLogin,
        MsgLoginAck,
        MsgAlternateLogin,
        MsgRegisterNick,
        MsgRegisterAck,
        MsgNickTaken,
        MsgRegisterFailed,
        MsgAddFile,
        MsgSearch,
        MsgFound,
        MsgSearchEnd,
        MsgDownloadReq,
        MsgDownloadAck,
        MsgPrivMessage,
        MsgDownloadRefused,
        MsgAddUserWatch,
        MsgUserOn,
        MsgUserOff,
        MsgListUser,
        MsgUserFile,
        MsgUserDone,
        MsgStats,
        MsgMd5Search,
        MsgMd5SearchMatch,
        MsgMd5SearchEnd,
        MsgDownloadInform,
        MsgDownloadDoneInform,
        MsgUploadInform,
        MsgUploadDoneInform,
        MsgUserWatchAdded,
        MsgUserWatchNotAdded,
        MsgRemoveUserWatch,
        MsgJoinChannel,
        MsgLeaveChannel,
        MsgSendPublicMessage,
        MsgPublicMessage,
        MsgError,
        MsgJoinChannelAck,
        MsgUserJoined,
        MsgUserLeft,
        MsgChannelUser,
        MsgChannelUserEnd,
        MsgChannelTopic,
        MsgAltDownloadReq,
        MsgAltDownloadAck,
        MsgWhois,
        MsgWhoisAnswer,
        MsgWhoWasAnswer,
        MsgUploadRequest,
        MsgUploadAck,
        MsgQueueLimit,
        MsgRemoteQueueLimit,
        MsgListChannels,
        MsgChannel,
        MsgMotd,
        MsgWall,
        MsgPing,
        MsgPong,
        MsgPublicEmote,
    };
    static_assert(sizeof named / sizeof named[0] == 60);
    for (uint16_t type : named) {
        EXPECT_EQ(MessageTypeName(type).FindText("Numeric "), -1) << type;
    }
    // The lost connection has no name of its own, so it shows up as type 65535 does, which is -1
    // when read as signed.
    EXPECT_STREQ(MessageTypeName(MsgConnectionLost).Text(), "Numeric -1");
}

// A payload before the call, the field expected from it, and what must be left in the payload
// afterwards. The grammar and address tables share it.
struct FieldCase {
    const char* payload;
    const char* field;
    const char* rest;
};

TEST(NapsterFields, NextFieldGrammar)
{
    // Quotes are dropped wherever they stand and only switch off the splitting at spaces, so x"y
    // z"w is the single field xy zw. A quote that is never closed runs to the end of the payload.
    // In the last row the rest keeps its quotes, because only the field being taken is unquoted.
    const FieldCase cases[] = {
        {"abc def", "abc", "def"},
        {"\"C:\\mp3\\my song.mp3\" 1234", "C:\\mp3\\my song.mp3", "1234"},
        {"x\"y z\"w rest", "xy zw", "rest"},
        {"", "", ""},
        {"single", "single", ""},
        {"a   b", "a", "b"},          // runs of spaces are skipped
        {"a \t\r\nb c", "a", "b c"},  // the rest loses all leading white space
        {"a\tb c", "a\tb", "c"},      // only a space ends a field
        {" lead", "", "lead"},        // a leading space gives an empty field
        {"\"\" next", "", "next"},    // empty quoted field
        {"\"unterminated quote", "unterminated quote", ""},
        {"\"open  then end", "open  then end", ""},
        {"\"", "", ""},
        {"a\"", "a", ""},
        {"nick \"chat text with \"\"quotes\"\"\"", "nick", "\"chat text with \"\"quotes\"\"\""},
    };
    for (const FieldCase& c : cases) {
        Estring payload(c.payload);
        // NextField cuts the field off the string it is given, so payload holds the rest
        // afterwards. That is what lets callers read a message by repeated calls.
        Estring field = NextField(payload);
        EXPECT_STREQ(field.Text(), c.field) << c.payload;
        EXPECT_STREQ(payload.Text(), c.rest) << c.payload;
    }
}

TEST(NapsterFields, NextFieldWalksAFoundReply)
{
    Estring payload(
        "\"C:\\shared\\Band - Title.mp3\" 0123456789abcdef0123456789abcdef 4000000 128 44100 250 ann 16777343 3");
    const char* expected[] = {"C:\\shared\\Band - Title.mp3", "0123456789abcdef0123456789abcdef", "4000000", "128",
        "44100", "250", "ann"};
    // The order of the calls is the order of the fields in the reply: seven text fields, then the
    // address, then a number.
    for (const char* e : expected) {
        EXPECT_STREQ(NextField(payload).Text(), e);
    }
    // 16777343 is 0x0100007f. Taken low byte first, the bytes are 7f, 00, 00 and 01, hence
    // 127.0.0.1.
    EXPECT_STREQ(NextAddressField(payload).Text(), "127.0.0.1");
    EXPECT_EQ(ToInt(NextField(payload)), 3);
    EXPECT_STREQ(payload.Text(), "");
    // Reading past the end gives an empty field again, so a reply with missing fields at its end
    // yields empty text for them.
    EXPECT_STREQ(NextField(payload).Text(), "");
}

TEST(NapsterFields, NextAddressFieldTable)
{
    const FieldCase cases[] = {
        {"16777343 next", "127.0.0.1", "next"},
        {"3232235777", "1.1.168.192", ""},  // above 2^31 keeps its bits
        {"4294967295", "255.255.255.255", ""},
        {"0", "0.0.0.0", ""},
        {"", "0.0.0.0", ""},
        {"junk rest", "0.0.0.0", "rest"},
        {"-1", "255.255.255.255", ""},
    };
    for (const FieldCase& c : cases) {
        Estring payload(c.payload);
        EXPECT_STREQ(NextAddressField(payload).Text(), c.field) << c.payload;
        EXPECT_STREQ(payload.Text(), c.rest) << c.payload;
    }
}

TEST(NapsterFields, CheckedFieldsRefuseNumbersThatDoNotFit)
{
    struct Case {
        const char* payload;
        bool address;  // read with NextAddressField, else 0..65535
        bool fits;
        const char* shown;  // the address, or the number
        const char* rest;
    };
    // 4294967295 is the largest 32-bit value, so 4294967296 is the first address refused. The
    // number of twenty nines does not even fit 64 bits and must be refused, not wrapped. An empty
    // address field counts as 0 and fits. A refused field is still taken off the payload.
    const Case cases[] = {
        {"16777343 next", true, true, "127.0.0.1", "next"},
        {"4294967295", true, true, "255.255.255.255", ""},
        {"4294967296 x", true, false, "", "x"},
        {"-1", true, false, "", ""},
        {"", true, true, "0.0.0.0", ""},
        {"6699 rest", false, true, "6699", "rest"},
        {"65536", false, false, "", ""},
        {"99999999999999999999 y", false, false, "", "y"},
        {"-5", false, false, "", ""},
    };
    for (const Case& c : cases) {
        Estring payload(c.payload);
        if (c.address) {
            Estring address;
            EXPECT_EQ(NextAddressField(payload, &address), c.fits) << c.payload;
            EXPECT_STREQ(address.Text(), c.shown) << c.payload;
        } else {
            // -7 lies outside the accepted range 0 to 65535, so finding it afterwards proves that
            // a refused number left the output alone.
            int64_t value = -7;
            EXPECT_EQ(NextNumberField(payload, 0, UINT16_MAX, &value), c.fits) << c.payload;
            // stoll runs only for rows that fit; the others have an empty shown, on which it would
            // throw.
            EXPECT_EQ(value, c.fits ? std::stoll(c.shown) : -7) << c.payload;
        }
        EXPECT_STREQ(payload.Text(), c.rest) << c.payload;
    }
}

TEST(NapsterFields, AddressConversionBothWays)
{
    struct Case {
        const char* dotted;
        bool valid;
        uint32_t value;
    };
    const Case cases[] = {
        {"127.0.0.1", true, 16777343u},
        {"192.168.1.1", true, 16885952u},
        {"255.255.255.255", true, 0xffffffffu},
        {"0.0.0.0", true, 0},
        {"256.0.0.1", false, 0},
        {"1.2.3", false, 0},
        {"1.2.3.4.5", false, 0},
        {"1..3.4", false, 0},
        {"a.b.c.d", false, 0},
        {"", false, 0},
        {"0001.2.3.4", false, 0},
    };
    for (const Case& c : cases) {
        uint32_t value = 12345;
        EXPECT_EQ(AddressValue(c.dotted, &value), c.valid) << c.dotted;
        if (c.valid) {
            EXPECT_EQ(value, c.value) << c.dotted;
            // Turning the value back into text must give the same string, which ties both
            // conversions to one byte order.
            EXPECT_STREQ(AddressText(value).Text(), c.dotted);
        } else {
            // The starting value 12345 must still be there, so a caller's earlier value survives a
            // failed conversion.
            EXPECT_EQ(value, 12345u) << c.dotted;
        }
    }
    uint32_t unused = 0;
    // A null text is refused like a malformed one, with false and no crash.
    EXPECT_FALSE(AddressValue(nullptr, &unused));
}

}  // namespace
