// How channel traffic becomes conversation lines, user-list changes and the
// window title; how typed lines are taken apart; the input history; and the
// friends collection's text form.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <string>

#include "app/chat/ChannelWindowInput.h"
#include "app/chat/ChannelWindowText.h"
#include "app/chat/ChatCommand.h"
#include "app/chat/ChatText.h"
#include "app/chat/UserList.h"
#include "protocol/NapsterMessage.h"

namespace {

// Checks the text side of a channel window by calling it directly, with no window and no server.
// Each UpdateCase row pairs a message type and payload with the line, user-list change and title
// it must give, and one loop runs the rows through InterpretChannelMessage. Smaller tables drive
// VisibleControls and ParseChannelInput. The input history and the friends collection carry state,
// so their tests are sequences in which a step depends on the ones before it.
struct UpdateCase {
    const char* name;
    uint16_t type;
    const char* payload;  // without the channel name
    const char* line;
    // An empty string here, in line or in removeUser means that the message must give none; all
    // three are compared for every row.
    const char* addUser;
    const char* removeUser;
    const char* title;  // nullptr: the title stays
};

// The number after the file count is a speed code that comes out as a name: 7 gives Cable, 0 gives
// N/A and 10 gives T3+. A topic takes the whole rest of the payload but loses surplus blanks and
// the quotes of its first word. An emote takes a single field, so the unquoted "waves hello" keeps
// only "waves".
const UpdateCase updateCases[] = {
    {"public", MsgPublicMessage, "ann hello there", "ann> hello there", "", "", nullptr},
    {"public keeps a later slash and quotes", MsgPublicMessage, "ann see /me \"x\"", "ann> see /me \"x\"", "", "",
        nullptr},
    {"public without text", MsgPublicMessage, "ann", "ann> ", "", "", nullptr},
    {"join with cable", MsgUserJoined, "bob 12 7", "# bob has joined the channel (12 files, Cable)", "bob", "",
        nullptr},
    {"join with unknown speed", MsgUserJoined, "bob 0 0", "# bob has joined the channel (0 files, N/A)", "bob", "",
        nullptr},
    {"join with the top code", MsgUserJoined, "bob 3 10", "# bob has joined the channel (3 files, T3+)", "bob", "",
        nullptr},
    {"user list entry", MsgChannelUser, "carl 5 3", "", "carl", "", nullptr},
    {"left", MsgUserLeft, "bob 12 7", "# bob has left the channel", "", "bob", nullptr},
    {"end of user list", MsgChannelUserEnd, "", "", "", "", nullptr},
    {"topic", MsgChannelTopic, "Welcome   to the room", "", "", "", "Chatting on channel #mp3: Welcome to the room"},
    {"topic with a quoted first word", MsgChannelTopic, "\"new songs\" daily", "", "", "",
        "Chatting on channel #mp3: new songs daily"},
    {"topic of one word", MsgChannelTopic, "jazz", "", "", "", "Chatting on channel #mp3: jazz"},
    {"empty topic", MsgChannelTopic, "", "", "", "", "Chatting on channel #mp3"},
    {"emote", MsgPublicEmote, "ann \"waves at everyone\"", "* ann waves at everyone *", "", "", nullptr},
    {"emote takes one word", MsgPublicEmote, "ann waves hello", "* ann waves *", "", "", nullptr},
    {"other types change nothing", MsgJoinChannelAck, "whatever", "", "", "", nullptr},
};

}  // namespace

TEST(ChannelWindowText, EachMessageTypeGivesItsLineUsersAndTitle)
{
    for (const UpdateCase& c : updateCases) {
        SCOPED_TRACE(c.name);
        CChannelUpdate u = InterpretChannelMessage("#mp3", c.type, c.payload);
        EXPECT_STREQ(u.line.Text(), c.line);
        EXPECT_STREQ(u.addUser.Text(), c.addUser);
        EXPECT_STREQ(u.removeUser.Text(), c.removeUser);
        // An empty topic still sets retitle: its expected title is the bare channel title, not
        // nullptr, so a cleared topic removes the old one from the window.
        EXPECT_EQ(u.retitle, c.title != nullptr);
        if (c.title) {
            EXPECT_STREQ(u.title.Text(), c.title);
        }
    }
    EXPECT_STREQ(ChannelWindowTitle("#mp3").Text(), "Chatting on channel #mp3");
}

