// Login, registration, the welcome, the meta-server and pings.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include "tests/testserver/NapsterTestServer.h"
#include "tests/testserver/selftest/RawClient.h"

namespace napstertest {
namespace {

// Checks what a connection gets before, during and just after login, and what the meta-server
// answers. Most tests connect a bare RawClient and send the login message by hand, so that
// refusals can be read; LoginAs is the shortcut where a logged-in user is only a precondition.
// Options can be changed while the server runs, and several tests do so between connections.
class LoginTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server.Start()); }
    NapsterTestServer server;
};

// The cases run in order against one server. "ann" is registered beforehand, so her wrong
// passwords are refused even with automatic registration on, and "lonely" shows that registering a
// new nick still needs a password.
TEST_F(LoginTest, LoginAnswersTable)
{
    struct Case {
        const char* name;
        bool autoRegister;
        std::string payload;
        int type;
        std::string text;  // 0: the error text
    } cases[] = {
        {"unknown nick becomes an account", true, LoginPayload("newbie", "pw", 6699, 4), 3, ""},
        {"unknown nick refused", false, LoginPayload("newbie2", "pw", 6699, 4), 0, "Unknown nick newbie2"},
        {"registered, right password", false, LoginPayload("ann", "annpw", 6699, 4), 3, ""},
        {"registered, letter case of nick differs", false, LoginPayload("ANN", "annpw", 0, 4), 3, ""},
        {"registered, wrong password", true, LoginPayload("ann", "nope", 6699, 4), 0, "Invalid password"},
        {"password letter case matters", true, LoginPayload("ann", "ANNPW", 6699, 4), 0, "Invalid password"},
        {"nick with a quote", true, LoginPayload("a\"b", "pw", 6699, 4), 0, "Invalid nick"},
        {"no password", true, "lonely", 0, "Invalid password"},
        {"empty payload", true, "", 0, "Invalid nick"},
    };
    server.AddUser("ann", "annpw");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.SetAutoRegister(c.autoRegister);
        RawClient client;
        ASSERT_TRUE(client.Connect(server.Port()));
        ASSERT_TRUE(client.Send(2, c.payload));
        RawClient::Msg m;
        ASSERT_TRUE(client.Next(m));
        EXPECT_EQ(m.type, c.type);
        // Only an error has a text to compare; for an accepted login the type is enough here.
        if (c.type == 0) {
            EXPECT_EQ(m.payload, c.text);
        }
        client.Close();
        // Two successful logins in the table are for the same nick, "ann" and "ANN", so each
        // session must have ended before the next case starts.
        ASSERT_TRUE(server.WaitFor([&] { return server.ConnectionCount() == 0; }, 2000));
    }
}

TEST_F(LoginTest, SecondLoginOfAnOnlineNickIsRefusedWhenKillingIsOff)
{
    server.Configure([](WorldOptions& o) { o.killOnSecondLogin = false; });
    auto first = LoginAs(server, "dup");
    ASSERT_TRUE(first);
    RawClient second;
    ASSERT_TRUE(second.Connect(server.Port()));
    ASSERT_TRUE(second.Send(2, LoginPayload("DUP", "secret", 6699, 4)));
    RawClient::Msg m;
    ASSERT_TRUE(second.Next(m));
    EXPECT_EQ(m.type, 0);
    // The refusal names the nick as the second client spelled it, though the one online is "dup".
    EXPECT_EQ(m.payload, "Nick DUP is already logged in");
    // The first session is not disturbed.
    EXPECT_TRUE(server.IsOnline("dup"));
}

