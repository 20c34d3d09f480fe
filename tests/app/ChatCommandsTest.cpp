// Chat commands typed into chat and channel windows, through the test
// server: what goes out, what the server answers, what the window says.
// ann is the main window's user and makes the channel (so she is its
// operator); bob and carl are bare sessions.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "ChatTestSupport.h"
#include "MainWindowFixture.h"
#include "app/chat/ChatWindowCollections.h"
#include "app/resources/ResourceIds.h"
#include "app/session/SessionController.h"
#include "toolkit/PMWin.h"

using namespace chattest;

namespace {

class ChatCommands : public ChatFixture {
protected:
    void SetUp() override
    {
        ChatFixture::SetUp();
        ASSERT_TRUE(LoginMain("ann"));
        ASSERT_TRUE(LoginPeer(bob));
    }

    // A channel joined by its name typed on the Chat page.
    PMChannelWindow* JoinTyped(const char* name)
    {
        main->ChatPage().channelEntry.SetText(name);
        apptest::Click(main->ChatPage(), IdJoinChannelButton);
        PMChannelWindow* w = main->ChannelWindows().Find(name);
        EXPECT_NE(w, nullptr) << name;
        EXPECT_EQ(Text(main->ChatPage().channelEntry.hwnd), "") << "the field empties";
        if (w) {
            EXPECT_TRUE(testsupport::WaitForEvents([&] { return w->UserCount() == 1; }));
        }
        return w;
    }

    bool AnnSent(int type, const std::string& payload)
    {
        return testsupport::WaitForEvents([&] {
            std::vector<std::string> sent = FromAnn(type);
            return std::find(sent.begin(), sent.end(), payload) != sent.end();
        });
    }
    bool BobGot(uint16_t type, const std::string& payload)
    {
        return testsupport::WaitForEvents([&] {
            for (const CNapsterMessage& m : bob.Received(type))
                if (payload == m.Payload().Text())
                    return true;
            return false;
        });
    }
    bool HasLine(HWND mle, const std::string& line)
    {
        return testsupport::WaitForEvents([&] {
            std::vector<std::string> lines = Lines(mle);
            return std::find(lines.begin(), lines.end(), line) != lines.end();
        });
    }
    bool BobJoins(PMChannelWindow* w, int users)
    {
        bob.session.JoinChannel(w->channel);
        return testsupport::WaitForEvents([&] { return w->UserCount() == users; });
    }
    // Nothing of what ann typed went out as a message.
    void NothingSentAsText(const std::string& word)
    {
        testsupport::ProcessEventsFor(100);
        for (int type : {205, 402, 824})
            for (const std::string& payload : FromAnn(type))
                EXPECT_EQ(payload.find(word), std::string::npos) << type << " " << payload;
    }

    CPeer bob{server, "bob"};
};

}  // namespace

