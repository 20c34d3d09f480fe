// Typed lines taken apart into a command and its arguments, the requests
// the channel operators' commands make, and private actions.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "app/chat/ChatCommand.h"

namespace {

using K = ChatCommandKind;
constexpr ChatPlace Ch = ChatPlace::Channel;
constexpr ChatPlace Pm = ChatPlace::Private;

}  // namespace

TEST(ChatCommand, LinesAreTakenApartIntoCommandAndArguments)
{
    struct Case {
        const char* line;
        ChatPlace place;
        K kind;
        const char* target;
        const char* text;
    } cases[] = {
        {"hello all", Ch, K::Text, "", "hello all"},
        {"see a/b and /me", Pm, K::Text, "", "see a/b and /me"},
        {"//me is not a command", Ch, K::Text, "", "/me is not a command"},
        {"/me waves", Pm, K::Me, "", "waves"},
        {"/ME dances", Ch, K::Me, "", "dances"},
        {"/topic New songs every day", Ch, K::Topic, "", "New songs every day"},
        {"/topic", Ch, K::Topic, "", ""},
        {"/topic in private", Pm, K::NotHere, "", ""},
        {"/join #jazz", Pm, K::Join, "#jazz", ""},
        {"/join", Ch, K::Incomplete, "", ""},
        {"/part", Ch, K::Part, "", ""},
        {"/part", Pm, K::Incomplete, "", ""},
        {"/leave #jazz", Pm, K::Part, "#jazz", ""},
        {"/msg bob are you there?", Ch, K::Msg, "bob", "are you there?"},
        {"/msg bob", Ch, K::Incomplete, "bob", ""},
        {"/query carl", Ch, K::Query, "carl", ""},
        {"/query carl hi carl", Pm, K::Query, "carl", "hi carl"},
        {"/whois dave", Pm, K::Whois, "dave", ""},
        {"/ping   dave", Ch, K::Ping, "dave", ""},
        {"/ping", Ch, K::Incomplete, "", ""},
        {"/ignore eve", Pm, K::Ignore, "eve", ""},
        {"/Unignore eve", Ch, K::Unignore, "eve", ""},
        {"/help", Pm, K::Help, "", ""},
        {"/kick bob flooding the channel", Ch, K::Kick, "bob", "flooding the channel"},
        {"/kick bob", Pm, K::NotHere, "", ""},
        {"/kick", Ch, K::Incomplete, "", ""},
        {"/ban bob", Ch, K::Ban, "bob", ""},
        {"/unban 10.0.0.1", Ch, K::Unban, "10.0.0.1", ""},
        {"/clearbans", Ch, K::ClearBans, "", ""},
        {"/op bob carl", Ch, K::Op, "bob", "carl"},
        {"/deop bob", Ch, K::Deop, "bob", ""},
        {"/voice bob", Ch, K::Voice, "bob", ""},
        {"/devoice bob", Ch, K::Devoice, "bob", ""},
        {"/muzzle bob be quiet", Ch, K::Muzzle, "bob", "be quiet"},
        {"/unmuzzle bob", Ch, K::Unmuzzle, "bob", ""},
        {"/invite bob", Ch, K::Invite, "bob", ""},
        {"/clear closing time", Ch, K::Clear, "", "closing time"},
        {"/quit now", Ch, K::Unknown, "", "now"},
        {"/", Pm, K::Unknown, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        CChatCommand command = ParseChatCommand(c.line, c.place);
        EXPECT_EQ(command.kind, c.kind);
        EXPECT_STREQ(command.target.Text(), c.target);
        if (c.kind != K::NotHere) {
            EXPECT_STREQ(command.text.Text(), c.text);
        }
        const std::string line = c.line;
        if (c.kind == K::Unknown || c.kind == K::NotHere) {
            EXPECT_EQ("/" + std::string(command.name.Text()), line.substr(0, line.find(' '))) << "named in the answer";
        }
        if (c.kind == K::Incomplete) {
            ASSERT_NE(command.info, nullptr) << "the usage to show";
        }
    }
}

TEST(ChatCommand, TheOperatorsCommandsMakeTheServersRequests)
{
    struct Case {
        const char* line;
        uint16_t type;
        const char* payload;
    } cases[] = {
        {"/kick bob", 829, "#rock bob"},
        {"/kick bob too \"loud\"", 829, "#rock bob \"too 'loud'\""},
        {"/ban bob spam", 422, "#rock bob \"spam\""},
        {"/unban bob", 423, "#rock bob"},
        {"/clearbans", 424, "#rock"},
        {"/op bob carl", 10204, "#rock bob carl"},
        {"/deop bob", 10205, "#rock bob"},
        {"/voice bob", 10211, "#rock bob"},
        {"/devoice bob carl", 10212, "#rock bob carl"},
        {"/muzzle bob hush", 10213, "#rock bob \"hush\""},
        {"/unmuzzle bob", 10214, "#rock bob"},
        {"/invite bob", 10210, "#rock bob"},
        {"/clear", 820, "#rock"},
        {"/clear last call", 820, "#rock \"last call\""},
        {"/topic not a request here", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        CNapsterMessage m = ChannelCommandMessage(ParseChatCommand(c.line, Ch), "#rock");
        EXPECT_EQ(m.Type(), c.type);
        EXPECT_STREQ(m.Payload().Text(), c.payload);
    }
}

TEST(ChatCommand, HelpHasEveryCommandOnceAndTheOperatorsOnesOnlyInChannels)
{
    std::set<std::string> names;
    for (const CChatCommandInfo& info : ChatCommandTable()) {
        EXPECT_TRUE(names.insert(info.name).second) << info.name;
        EXPECT_EQ(std::string(info.usage).rfind(std::string("/") + info.name, 0), 0u) << info.usage;
        CChatCommand inPrivate = ParseChatCommand(Estring("/") + info.name, Pm);
        EXPECT_EQ(inPrivate.kind == K::NotHere, info.channelOnly) << info.name;
    }
    for (const char* wanted : {"join", "part", "msg", "query", "whois", "ping", "ignore", "unignore", "me", "topic",
             "help", "kick", "ban", "op", "voice", "clear"})
        EXPECT_EQ(names.count(wanted), 1u) << wanted;
}

TEST(ChatCommand, PrivateActionsGoOutAndComeInAsOtherClientsSendThem)
{
    EXPECT_STREQ(PrivateActionMessage("waves").Text(), "\001ACTION waves\001");
    struct Case {
        const char* message;
        bool action;
        const char* text;
    } cases[] = {
        {"\001ACTION waves\001", true, "waves"},
        {"\001action waves", true, "waves"},  // no closing byte, other letter case
        {"\001ACTION\001", true, ""},
        {"\001ACTIONS no", false, ""},
        {"ACTION waves", false, ""},
        {"hello", false, ""},
        {"", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        Estring text;
        EXPECT_EQ(PrivateActionText(c.message, text), c.action);
        if (c.action) {
            EXPECT_STREQ(text.Text(), c.text);
        }
    }
}