TEST_F(LoginTest, WelcomeIsAckMotdAndStats)
{
    server.SetMotd({"line one", "line two"});
    // A virtual user has no connection but counts in the statistics, as does its file of 2 << 30
    // bytes, that is 2 GB.
    server.AddVirtualUser(
        VirtualUser{"v", "127.0.0.1", 0, 0, "virtual", {SharedFile{"C:\\a.mp3", "x", 2LL << 30, 128, 44100, 10}}});
    RawClient c;
    ASSERT_TRUE(c.Connect(server.Port()));
    ASSERT_TRUE(c.Send(2, LoginPayload("eve", "pw", 6699, 4)));
    // "2 1 2" stands for two users (v and eve), one file and 2 gigabytes. This login gives no
    // email, so the 3 carries a default one.
    const std::vector<RawClient::Msg> expected = {{3, "anon@localhost"}, {621, "line one"}, {621, "line two"},
        {214, "2 1 2"}};
    for (const auto& e : expected) {
        RawClient::Msg m;
        ASSERT_TRUE(c.Next(m));
        EXPECT_EQ(m, e);
    }
    EXPECT_TRUE(c.Silent(100));
}

TEST_F(LoginTest, WelcomeCanBeJustTheAck)
{
    server.SetMotd({});
    // With no message of the day and no statistics, nothing may follow the 3.
    server.SetSendStats(false);
    RawClient c;
    ASSERT_TRUE(c.Connect(server.Port()));
    ASSERT_TRUE(c.Send(2, LoginPayload("eve", "pw", 6699, 4)));
    RawClient::Msg m;
    ASSERT_TRUE(c.Next(m));
    EXPECT_EQ(m.type, 3);
    EXPECT_TRUE(c.Silent(150));
}

TEST_F(LoginTest, RegistrationTable)
{
    server.AddUser("taken", "pw");
    // This nick gets its account by logging in, not through AddUser; registration must refuse it
    // as well.
    auto online = LoginAs(server, "present");
    ASSERT_TRUE(online);
    struct Case {
        std::string nick;
        int type;
    } cases[] = {
        {"taken", 9},
        {"TAKEN", 9},
        {"present", 9},
        {"two words", 10},
        {"q\"uote", 10},
        {"", 10},
        {"fresh", 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.nick);
        RawClient client;
        ASSERT_TRUE(client.Connect(server.Port()));
        // The whole payload is taken as the nick: if only the first field counted, "two words"
        // would be accepted as "two".
        ASSERT_TRUE(client.Send(7, c.nick));
        RawClient::Msg m;
        ASSERT_TRUE(client.Next(m));
        EXPECT_EQ(m.type, c.type);
        EXPECT_EQ(m.payload, "");
    }
}

TEST_F(LoginTest, RegisterThenAlternateLoginCreatesTheAccount)
{
    // With automatic registration off, only the 7 followed by a 6 can create the account.
    server.SetAutoRegister(false);
    {
        RawClient c;
        ASSERT_TRUE(c.Connect(server.Port()));
        ASSERT_TRUE(c.Send(7, "carol"));
        ASSERT_TRUE(c.Expect(8));
        // A second registration of a nick granted to someone else is refused.
        RawClient other;
        // No account exists yet, but c is still connected and holds the grant, so the nick already
        // counts as taken.
        ASSERT_TRUE(other.Connect(server.Port()));
        ASSERT_TRUE(other.Send(7, "carol"));
        RawClient::Msg m;
        ASSERT_TRUE(other.Next(m));
        EXPECT_EQ(m.type, 9);

        // A 6 is a login with an email as an extra last field; the 3 returns that address in place
        // of the default.
        ASSERT_TRUE(c.Send(6, "carol cpw 6699 \"Quendrix v1.0a21\" 4 carol@example.org"));
        ASSERT_TRUE(c.Next(m));
        EXPECT_EQ(m, (RawClient::Msg{3, "carol@example.org"}));
        EXPECT_TRUE(server.IsOnline("carol"));
    }
    // Leaving the block destroyed both clients; carol must be offline before she can log in
    // afresh.
    ASSERT_TRUE(server.WaitFor([&] { return !server.IsOnline("carol"); }, 2000));
    // A refusal here and a success with "cpw" show that the account was stored with the password
    // from the 6.
    EXPECT_FALSE(LoginAs(server, "carol", "wrong"));
    EXPECT_TRUE(LoginAs(server, "carol", "cpw"));
}

