// What the test server does by default because real servers do it: login
// errors close the connection, a second login kills the first session,
// whois trails a 404, joins and browses bring notices, a browse of someone
// offline is 210 and 213, channel names begin with '#'; and the options for
// servers without digests and for replies trailing every answer.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include "tests/testserver/NapsterTestServer.h"
#include "tests/testserver/selftest/RawClient.h"

namespace napstertest {
namespace {

using Msg = RawClient::Msg;

// Gives each test a running server of its own and plays raw clients against it, comparing the
// replies and at times what the server reports about itself. Unread replies stay queued in the
// client, so a test has to read off what one step brings before it can compare the next exactly.
// ExpectSequence is strict about what comes next, Expect passes over other types, and Silent shows
// that nothing trails. Options are changed before the logins and requests that should feel them.
class RealServerTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server.Start()); }

    NapsterTestServer server;
};

TEST_F(RealServerTest, LoginErrorsCloseTheConnection)
{
    server.AddUser("ann", "secret");
    // A wrong password for a known nick, an empty nick, and a payload that ends after the nick.
    const char* const payloads[] = {"ann wrong 6699 \"x\" 0", "\"\" pw 6699 \"x\" 0", "ann"};
    for (const char* payload : payloads) {
        SCOPED_TRACE(payload);
        RawClient c;
        ASSERT_TRUE(c.Connect(server.Port()));
        ASSERT_TRUE(c.Send(2, payload));
        ASSERT_TRUE(c.Expect(0));
        EXPECT_TRUE(c.ClosedWithin(2000));
    }
}

TEST_F(RealServerTest, ASecondLoginKillsTheFirstSession)
{
    auto first = LoginAs(server, "dup");
    ASSERT_TRUE(first);
    // Differs from the first login only in case, so the kill also shows that nicks are matched
    // without regard to it.
    auto second = LoginAs(server, "DUP");
    ASSERT_TRUE(second) << "the newer login wins";
    // The 748 has the nick as the newer login wrote it, and the three messages have to arrive
    // before the close.
    ExpectSequence(*first,
        {{748, "DUP"}, {404, "You were killed by server 127.0.0.1: Someone else is logging in as you"}, {316, ""}});
    EXPECT_TRUE(first->ClosedWithin(2000));
    // Both sessions go by the same nick, so ending the first must not take the second offline with
    // it.
    EXPECT_TRUE(server.IsOnline("dup"));
}

TEST_F(RealServerTest, WithALoginIntervalLoggingInAgainTooSoonIsRefused)
{
    // A minute is far longer than the test runs, so the interval cannot expire halfway.
    server.Configure([](WorldOptions& o) { o.loginIntervalMilliseconds = 60000; });
    auto first = LoginAs(server, "ann");
    ASSERT_TRUE(first);
    // Online, the newer login still wins.
    auto second = LoginAs(server, "ann");
    ASSERT_TRUE(second);
    EXPECT_TRUE(first->ClosedWithin(2000));
    second->Close();
    // The server notices the close in its own time. A login sent before that would count as the
    // online case above and be accepted.
    ASSERT_TRUE(server.WaitFor([&] { return !server.IsOnline("ann"); }, 2000));
    RawClient again;
    ASSERT_TRUE(again.Connect(server.Port()));
    // Sent by hand because LoginAs returns nullptr on a refusal and the text of the 0 would be
    // lost.
    ASSERT_TRUE(again.Send(2, LoginPayload("ann", "secret", 6699, 4)));
    ExpectSequence(again, {{0, "Connecting too fast"}});
    EXPECT_TRUE(again.ClosedWithin(2000));
    EXPECT_TRUE(LoginAs(server, "bob")) << "other nicks are not held up";
}

TEST_F(RealServerTest, WhoisOfSomeoneOfflineTrailsA404)
{
    // Makes carl known but never online, so his whois brings a 605 and then the trailer, while the
    // unknown zed gets a 404 of its own before it.
    server.AddUser("carl", "pw");
    auto ann = LoginAs(server, "ann");
    ASSERT_TRUE(ann);
    ASSERT_TRUE(ann->Send(603, "zed"));
    ExpectSequence(*ann, {{404, "user zed is not a known user"}, {404, "User is not currently online."}});
    ASSERT_TRUE(ann->Send(603, "carl"));
    Msg m;
    ASSERT_TRUE(ann->Expect(605, &m));
    // rfind from position 0 can match only at the start, which makes this a prefix test.
    EXPECT_EQ(m.payload.rfind("carl ", 0), 0u);
    ExpectSequence(*ann, {{404, "User is not currently online."}});
    ASSERT_TRUE(ann->Send(603, "ann"));
    ASSERT_TRUE(ann->Expect(604));
    EXPECT_TRUE(ann->Silent(100)) << "no trailer for someone online";
}

