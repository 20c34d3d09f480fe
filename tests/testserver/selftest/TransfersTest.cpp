// Download requests relayed to the sharer, pushes and their refusals.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include "tests/testserver/NapsterTestServer.h"
#include "tests/testserver/selftest/RawClient.h"

namespace napstertest {
namespace {

using Msg = RawClient::Msg;
// Plays both ends of a file transfer against a test server and checks what it relays, message by
// message. The fixture starts a fresh server for each test; LogInBoth connects ann, who shares
// kFile, and bob, who asks for it. A request runs as 203 from bob, 607 to ann, 608 or 619 back
// from her, then 204 or 620 to bob; a push runs as 500 from bob and 501 to ann. Her answer counts
// only against a request still open, so the order of the sends matters.
const std::string kSig = "0123456789abcdef0123456789abcdef-4500000";
const std::string kFile = "C:\\mp3\\Band - Song.mp3";

class TransfersTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server.Start()); }

    // ann shares kFile from the given data port; bob will ask for it.
    void LogInBoth(int annPort, int bobPort)
    {
        // The last two arguments come back in replies: ann's port and 7 in a 204, bob's port and 2
        // in a 501.
        ann = LoginAs(server, "ann", "pw", annPort, 7);
        bob = LoginAs(server, "bob", "pw", bobPort, 2);
        ASSERT_TRUE(ann && bob);
        ASSERT_TRUE(ann->Send(100, "\"" + kFile + "\" " + kSig + " 4500000 128 44100 281"));
        // ann and bob use separate connections, so without this wait bob's request could be
        // handled before ann's share is known.
        ASSERT_TRUE(server.WaitFor([&] { return server.SharedCount("ann") == 1; }, 2000));
    }

    static void ExpectNext(RawClient& c, const Msg& e)
    {
        Msg m;
        ASSERT_TRUE(c.Next(m)) << "waiting for " << e.type;
        EXPECT_EQ(m, e);
    }

    // Declared before the clients, so it is destroyed after them and outlives their connections.
    NapsterTestServer server;
    std::unique_ptr<RawClient> ann, bob;
};

TEST_F(TransfersTest, AcceptedUploadRequestGivesTheSharersAddress)
{
    LogInBoth(6699, 6700);
    // The path differs in case from the shared one; the lookup still finds it, and the 607 and 204
    // carry ann's own spelling.
    ASSERT_TRUE(bob->Send(203, "ann \"c:\\MP3\\band - song.mp3\""));
    ExpectNext(*ann, {607, "bob \"" + kFile + "\" 2"});
    EXPECT_TRUE(bob->Silent(50));  // nothing before the sharer answers
    ASSERT_TRUE(ann->Send(608, "bob \"" + kFile + "\" 2"));
    ExpectNext(*bob, {204, "ann 16777343 6699 \"" + kFile + "\" " + kSig + " 7"});

    // A second answer to the same request goes nowhere.
    ASSERT_TRUE(ann->Send(608, "bob \"" + kFile + "\" 2"));
    EXPECT_TRUE(bob->Silent(100));
}

TEST_F(TransfersTest, RefusedUploadRequestIsQueueLimit)
{
    LogInBoth(6699, 6700);
    ASSERT_TRUE(bob->Send(203, "ann \"" + kFile + "\""));
    ASSERT_TRUE(ann->Expect(607));
    ASSERT_TRUE(ann->Send(619, "bob \"" + kFile + "\" 0"));
    // The 4500000 is the size ann shared; her 619 does not carry it.
    ExpectNext(*bob, {620, "ann \"" + kFile + "\" 4500000 0"});
}

TEST_F(TransfersTest, OverriddenAddressAndPort)
{
    LogInBoth(6699, 6700);
    server.SetAddress("ann", "10.0.0.1");
    server.SetDataPort("ann", 7000);
    ASSERT_TRUE(bob->Send(203, "ann \"" + kFile + "\""));
    ASSERT_TRUE(ann->Expect(607));
    ASSERT_TRUE(ann->Send(608, "bob \"" + kFile + "\" 2"));
    ExpectNext(*bob, {204, "ann 16777226 7000 \"" + kFile + "\" " + kSig + " 7"});
}