TEST_F(ChatCommands, TheOperatorsCommandsReachTheServerAndTakeEffect)
{
    PMChannelWindow* rock = JoinTyped("#rock");
    ASSERT_NE(rock, nullptr);
    EXPECT_TRUE(AnnSent(400, "#rock"));
    ASSERT_TRUE(BobJoins(rock, 2));

    Type(rock->input.hwnd, "/op bob");
    EXPECT_TRUE(AnnSent(10204, "#rock bob"));
    EXPECT_TRUE(BobGot(404, "ann opped you on channel #rock"));
    Type(rock->input.hwnd, "/deop bob");
    EXPECT_TRUE(AnnSent(10205, "#rock bob"));
    Type(rock->input.hwnd, "/voice bob");
    EXPECT_TRUE(AnnSent(10211, "#rock bob"));
    EXPECT_TRUE(BobGot(404, "ann voiced you on channel #rock"));
    Type(rock->input.hwnd, "/devoice bob");
    EXPECT_TRUE(AnnSent(10212, "#rock bob"));

    Type(rock->input.hwnd, "/muzzle bob hush now");
    EXPECT_TRUE(AnnSent(10213, "#rock bob \"hush now\""));
    EXPECT_TRUE(BobGot(404, "ann muzzled you on channel #rock: hush now"));
    bob.session.SendPublicMessage("#rock", "can I speak?", false);
    EXPECT_TRUE(BobGot(404, "You are muzzled on channel #rock"));
    Type(rock->input.hwnd, "/unmuzzle bob");
    EXPECT_TRUE(AnnSent(10214, "#rock bob"));

    Type(rock->input.hwnd, "/kick bob flooding");
    EXPECT_TRUE(AnnSent(829, "#rock bob \"flooding\""));
    EXPECT_TRUE(BobGot(401, "#rock"));
    EXPECT_TRUE(BobGot(404, "You were kicked from channel #rock by ann: flooding"));
    EXPECT_TRUE(testsupport::WaitForEvents([&] { return rock->UserCount() == 1; })) << "bob left the user list";

    Type(rock->input.hwnd, "/ban bob");
    EXPECT_TRUE(AnnSent(422, "#rock bob"));
    bob.session.JoinChannel("#rock");
    EXPECT_TRUE(BobGot(404, "You are banned from channel #rock"));
    Type(rock->input.hwnd, "/unban bob");
    EXPECT_TRUE(AnnSent(423, "#rock bob"));
    ASSERT_TRUE(BobJoins(rock, 2)) << "unbanned, bob gets in again";
    Type(rock->input.hwnd, "/clearbans");
    EXPECT_TRUE(AnnSent(424, "#rock"));
    Type(rock->input.hwnd, "/invite carl");
    EXPECT_TRUE(AnnSent(10210, "#rock carl"));

    Type(rock->input.hwnd, "/clear closing time");
    EXPECT_TRUE(AnnSent(820, "#rock \"closing time\""));
    EXPECT_TRUE(BobGot(404, "You were kicked from channel #rock by ann: closing time"));
    EXPECT_TRUE(testsupport::WaitForEvents([&] { return rock->UserCount() == 1; }));

    // What the server tells the operators comes back to ann too.
    EXPECT_NE(main->LoginPage().LogText().FindText("ann kicked bob out of channel #rock: flooding"), -1);
    NothingSentAsText("bob");
}

TEST_F(ChatCommands, AnOperatorsCommandFromSomeoneElseIsRefusedByTheServer)
{
    PMChannelWindow* rock = JoinTyped("#rock");
    ASSERT_NE(rock, nullptr);
    ASSERT_TRUE(BobJoins(rock, 2));
    // bob is no operator: the server says so, to bob alone.
    ASSERT_TRUE(bob.session.Send(CNapsterMessage(MsgKickUser, "#rock ann")) == 0);
    EXPECT_TRUE(BobGot(404, "channel operation failed: you are not channel operator"));
    testsupport::ProcessEventsFor(100);
    EXPECT_EQ(rock->UserCount(), 2);
}

TEST_F(ChatCommands, CommandsInAPrivateWindow)
{
    PMChatWindow* w = main->OpenChatWindow("bob");
    ASSERT_NE(w, nullptr);
    HWND talk = w->conversation.hwnd;

    Type(w->input.hwnd, "/me waves");
    EXPECT_TRUE(BobGot(205, "ann \001ACTION waves\001")) << "a private action, as other clients send it";
    EXPECT_TRUE(HasLine(talk, "* ann waves"));
    ASSERT_TRUE(bob.session.SendPrivateMessage("ann", "\001ACTION grins\001"));
    EXPECT_TRUE(HasLine(talk, "* bob grins"));

    Type(w->input.hwnd, "/kick bob");
    EXPECT_TRUE(HasLine(talk, "# /kick works in channel windows only"));
    Type(w->input.hwnd, "/frobnicate now");
    EXPECT_TRUE(HasLine(talk, "# Unknown command: frobnicate"));
    Type(w->input.hwnd, "/msg");
    EXPECT_TRUE(HasLine(talk, "# Usage: /msg nick text"));
    NothingSentAsText("frobnicate");
    NothingSentAsText("kick");
    EXPECT_TRUE(FromAnn(829).empty());

    Type(w->input.hwnd, "/help");
    EXPECT_TRUE(HasLine(talk, "***   /msg nick text - a private message"));
    for (const std::string& line : Lines(talk))
        EXPECT_NE(line.rfind("***   /kick", 0), 0u) << "the operators' commands are not listed here";

    Type(w->input.hwnd, "/ping bob");
    EXPECT_TRUE(HasLine(talk, "*** Pinging bob"));
    EXPECT_TRUE(AnnSent(751, "bob"));

    Type(w->input.hwnd, "/ignore carl");
    EXPECT_TRUE(HasLine(talk, "*** carl is ignored"));
    EXPECT_TRUE(main->Session().IsIgnored("carl"));
    Type(w->input.hwnd, "/ignore carl");
    EXPECT_TRUE(HasLine(talk, "*** carl is ignored already"));
    Type(w->input.hwnd, "/unignore carl");
    EXPECT_TRUE(HasLine(talk, "*** carl is no longer ignored"));
    EXPECT_FALSE(main->Session().IsIgnored("carl"));

    Type(w->input.hwnd, "/query dave hello dave");
    PMChatWindow* dave = main->ChatWindows().Find("dave");
    ASSERT_NE(dave, nullptr);
    EXPECT_TRUE(AnnSent(205, "dave hello dave"));
    EXPECT_TRUE(HasLine(dave->conversation.hwnd, "ann> hello dave"));

    Type(w->input.hwnd, "/join #blues");
    EXPECT_NE(main->ChannelWindows().Find("#blues"), nullptr);
    EXPECT_TRUE(AnnSent(400, "#blues"));
    Type(w->input.hwnd, "/part #blues");
    EXPECT_TRUE(AnnSent(401, "#blues"));
    EXPECT_EQ(main->ChannelWindows().Find("#blues"), nullptr);

    Type(w->input.hwnd, "//not a command");
    EXPECT_TRUE(BobGot(205, "ann /not a command"));
}