TEST_F(LoginTest, LoginMessagesAreRecordedUnderTheNickTheyName)
{
    RawClient c;
    ASSERT_TRUE(c.Connect(server.Port()));
    ASSERT_TRUE(c.Send(2, LoginPayload("rec", "pw", 1234, 7)));
    RawClient::Msg m;
    // The record is found in any letter case, and the wait covers the time until the server has
    // read the message.
    ASSERT_TRUE(server.WaitForMessage("REC", 2, 2000, &m));
    EXPECT_EQ(m.payload, "rec pw 1234 \"Quendrix v1.0a21\" 7");
}

TEST_F(LoginTest, MetaServerNamesTheServer)
{
    std::string text;
    ASSERT_TRUE(ReadMetaServer(server.MetaPort(), &text));
    EXPECT_EQ(text, "127.0.0.1:" + std::to_string(server.Port()) + "\n");

    // A set answer is sent as it stands, extra words included; an empty one gives an empty reply,
    // not the default address.
    server.SetMetaAnswer("elsewhere:7777 extra\n");
    ASSERT_TRUE(ReadMetaServer(server.MetaPort(), &text));
    EXPECT_EQ(text, "elsewhere:7777 extra\n");

    server.SetMetaAnswer("");
    ASSERT_TRUE(ReadMetaServer(server.MetaPort(), &text));
    EXPECT_EQ(text, "");
    // All three reads count as queries, including the one with the empty answer.
    EXPECT_TRUE(server.WaitFor([&] { return server.MetaQueries() == 3; }, 2000));
}

TEST_F(LoginTest, PingsTable)
{
    auto ann = LoginAs(server, "ann");
    auto bob = LoginAs(server, "bob");
    ASSERT_TRUE(ann && bob);
    RawClient::Msg m;

    // The server's own ping: the client's pong is recorded and goes nowhere.
    ASSERT_TRUE(server.SendTo("ann", 751, "x"));
    ASSERT_TRUE(ann->Next(m));
    EXPECT_EQ(m, (RawClient::Msg{751, "x"}));
    ASSERT_TRUE(ann->Send(752, "x"));
    ASSERT_TRUE(server.WaitForMessage("ann", 752, 2000, &m));
    EXPECT_EQ(m.payload, "x");

    // A ping of a user online is passed on with the sender's nick, and so is the pong.
    ASSERT_TRUE(ann->Send(751, "bob"));
    ASSERT_TRUE(bob->Next(m));
    EXPECT_EQ(m, (RawClient::Msg{751, "ann"}));
    ASSERT_TRUE(bob->Send(752, "ann"));
    ASSERT_TRUE(ann->Next(m));
    EXPECT_EQ(m, (RawClient::Msg{752, "bob"}));

    // A ping of a nick that is not online fails; one of no nick at all is
    // answered by the server itself.
    ASSERT_TRUE(ann->Send(751, "nobody here"));
    ASSERT_TRUE(ann->Next(m));
    EXPECT_EQ(m, (RawClient::Msg{404, "ping failed, nobody is not online"}));
    ASSERT_TRUE(ann->Send(751, ""));
    ASSERT_TRUE(ann->Next(m));
    EXPECT_EQ(m, (RawClient::Msg{752, ""}));

    // Before a login too.
    RawClient early;
    ASSERT_TRUE(early.Connect(server.Port()));
    ASSERT_TRUE(early.Send(751, ""));
    ASSERT_TRUE(early.Next(m));
    EXPECT_EQ(m, (RawClient::Msg{752, ""}));
}

TEST_F(LoginTest, RequestsBeforeLoginAreRecordedNotAnswered)
{
    RawClient c;
    ASSERT_TRUE(c.Connect(server.Port()));
    ASSERT_TRUE(c.Send(200, "MAX_RESULTS 100 FILENAME CONTAINS \"x\""));
    EXPECT_TRUE(c.Silent(150));
    // The search is kept in the record although no login came first, and the client gets neither
    // results nor an error.
    EXPECT_EQ(server.AllReceived().size(), 1u);
}

}  // namespace
}  // namespace napstertest