TEST_F(TransfersTest, FirewalledSharerIsPushedThrough501)
{
    // Port 0 does not stop the 204: bob receives it with that port and then asks for the push
    // himself.
    LogInBoth(0, 6700);
    ASSERT_TRUE(bob->Send(203, "ann \"" + kFile + "\""));
    ASSERT_TRUE(ann->Expect(607));
    ASSERT_TRUE(ann->Send(608, "bob \"" + kFile + "\" 2"));
    ExpectNext(*bob, {204, "ann 16777343 0 \"" + kFile + "\" " + kSig + " 7"});
    ASSERT_TRUE(bob->Send(500, "ann \"" + kFile + "\""));
    // Here the address, port and final 2 are bob's, as ann is the one who has to connect.
    ExpectNext(*ann, {501, "bob 16777343 6700 \"" + kFile + "\" " + kSig + " 4500000 2"});
    EXPECT_TRUE(bob->Silent(50));
}

TEST_F(TransfersTest, RequestsThatCannotBeServedTable)
{
    LogInBoth(6699, 6700);
    struct Case {
        int type;
        std::string payload;
        Msg reply;
    } cases[] = {
        {203, "ann \"C:\\mp3\\other.mp3\"", {206, "ann \"C:\\mp3\\other.mp3\""}},
        {500, "ann \"C:\\mp3\\other.mp3\"", {206, "ann \"C:\\mp3\\other.mp3\""}},
        {203, "ghost \"" + kFile + "\"", {404, "User ghost is not online"}},
        {500, "ghost \"" + kFile + "\"", {404, "User ghost is not online"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.payload);
        ASSERT_TRUE(bob->Send(c.type, c.payload));
        ExpectNext(*bob, c.reply);
    }
    // The first two cases name ann, who is online, yet she must not hear of a request the server
    // refuses.
    EXPECT_TRUE(ann->Silent(50));
}

TEST_F(TransfersTest, VirtualSharerAnswersAtOnce)
{
    server.AddVirtualUser(
        VirtualUser{"peer", "127.0.0.1", 5555, 9, "virtual", {SharedFile{kFile, kSig, 4500000, 128, 44100, 281}}});
    server.AddVirtualUser(
        VirtualUser{"walled", "127.0.0.1", 0, 1, "virtual", {SharedFile{kFile, kSig, 4500000, 128, 44100, 281}}});
    bob = LoginAs(server, "bob", "pw", 6700, 2);
    ASSERT_TRUE(bob);
    ASSERT_TRUE(bob->Send(203, "peer \"" + kFile + "\""));
    // No 607 goes out and no 608 is needed: the 204 is built from the VirtualUser's own address,
    // port and 9.
    ExpectNext(*bob, {204, "peer 16777343 5555 \"" + kFile + "\" " + kSig + " 9"});
    ASSERT_TRUE(bob->Send(203, "walled \"" + kFile + "\""));
    ExpectNext(*bob, {204, "walled 16777343 0 \"" + kFile + "\" " + kSig + " 1"});
    // The push of a virtual sharer is the test's to play.
    ASSERT_TRUE(bob->Send(500, "walled \"" + kFile + "\""));
    // Once the 500 is known to have arrived, the silence below means it was left unanswered, not
    // that it was still on its way.
    EXPECT_TRUE(server.WaitForMessage("bob", 500, 2000));
    EXPECT_TRUE(bob->Silent(100));
}

TEST_F(TransfersTest, TransferInformsCountPerUser)
{
    LogInBoth(6699, 6700);
    for (int type : {218, 218, 219, 220, 221, 221})
        ASSERT_TRUE(ann->Send(type, ""));
    // Eight is the six messages above plus ann's login and share from LogInBoth.
    ASSERT_TRUE(server.WaitFor([&] { return server.ReceivedFrom("ann").size() == 8; }, 2000));
    // 218 adds a download and 219 takes one off: 2 - 1 = 1. For uploads, 220 adds one and 221 is
    // sent twice, so the count stops at 0 instead of reaching -1.
    EXPECT_EQ(server.Downloads("ann"), 1);
    EXPECT_EQ(server.Uploads("ann"), 0);
    EXPECT_TRUE(ann->Silent(50));
}

TEST_F(TransfersTest, SharerLeavingForgetsItsRequests)
{
    LogInBoth(6699, 6700);
    ASSERT_TRUE(bob->Send(203, "ann \"" + kFile + "\""));
    ASSERT_TRUE(ann->Expect(607));
    ann->Close();
    // The old session must be gone before ann logs in again under the same name.
    ASSERT_TRUE(server.WaitFor([&] { return !server.IsOnline("ann"); }, 2000));
    ann = LoginAs(server, "ann", "pw", 6699, 7);
    ASSERT_TRUE(ann);
    // The text would have answered the open request, but that request ended with the session it
    // was relayed to.
    ASSERT_TRUE(ann->Send(608, "bob \"" + kFile + "\" 2"));
    EXPECT_TRUE(bob->Silent(150));
}

}  // namespace
}  // namespace napstertest