TEST_F(ChatCommands, MsgTopicHelpAndPartInAChannelWindow)
{
    PMChannelWindow* rock = JoinTyped("#rock");
    ASSERT_NE(rock, nullptr);
    HWND talk = rock->conversation.hwnd;

    Type(rock->input.hwnd, "/msg bob psst");
    EXPECT_TRUE(BobGot(205, "ann psst"));
    EXPECT_TRUE(HasLine(talk, "-> bob: psst"));
    Type(rock->input.hwnd, "/topic Loud and proud");
    EXPECT_TRUE(AnnSent(410, "#rock Loud and proud"));
    Type(rock->input.hwnd, "/help");
    EXPECT_TRUE(HasLine(talk, "***   /kick nick [reason] - put a user out of the channel"));
    Type(rock->input.hwnd, "/me rocks");
    EXPECT_TRUE(AnnSent(824, "#rock \"rocks\""));

    // Its own window goes once the line is handled, and leaves the channel.
    Type(rock->input.hwnd, "/part");
    EXPECT_TRUE(testsupport::WaitForEvents([&] { return main->ChannelWindows().Find("#rock") == nullptr; }));
    EXPECT_TRUE(AnnSent(401, "#rock"));
}

TEST_F(ChatCommands, EnterInTheChannelFieldJoinsTheTypedChannelNotAFriend)
{
    main->ChatPage().channelEntry.SetText("  #folk  ");
    main->ChatPage().channelEntry.SetFocus();
    // Enter in a field presses the page's default button ("Add").
    apptest::Click(main->ChatPage(), IdAddFriendButton);
    EXPECT_NE(main->ChannelWindows().Find("#folk"), nullptr);
    EXPECT_TRUE(AnnSent(400, "#folk"));
    EXPECT_EQ(main->ChatPage().Friends().Count(), 0) << "no friend was added";
}

TEST_F(ChatCommands, AWindowPutOutOfItsChannelSaysSoAndJoinBringsItBack)
{
    PMChannelWindow* rock = JoinTyped("#rock");
    ASSERT_NE(rock, nullptr);
    ASSERT_TRUE(BobJoins(rock, 2));
    // What a kick (or a clear) sends to the user put out.
    ASSERT_TRUE(server.SendTo("ann", 401, "#rock"));
    ASSERT_TRUE(testsupport::WaitForEvents([&] { return rock->Out(); }));
    EXPECT_EQ(rock->UserCount(), 0);
    EXPECT_EQ(Text(rock->hwndFrame), "Chatting on channel #rock (not joined)");
    EXPECT_TRUE(HasLine(rock->conversation.hwnd, "*** You are no longer on #rock (/join #rock joins again)"));
    int joins = static_cast<int>(FromAnn(400).size());

    Type(rock->input.hwnd, "/join #rock");
    EXPECT_TRUE(testsupport::WaitForEvents([&] { return static_cast<int>(FromAnn(400).size()) == joins + 1; }));
    EXPECT_FALSE(rock->Out());
    EXPECT_EQ(Text(rock->hwndFrame), "Chatting on channel #rock");
    EXPECT_TRUE(testsupport::WaitForEvents([&] { return rock->UserCount() >= 1; }));
}
