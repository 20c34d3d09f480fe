// The peer request parser on its own: the first word in every shape it
// comes in, and the fields of the line after it.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <string>

#include "transfer/PeerRequestParser.h"

namespace {

TEST(PeerRequestParser, TellsTheWordAndWhatFollowsIt)
{
    const struct {
        std::string received;
        PeerParse parse;
        PeerWord word;
        std::string rest;
    } cases[] = {
        {"", PeerParse::NeedMore, PeerWord::Unknown, ""},
        {"G", PeerParse::NeedMore, PeerWord::Unknown, ""},
        {"ge", PeerParse::NeedMore, PeerWord::Unknown, ""},
        {"SEN", PeerParse::NeedMore, PeerWord::Unknown, ""},
        {"GET", PeerParse::Whole, PeerWord::Get, ""},
        {"get", PeerParse::Whole, PeerWord::Get, ""},
        {"GETnick \"C:\\a.mp3\" 5", PeerParse::Whole, PeerWord::Get, "nick \"C:\\a.mp3\" 5"},
        {"GETLIST", PeerParse::Whole, PeerWord::GetList, ""},
        {"GETLIST\r\n", PeerParse::Whole, PeerWord::GetList, ""},
        // A nick that starts with LIST is a download.
        {"GETLISTENER \"C:\\a.mp3\" 0", PeerParse::Whole, PeerWord::Get, "LISTENER \"C:\\a.mp3\" 0"},
        {"SEND", PeerParse::Whole, PeerWord::Send, ""},
        {"SENDvic \"C:\\a.mp3\" 10", PeerParse::Whole, PeerWord::Send, "vic \"C:\\a.mp3\" 10"},
        {"SENDLIST vic\n", PeerParse::Whole, PeerWord::SendList, "vic\n"},
        {"SENDLIST\nvic\n", PeerParse::Whole, PeerWord::SendList, "\nvic\n"},
        {"SENDLISTER \"C:\\a.mp3\" 10", PeerParse::Whole, PeerWord::Send, "LISTER \"C:\\a.mp3\" 10"},
        {"HELLO", PeerParse::Whole, PeerWord::Unknown, ""},
        {"X", PeerParse::Whole, PeerWord::Unknown, ""},
        {std::string("G\0T", 3), PeerParse::Whole, PeerWord::Unknown, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.received);
        PeerRequest request;
        EXPECT_EQ(ParsePeerWord(c.received, request), c.parse);
        EXPECT_EQ(request.word, c.word);
        EXPECT_EQ(request.rest, c.rest);
        EXPECT_EQ(request.received, c.received);
    }
}

TEST(PeerRequestParser, ReadsTheFieldsOfARequestLine)
{
    const struct {
        std::string line;
        PeerParse parse;
        const char* nick;
        const char* fileName;
        const char* numberField;
        int64_t number;
    } cases[] = {
        {"bob \"C:\\a b\\Song.mp3\" 1000", PeerParse::Whole, "bob", "C:\\a b\\Song.mp3", "1000", 1000},
        {"bob \"C:\\Song.mp3\" 0\r\n", PeerParse::Whole, "bob", "C:\\Song.mp3", "0\r\n", 0},
        {"bob C:\\Song.mp3 7", PeerParse::Whole, "bob", "C:\\Song.mp3", "7", 7},
        {"bob \"C:\\Song.mp3\" -5", PeerParse::Whole, "bob", "C:\\Song.mp3", "-5", -5},
        {"bob \"C:\\Song.mp3\" 9223372036854775807", PeerParse::Whole, "bob", "C:\\Song.mp3", "9223372036854775807",
            INT64_MAX},
        {"bob \"C:\\Song.mp3\" 99999999999999999999", PeerParse::BadNumber, "bob", "C:\\Song.mp3",
            "99999999999999999999", 0},
        // Read as the offsets of other clients always were: no digits is 0.
        {"bob \"C:\\Song.mp3\" many", PeerParse::Whole, "bob", "C:\\Song.mp3", "many", 0},
        {"bob \"C:\\Song.mp3\" ", PeerParse::NeedMore, "", "", "", 0},
        {"bob \"C:\\So", PeerParse::NeedMore, "", "", "", 0},
        {"", PeerParse::NeedMore, "", "", "", 0},
        // Text ends at a NUL, so what follows it is not the offset.
        {std::string("bob \"C:\\Song.mp3\" 12\0"
                     "34",
             22),
            PeerParse::Whole, "bob", "C:\\Song.mp3", "12", 12},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        PeerLine line;
        EXPECT_EQ(ParsePeerLine(c.line, line), c.parse);
        EXPECT_STREQ(line.nick.Text(), c.nick);
        EXPECT_STREQ(line.fileName.Text(), c.fileName);
        EXPECT_STREQ(line.rawFileName.Text(), c.fileName);
        EXPECT_STREQ(line.numberField.Text(), c.numberField);
        if (c.parse == PeerParse::Whole) {
            EXPECT_EQ(line.number, c.number);
        }
    }
}

}  // namespace