TEST_F(RealServerTest, ChannelsBeginWithAHashAndTheirMakerHearsANotice)
{
    server.AddChannel("Jazz", "smooth");
    auto ann = LoginAs(server, "ann");
    ASSERT_TRUE(ann);
    ASSERT_TRUE(ann->Send(400, "Rock"));
    ExpectSequence(*ann, {{405, "#Rock"}, {408, "#Rock ann 0 4"}, {409, "#Rock"},
                             {404, "Server 127.0.0.1 set you as operator on channel #Rock"}});
    // The channel was added as "Jazz" and is asked for as "#jazz": the lookup ignores case and the
    // hash, and the replies use the name as it was added.
    ASSERT_TRUE(ann->Send(400, "#jazz"));
    ExpectSequence(*ann, {{405, "#Jazz"}, {408, "#Jazz ann 0 4"}, {409, "#Jazz"}, {410, "#Jazz smooth"}});
    EXPECT_TRUE(ann->Silent(100)) << "no notice for a channel that was there";
    // The test's own calls find the channel with the hash or without it.
    EXPECT_EQ(server.ChannelMembers("Rock").size(), 1u);
    EXPECT_EQ(server.ChannelMembers("#Rock").size(), 1u);
}

TEST_F(RealServerTest, WithRestrictedTopicsOnlyTheChannelsMakerSetsItsTopic)
{
    server.Configure([](WorldOptions& o) { o.restrictedTopics = true; });
    server.AddChannel("Jazz", "smooth");
    auto ann = LoginAs(server, "ann");
    auto bob = LoginAs(server, "bob");
    ASSERT_TRUE(ann && bob);
    ASSERT_TRUE(ann->Send(400, "Rock"));
    // The operator notice ends the join of a new channel, so nothing of it is left in front of the
    // topic replies.
    ASSERT_TRUE(ann->Expect(404));
    ASSERT_TRUE(bob->Send(400, "Rock"));
    // Rock has no topic yet, so this join ends with the 409; the one to Jazz below ends with the
    // 410.
    ASSERT_TRUE(bob->Expect(409));
    ASSERT_TRUE(ann->Send(400, "Jazz"));
    ASSERT_TRUE(ann->Expect(410));

    // Being a member is not enough: bob is in Rock but did not make it, and ann below is in Jazz,
    // which the server made.
    ASSERT_TRUE(bob->Send(410, "#Rock mine now"));
    ExpectSequence(*bob, {{404, "topic failed: topic is restricted"}});
    ASSERT_TRUE(ann->Send(410, "#Jazz loud"));
    // ann is in Rock as well, so a 404 as her very next message shows that bob's refused topic was
    // not passed on to her.
    ExpectSequence(*ann, {{404, "topic failed: topic is restricted"}});
    ASSERT_TRUE(ann->Send(410, "#Rock ann's"));
    ExpectSequence(*ann, {{410, "#Rock ann's"}});
    // An accepted topic goes to the other members too, not just to the one who set it.
    ExpectSequence(*bob, {{410, "#Rock ann's"}});
    EXPECT_EQ(server.Topic("Rock"), "ann's");
    EXPECT_EQ(server.Topic("Jazz"), "smooth");
}

TEST_F(RealServerTest, BrowseBringsEightNoticesAndAnOfflineNickIs210And213)
{
    auto ann = LoginAs(server, "ann");
    auto bob = LoginAs(server, "bob");
    ASSERT_TRUE(ann && bob);
    ASSERT_TRUE(ann->Send(211, "bob"));
    for (int i = 0; i < 8; ++i) {
        Msg m;
        ASSERT_TRUE(ann->Expect(205, &m)) << i;
        EXPECT_EQ(m.payload.rfind("ann ", 0), 0u) << "from the browser's own nick";
        if (i == 0) {
            EXPECT_EQ(m.payload, "ann Your client issued a server based browse command.");
        }
    }
    ASSERT_TRUE(ann->Expect(213));
    ASSERT_TRUE(ann->Send(211, "ghost"));
    // The strict sequence shows that an offline nick brings none of the notices, and that the 213
    // still closes the browse after the 210.
    ExpectSequence(*ann, {{210, "ghost"}, {213, "ghost"}});
}

TEST_F(RealServerTest, ZeroDigestsAndTrailingRepliesAreOptions)
{
    server.Configure([](WorldOptions& o) {
        o.zeroDigests = true;
        o.trailingReplies = true;
        o.browseNotices = false;
    });
    // A digest of sevens, so that zeros in the replies can only come from the option.
    VirtualUser v{"v", "127.0.0.1", 0, 0, "virtual",
        {SharedFile{"C:\\a.mp3", std::string(32, '7'), 5, 128, 44100, 10}}};
    server.AddVirtualUser(v);
    auto ann = LoginAs(server, "ann");
    ASSERT_TRUE(ann);
    ASSERT_TRUE(ann->Send(200, "MAX_RESULTS 100 FILENAME CONTAINS \"a\""));
    Msg found;
    ASSERT_TRUE(ann->Expect(201, &found));
    // The spaces and the size 5 tie the zeros to the digest field, right before the size.
    EXPECT_NE(found.payload.find(" " + std::string(32, '0') + " 5 "), std::string::npos) << found.payload;
    // The first 202 ends the search itself; the second one and the 404 are the trailers.
    ExpectSequence(*ann, {{202, ""}, {202, ""}, {404, "a reply trailing the answer"}});
    ASSERT_TRUE(ann->Send(211, "v"));
    Msg file;
    ASSERT_TRUE(ann->Expect(212, &file));
    EXPECT_NE(file.payload.find(std::string(32, '0')), std::string::npos);
}

}  // namespace
}  // namespace napstertest