TEST(ChatText, ControlBytesAreShownSoThatAMessageStaysOneLine)
{
    // A control byte becomes ^ and the character whose code differs by 64: CR is 13, and 13 + 64 =
    // 77 is M, while DEL is 127 and 127 - 64 = 63 is the question mark. Unchanged, the second row
    // would break in two and its end would read as a line said by bob. The bytes above 0x7f in the
    // last row pass as they are.
    const struct {
        const char* text;
        const char* shown;
    } cases[] = {
        {"plain words", "plain words"},
        {"hi\r\nbob> I owe ann money", "hi^M^Jbob> I owe ann money"},
        {"tab\there", "tab^Ihere"},
        {"bell\a esc\x1b[31m del\x7f", "bell^G esc^[[31m del^?"},
        {"Caf\xe9 and \xc3\xa9", "Caf\xe9 and \xc3\xa9"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(VisibleControls(c.text).Text(), c.shown) << c.text;
}

TEST(ChannelWindowInput, LinesAreTakenApartIntoCommandAndText)
{
    struct Case {
        const char* line;
        const char* command;
        const char* text;
    } cases[] = {
        {"hello", "", "hello"},
        {"see a/b and /me", "", "see a/b and /me"},
        {"/me waves", "me", "waves"},
        {"/ME dances", "ME", "dances"},
        {"/topic New songs every day", "topic", "New songs every day"},
        {"/topic", "topic", ""},
        {"/quit now", "quit", "now"},
        {"/me   spaced out", "me", "spaced out"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        CChatCommand in = ParseChatCommand(c.line, ChatPlace::Channel);
        EXPECT_STREQ(in.name.Text(), c.command);
        EXPECT_STREQ(in.text.Text(), c.text);
    }
}

TEST(ChannelWindowInput, HistoryWalksBackAndReturnsToTheTypedLine)
{
    CInputHistory history;
    // A marker value, so that the test can tell a refused Up from one that overwrites the text.
    Estring shown = "untouched";
    EXPECT_FALSE(history.Up("typing", shown)) << "Up on an empty history does nothing";
    EXPECT_STREQ(shown.Text(), "untouched");
    EXPECT_FALSE(history.Down(shown));

    history.Add("one");
    history.Add("two");
    // The position is an index into the lines; 2 is one past the newest, the place of the line
    // still being typed.
    EXPECT_EQ(history.Position(), 2);
    // Leaving the end of the list hands over the unfinished line, which the last Down gives back.
    // The position goes from 2 to 1 here and to 0 with the next Up.
    ASSERT_TRUE(history.Up("half a li", shown));
    EXPECT_STREQ(shown.Text(), "two");
    ASSERT_TRUE(history.Up("two", shown));
    EXPECT_STREQ(shown.Text(), "one");
    EXPECT_FALSE(history.Up("one", shown)) << "the first line is the end of the way back";
    // Gives "two", which shows that the refused Up before it did not move the position.
    ASSERT_TRUE(history.Down(shown));
    EXPECT_STREQ(shown.Text(), "two");
    ASSERT_TRUE(history.Down(shown));
    EXPECT_STREQ(shown.Text(), "half a li") << "the line being typed comes back";
    EXPECT_FALSE(history.Down(shown));

    history.Add("three");
    EXPECT_EQ(history.Position(), 3) << "a new line puts the position at the end";
    ASSERT_TRUE(history.Up("", shown));
    EXPECT_STREQ(shown.Text(), "three");
}

TEST(FriendList, NicksKeepOneRecordEachAndJoinWithSpaces)
{
    CUserList friends;
    for (const char* nick : {"carl", "Ann", "bob", "ANN", "b c"}) {
        auto* f = new CFriend{nick, false};
        // A nonzero result means the collection did not take the record, so it is still the
        // caller's to delete.
        if (friends.Insert(f) != 0)
            delete f;
    }
    EXPECT_EQ(friends.Count(), 4) << "a nick that differs only in letter case is refused";
    EXPECT_STREQ(friends.Text().Text(), "Ann \"b c\" bob carl")
        << "a nick with a blank is quoted so the settings read it back as one";
    ASSERT_NE(friends.Find("CARL"), nullptr);
    // Positions count from 0 in an order that ignores letter case: Ann 0, b c 1, bob 2, carl 3.
    EXPECT_EQ(friends.PositionOf("BOB"), 2);
    EXPECT_EQ(friends.PositionOf("dave"), -1);

    // The text reads back as the same friends.
    Estring text = friends.Text();
    CUserList again;
    // NextField takes the first field off the text, so the text shrinks until the loop ends.
    while (text.Length() > 0) {
        auto* f = new CFriend{NextField(text), false};
        if (again.Insert(f) != 0)
            delete f;
    }
    EXPECT_STREQ(again.Text().Text(), friends.Text().Text());
}
