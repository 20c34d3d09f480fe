// The account's ignore list (320-326) and the settings a logged-in user
// changes (700-703).
// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include "tests/testserver/NapsterTestServer.h"
#include "tests/testserver/selftest/RawClient.h"

namespace napstertest {
namespace {

using Msg = RawClient::Msg;

// Checks that ignore lists and changed settings take effect and are stored where they should be.
// Replies are read through a raw client; settings, which get no reply, are read from the server
// object instead. Each test has a server of its own, so the lists start empty.
class IgnoreAndSettingsTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server.Start()); }

    NapsterTestServer server;
};

TEST_F(IgnoreAndSettingsTest, TheIgnoreListAnswersAndIsKeptWithTheAccount)
{
    auto ann = LoginAs(server, "ann");
    ASSERT_TRUE(ann);
    // The steps share one connection and build on each other, so their order matters: "CARL" gets
    // 325 only because "carl" was added before it, and 326 reports 1 because dave is already
    // removed.
    const struct {
        int type;
        const char* payload;
        std::vector<Msg> answer;
    } steps[] = {
        {320, "", {{320, "0"}}},
        {322, "carl", {{322, "carl"}}},
        {322, "CARL", {{325, "CARL"}}},
        {322, "dave", {{322, "dave"}}},
        {320, "", {{321, "carl"}, {321, "dave"}, {320, "2"}}},
        {323, "dave", {{323, "dave"}}},
        {323, "dave", {{324, "dave"}}},
        {326, "", {{326, "1"}}},
        {320, "", {{320, "0"}}},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(std::to_string(s.type) + " " + s.payload);
        ASSERT_TRUE(ann->Send(s.type, s.payload));
        ExpectSequence(*ann, s.answer);
    }
    ASSERT_TRUE(ann->Send(322, "eve"));
    ExpectSequence(*ann, {{322, "eve"}});
    // Destroying the client ends the session; the wait makes sure that the next login is a new
    // one.
    ann.reset();
    ASSERT_TRUE(server.WaitFor([&] { return !server.IsOnline("ann"); }, 3000));
    auto again = LoginAs(server, "ann");
    ASSERT_TRUE(again);
    ASSERT_TRUE(again->Send(320, ""));
    ExpectSequence(*again, {{321, "eve"}, {320, "1"}});
}

TEST_F(IgnoreAndSettingsTest, APrivateMessageFromAnIgnoredNickIsNotDelivered)
{
    auto ann = LoginAs(server, "ann");
    auto carl = LoginAs(server, "carl");
    ASSERT_TRUE(ann && carl);
    ASSERT_TRUE(ann->Send(322, "carl"));
    ExpectSequence(*ann, {{322, "carl"}});
    ASSERT_TRUE(carl->Send(205, "ann hello"));
    // The ignored message is dropped for both sides: ann sees nothing, and carl gets no error.
    EXPECT_TRUE(ann->Silent(100));
    EXPECT_TRUE(carl->Silent(50)) << "the sender is not told";
}

TEST_F(IgnoreAndSettingsTest, ChangedSettingsAreKeptWithoutAnAnswer)
{
    auto ann = LoginAs(server, "ann", "pw", 6699, 3);
    ASSERT_TRUE(ann);
    ASSERT_TRUE(ann->Send(700, "8"));
    ASSERT_TRUE(ann->Send(701, "newpw"));
    ASSERT_TRUE(ann->Send(702, "ann@example.org"));
    ASSERT_TRUE(ann->Send(703, "7000"));
    // The port was sent last on the same connection, so once it shows, the three earlier changes
    // have been handled too.
    ASSERT_TRUE(server.WaitFor([&] { return server.SettingsOf("ann").dataPort == 7000; }, 3000));
    auto s = server.SettingsOf("ann");
    EXPECT_EQ(s.linkSpeed, 8);
    EXPECT_EQ(s.password, "newpw");
    EXPECT_EQ(s.email, "ann@example.org");
    EXPECT_TRUE(ann->Silent(50));
}

}  // namespace
}  // namespace napstertest
