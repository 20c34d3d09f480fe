// Private messages, watches with on/off notices, whois and channels.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include "tests/testserver/NapsterTestServer.h"
#include "tests/testserver/selftest/RawClient.h"

namespace napstertest {
namespace {

using Msg = RawClient::Msg;

// Drives a running server through raw clients and checks the exact messages, type and payload,
// that each of them receives. A new fixture, and so a new server, is made for each test, so no
// accounts, watches or channels carry over. ExpectSequence checks replies in order, and Silent
// checks that nothing more arrives within the given milliseconds. Where a request has no reply,
// the tests poll the server's state with WaitFor before they go on, because separate connections
// give no order between their messages.
class ChatTest : public ::testing::Test {
protected:
    // These tables check the plain answers; the real servers' extras (channel
    // names with '#', notices, trailing 404s) have a suite of their own.
    void SetUp() override
    {
        // Set before the server starts, so that the first login already sees these options.
        server.Configure(
            [](WorldOptions& o) { o.hashChannelNames = o.joinNotices = o.whoisTrails = o.browseNotices = false; });
        ASSERT_TRUE(server.Start());
    }

    NapsterTestServer server;
};

TEST_F(ChatTest, PrivateMessages)
{
    auto ann = LoginAs(server, "ann");
    auto bob = LoginAs(server, "bob");
    ASSERT_TRUE(ann && bob);
    // The addressee is found in any letter case. The receiver gets the sender's nick in its place,
    // and the text unchanged, with its double space and trailing space.
    ASSERT_TRUE(ann->Send(205, "BOB hello  \"there\" "));
    ExpectSequence(*bob, {{205, "ann hello  \"there\" "}});
    ASSERT_TRUE(ann->Send(205, "ghost hi"));
    ExpectSequence(*ann, {{404, "User ghost is not online"}});
    EXPECT_TRUE(bob->Silent(50));
}

TEST_F(ChatTest, WatchesGiveOnAndOffNotices)
{
    auto bob = LoginAs(server, "bob");
    ASSERT_TRUE(bob);
    ASSERT_TRUE(bob->Send(207, "ann"));
    ExpectSequence(*bob, {{301, "ann"}});  // not online: no 209 yet
    EXPECT_TRUE(bob->Silent(50));

    // The last argument is the link speed, which comes back as the 6 in "ann 6".
    auto ann = LoginAs(server, "ann", "pw", 6699, 6);
    ASSERT_TRUE(ann);
    ExpectSequence(*bob, {{209, "ann 6"}});
    ann->Close();
    ExpectSequence(*bob, {{210, "ann"}});

    // Logging in as "Ann" still gives a notice for "ann": the spelling of the first login stays in
    // use.
    ann = LoginAs(server, "Ann", "pw", 6699, 6);
    ASSERT_TRUE(ann);
    ExpectSequence(*bob, {{209, "ann 6"}});

    // A watch of someone online is acknowledged and answered with 209 at once.
    auto carl = LoginAs(server, "carl");
    ASSERT_TRUE(carl);
    ASSERT_TRUE(carl->Send(207, "ANN"));
    // The 301 echoes the nick as it was sent; the 209 uses the spelling of the user who is online.
    ExpectSequence(*carl, {{301, "ANN"}, {209, "ann 6"}});
    // A 207 without a nick gets 302 and leaves the existing watch in place, as the next check
    // shows.
    ASSERT_TRUE(carl->Send(207, ""));
    ExpectSequence(*carl, {{302, ""}});
    EXPECT_EQ(server.Watches("carl"), std::vector<std::string>{"ann"});

    // After 303 only bob hears of ann.
    ASSERT_TRUE(carl->Send(303, "ann"));
    // 303 has no reply. Without this wait ann might leave while carl still watches her, and the
    // silence check below could fail.
    ASSERT_TRUE(server.WaitFor([&] { return server.Watches("carl").empty(); }, 2000));
    ann->Close();
    ExpectSequence(*bob, {{210, "ann"}});
    EXPECT_TRUE(carl->Silent(100));
}

// A watch belongs to the session, not to the account: after bob logs in again, ann's arrival
// brings him nothing.
TEST_F(ChatTest, WatchesLastOneLogin)
{
    auto bob = LoginAs(server, "bob");
    ASSERT_TRUE(bob);
    ASSERT_TRUE(bob->Send(207, "ann"));
    ExpectSequence(*bob, {{301, "ann"}});
    bob->Close();
    // The server notices a closed connection only after a while; logging in sooner would meet
    // bob's old session.
    ASSERT_TRUE(server.WaitFor([&] { return !server.IsOnline("bob"); }, 2000));
    bob = LoginAs(server, "bob");
    ASSERT_TRUE(bob);
    auto ann = LoginAs(server, "ann");
    ASSERT_TRUE(ann);
    EXPECT_TRUE(bob->Silent(150));
}

TEST_F(ChatTest, WhoisTable)
{
    auto ann = LoginAs(server, "ann", "pw", 0, 8);
    auto bob = LoginAs(server, "bob");
    ASSERT_TRUE(ann && bob);
    ASSERT_TRUE(ann->Send(100, "\"C:\\a.mp3\" x-1 400000 128 44100 25"));
    ASSERT_TRUE(ann->Send(400, "Rock"));
    ASSERT_TRUE(ann->Send(400, "Jazz"));
    // These four build the transfer counts: one 218 gives 1, and two 220s less one 221 give 1
    // again.
    ASSERT_TRUE(ann->Send(218, ""));
    ASSERT_TRUE(ann->Send(220, ""));
    ASSERT_TRUE(ann->Send(220, ""));
    ASSERT_TRUE(ann->Send(221, ""));
    // Eight is the login plus the seven messages above. Bob asks on another connection, so his 603
    // could otherwise overtake them.
    ASSERT_TRUE(server.WaitFor([&] { return server.ReceivedFrom("ann").size() == 8; }, 2000));
    // This account has never logged in, which is why its 605 below has a time of 0; "zed" has no
    // account at all and is "Unknown".
    server.AddUser("gone", "pw");

    ASSERT_TRUE(bob->Send(603, "ANN"));
    Msg m;
    ASSERT_TRUE(bob->Next(m));
    ASSERT_EQ(m.type, 604);
    std::string rest = m.payload;
    EXPECT_EQ(NextField(rest), "ann");
    EXPECT_EQ(NextField(rest), "User");
    // The time online depends on how fast the test runs, so it is checked as a range and cut off
    // before the exact comparison of the rest.
    const long long online = ToNumber(NextField(rest));
    EXPECT_GE(online, 0);
    EXPECT_LE(online, 5);
    EXPECT_EQ(rest, "\"Rock Jazz\" \"Active\" 1 1 1 8 \"Quendrix v1.0a21\"");

    ASSERT_TRUE(bob->Send(603, "gone"));
    ExpectSequence(*bob, {{605, "gone \"User\" 0"}});
    ASSERT_TRUE(bob->Send(603, "zed"));
    ExpectSequence(*bob, {{605, "zed \"Unknown\" 0"}});

    // A user who logged out is offline with the time of leaving.
    ann->Close();
    ASSERT_TRUE(server.WaitFor([&] { return !server.IsOnline("ann"); }, 2000));
    ASSERT_TRUE(bob->Send(603, "ann"));
    ASSERT_TRUE(bob->Next(m));
    ASSERT_EQ(m.type, 605);
    rest = m.payload;
    EXPECT_EQ(NextField(rest), "ann");
    EXPECT_EQ(NextField(rest), "User");
    // Any real time of leaving is far above this bound, unlike the 0 for an account that was never
    // online.
    EXPECT_GT(ToNumber(rest), 1000000000);
}

TEST_F(ChatTest, ChannelConversation)
{
    auto ann = LoginAs(server, "ann", "pw", 6699, 4);
    auto bob = LoginAs(server, "bob", "pw", 6699, 2);
    ASSERT_TRUE(ann && bob);

    ASSERT_TRUE(ann->Send(400, "Rock"));
    // Joining gives 405, then a 408 for each member including oneself, then 409 as the end. "Rock
    // ann 0 4" has the number of shared files and the link speed after the nick.
    ExpectSequence(*ann, {{405, "Rock"}, {408, "Rock ann 0 4"}, {409, "Rock"}});

    ASSERT_TRUE(bob->Send(400, "rock"));
    // Members already there get only a 406 for the newcomer. Bob gets the full list instead, and
    // the channel keeps the spelling "Rock" it was created with.
    ExpectSequence(*ann, {{406, "Rock bob 0 2"}});
    ExpectSequence(*bob, {{405, "Rock"}, {408, "Rock ann 0 4"}, {408, "Rock bob 0 2"}, {409, "Rock"}});
    EXPECT_EQ(server.ChannelMembers("ROCK"), (std::vector<std::string>{"ann", "bob"}));

    ASSERT_TRUE(bob->Send(402, "Rock hi  all "));
    // The speaker gets his own line back as well, with spacing kept.
    ExpectSequence(*ann, {{403, "Rock bob hi  all "}});
    ExpectSequence(*bob, {{403, "Rock bob hi  all "}});

    ASSERT_TRUE(ann->Send(824, "Rock \"waves at all\""));
    ExpectSequence(*ann, {{824, "Rock ann \"waves at all\""}});
    ExpectSequence(*bob, {{824, "Rock ann \"waves at all\""}});

    ASSERT_TRUE(bob->Send(410, "Rock Loud \"guitars\" only"));
    ExpectSequence(*ann, {{410, "Rock Loud \"guitars\" only"}});
    ExpectSequence(*bob, {{410, "Rock Loud \"guitars\" only"}});
    EXPECT_EQ(server.Topic("rock"), "Loud \"guitars\" only");

    ASSERT_TRUE(ann->Send(617, ""));
    // In the 618 the 2 is the number of members; a bare 617 closes the list.
    ExpectSequence(*ann, {{618, "Rock 2 Loud \"guitars\" only"}, {617, ""}});

    ASSERT_TRUE(bob->Send(401, "Rock"));
    ExpectSequence(*ann, {{407, "Rock bob 0 2"}});
    // The one who leaves gets no confirmation; only those who stay are told.
    EXPECT_TRUE(bob->Silent(50));

    // Only members may speak or set the topic.
    ASSERT_TRUE(bob->Send(402, "Rock hello?"));
    ExpectSequence(*bob, {{404, "You are not on channel Rock"}});
    ASSERT_TRUE(bob->Send(410, "Rock mine"));
    ExpectSequence(*bob, {{404, "You are not on channel Rock"}});
    ASSERT_TRUE(bob->Send(824, "Nowhere \"x\""));
    ExpectSequence(*bob, {{404, "You are not on channel Nowhere"}});
    EXPECT_TRUE(ann->Silent(50));

    // The last member leaving ends a channel made by joining.
    ASSERT_TRUE(ann->Send(401, "Rock"));
    ASSERT_TRUE(ann->Send(617, ""));
    // The 401 itself brings nothing, and the 617 without a 618 before it shows that Rock is gone.
    ExpectSequence(*ann, {{617, ""}});
}

TEST_F(ChatTest, PredefinedChannelKeepsItsTopic)
{
    server.AddChannel("Lobby", "Welcome all");
    auto ann = LoginAs(server, "ann");
    ASSERT_TRUE(ann);
    ASSERT_TRUE(ann->Send(617, ""));
    ExpectSequence(*ann, {{618, "Lobby 0 Welcome all"}, {617, ""}});
    ASSERT_TRUE(ann->Send(400, "lobby"));
    // A channel with a topic sends it as a 410 after the member list; Rock above had none when it
    // was joined, so no 410 came.
    ExpectSequence(*ann, {{405, "Lobby"}, {408, "Lobby ann 0 4"}, {409, "Lobby"}, {410, "Lobby Welcome all"}});
    ASSERT_TRUE(ann->Send(401, "Lobby"));
    ASSERT_TRUE(ann->Send(617, ""));
    // Unlike a channel made by joining, this one outlives its last member.
    ExpectSequence(*ann, {{618, "Lobby 0 Welcome all"}, {617, ""}});
    ASSERT_TRUE(ann->Send(400, ""));
    ExpectSequence(*ann, {{404, "Invalid channel name"}});
}

TEST_F(ChatTest, DisconnectLeavesChannels)
{
    auto ann = LoginAs(server, "ann");
    auto bob = LoginAs(server, "bob", "pw", 6699, 3);
    ASSERT_TRUE(ann && bob);
    ASSERT_TRUE(ann->Send(400, "Rock"));
    // Expect passes over the 405 and 408 that come first. Reading up to each point also fixes the
    // order: ann is in before bob joins, and his 406 is used up before he disconnects.
    ASSERT_TRUE(ann->Expect(409));
    ASSERT_TRUE(bob->Send(400, "Rock"));
    ASSERT_TRUE(ann->Expect(406));
    ASSERT_TRUE(bob->Expect(409));
    bob->Close();
    // A dropped connection is announced just like a 401.
    ExpectSequence(*ann, {{407, "Rock bob 0 3"}});
    EXPECT_EQ(server.ChannelMembers("Rock"), std::vector<std::string>{"ann"});
}

// The operators' requests as OpenNap-NG answers them: only the channel's
// maker (or one it opped) may; the target and the operators are told.
TEST_F(ChatTest, ChannelOperatorsKickBanOpAndMuzzle)
{
    auto ann = LoginAs(server, "ann");
    auto bob = LoginAs(server, "bob");
    ASSERT_TRUE(ann && bob);
    ASSERT_TRUE(ann->Send(400, "Rock"));
    ASSERT_TRUE(ann->Expect(409));
    ASSERT_TRUE(bob->Send(400, "Rock"));
    ASSERT_TRUE(bob->Expect(409));
    ASSERT_TRUE(ann->Expect(406));

    ASSERT_TRUE(bob->Send(829, "Rock ann"));
    ExpectSequence(*bob, {{404, "channel operation failed: you are not channel operator"}});

    ASSERT_TRUE(ann->Send(10204, "Rock bob ghost"));
    ExpectSequence(*bob, {{404, "ann opped you on channel Rock"}, {404, "ann opped bob on channel Rock"}});
    ExpectSequence(*ann, {{404, "ann opped bob on channel Rock"}, {404, "channel opp failed: user is not on channel"}});
    ASSERT_TRUE(ann->Send(10205, "Rock bob"));
    ExpectSequence(*bob, {{404, "ann deopped you on channel Rock"}});
    ASSERT_TRUE(ann->Expect(404));

    ASSERT_TRUE(ann->Send(10213, "Rock bob \"be quiet\""));
    ASSERT_TRUE(bob->Expect(404));
    ASSERT_TRUE(ann->Expect(404));
    ASSERT_TRUE(bob->Send(402, "Rock hello?"));
    ExpectSequence(*bob, {{404, "You are muzzled on channel Rock"}});
    ASSERT_TRUE(ann->Send(10214, "Rock bob"));
    ASSERT_TRUE(bob->Expect(404));
    ASSERT_TRUE(ann->Expect(404));

    ASSERT_TRUE(ann->Send(829, "Rock bob \"too loud\""));
    ExpectSequence(*ann, {{404, "ann kicked bob out of channel Rock: too loud"}, {407, "Rock bob 0 4"}});
    ExpectSequence(*bob, {{401, "Rock"}, {404, "You were kicked from channel Rock by ann: too loud"}});
    EXPECT_EQ(server.ChannelMembers("Rock"), (std::vector<std::string>{"ann"}));

    ASSERT_TRUE(ann->Send(422, "Rock bob"));
    ASSERT_TRUE(ann->Expect(404));
    ASSERT_TRUE(bob->Send(400, "Rock"));
    ExpectSequence(*bob, {{404, "You are banned from channel Rock"}});
    ASSERT_TRUE(ann->Send(423, "Rock bob"));
    ASSERT_TRUE(ann->Expect(404));
    ASSERT_TRUE(ann->Send(423, "Rock bob"));
    ExpectSequence(*ann, {{404, "channel unban failed: no such ban"}});
    ASSERT_TRUE(bob->Send(400, "Rock"));
    ASSERT_TRUE(bob->Expect(409));
    ASSERT_TRUE(ann->Expect(406));

    ASSERT_TRUE(ann->Send(820, "Rock"));
    ASSERT_TRUE(ann->Expect(404));
    ExpectSequence(*bob, {{401, "Rock"}, {404, "You were kicked from channel Rock by ann: "}});
    EXPECT_EQ(server.ChannelMembers("Rock"), (std::vector<std::string>{"ann"}));
}

}  // namespace
}  // namespace napstertest
