// What tests make the server do: silence, hooks, injected messages, dropped
// connections, and a prompt shutdown.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <chrono>

#include "tests/testserver/NapsterTestServer.h"
#include "tests/testserver/selftest/RawClient.h"

namespace napstertest {
namespace {

using Msg = RawClient::Msg;
using Clock = std::chrono::steady_clock;

// Drives the server from the test's side while raw clients watch the other end of the socket. A
// test changes what the server does or sends, reads the effect as a client, and asks the server
// what it recorded. A hook gets a message before the server answers it: nullopt leaves the answer
// to the server, while a list takes its place, even an empty one. Effects that reach the server or
// a client later are awaited with a time-out. The lifetime tests make their own servers, because
// starting and stopping is what they test.
class ScriptingTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server.Start()); }
    NapsterTestServer server;
};

TEST_F(ScriptingTest, SilentServerRecordsButAnswersNothing)
{
    server.SetSilent(true);
    RawClient c;
    ASSERT_TRUE(c.Connect(server.Port()));
    ASSERT_TRUE(c.Send(2, LoginPayload("mute", "pw", 6699, 4)));
    ASSERT_TRUE(c.Send(751, ""));
    // Silent also fails on a closed connection, so the server has to hold its tongue without
    // hanging up.
    EXPECT_TRUE(c.Silent(200));
    EXPECT_FALSE(server.IsOnline("mute"));
    // The login and the 751. Both are filed under the nick the login named, though it was never
    // accepted.
    EXPECT_EQ(server.ReceivedFrom("mute").size(), 2u);

    server.SetSilent(false);
    // The first login was swallowed, not put off, so it has to be sent again; the same connection
    // will do.
    ASSERT_TRUE(c.Send(2, LoginPayload("mute", "pw", 6699, 4)));
    EXPECT_TRUE(c.Expect(3));
}

TEST_F(ScriptingTest, HooksTable)
{
    auto ann = LoginAs(server, "ann");
    ASSERT_TRUE(ann);
    // A search the server itself answers with a 202 when left to it.
    const std::string q = "FILENAME CONTAINS \"q\"";
    struct Case {
        const char* name;
        NapsterTestServer::Hook hook;
        std::vector<Msg> replies;
    } cases[] = {
        {"replaces the answer",
            [](const std::string& nick, const Msg& m) -> std::optional<std::vector<Msg>> {
                return std::vector<Msg>{{201, "\"x.mp3\" for " + nick + " " + m.payload}, {202, ""}};
            },
            {{201, "\"x.mp3\" for ann " + q}, {202, ""}}},
        {"leaves it to the server", [](const std::string&, const Msg&) { return std::nullopt; }, {{202, ""}}},
        {"answers with an error",
            [](const std::string&, const Msg&) -> std::optional<std::vector<Msg>> {
                return std::vector<Msg>{{404, "search failed"}};
            },
            {{404, "search failed"}}},
        {"answers nothing",
            [](const std::string&, const Msg&) -> std::optional<std::vector<Msg>> { return std::vector<Msg>{}; }, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.SetHook(200, c.hook);
        ASSERT_TRUE(ann->Send(200, q));
        for (const auto& e : c.replies) {
            Msg m;
            ASSERT_TRUE(ann->Next(m));
            EXPECT_EQ(m, e);
        }
        EXPECT_TRUE(ann->Silent(100));
    }
    server.ClearHook(200);
    ASSERT_TRUE(ann->Send(200, q));
    EXPECT_TRUE(ann->Expect(202));
}

TEST_F(ScriptingTest, HookMayCallTheServer)
{
    auto ann = LoginAs(server, "ann");
    auto bob = LoginAs(server, "bob");
    ASSERT_TRUE(ann && bob);
    server.SetHook(205, [&](const std::string& nick, const Msg& m) -> std::optional<std::vector<Msg>> {
        // This runs while the server is handling ann's message, so a non-recursive lock held
        // across the hook and taken again by SendTo would hang the test. The 205 goes on only
        // after the hook returns, which is why bob gets the 628 first.
        server.SendTo("bob", 628, nick + " said " + m.payload);
        return std::nullopt;
    });
    ASSERT_TRUE(ann->Send(205, "bob hi"));
    Msg m;
    ASSERT_TRUE(bob->Next(m));
    EXPECT_EQ(m, (Msg{628, "ann said bob hi"}));
    ASSERT_TRUE(bob->Next(m));
    // On its way the addressee is replaced by the sender: "bob hi" from ann arrives as "ann hi".
    EXPECT_EQ(m, (Msg{205, "ann hi"}));
}

TEST_F(ScriptingTest, HookAnswersALoginItself)
{
    server.SetHook(2, [](const std::string&, const Msg&) -> std::optional<std::vector<Msg>> {
        return std::vector<Msg>{{0, "Server full"}};
    });
    RawClient c;
    ASSERT_TRUE(c.Connect(server.Port()));
    ASSERT_TRUE(c.Send(2, LoginPayload("ann", "pw", 6699, 4)));
    Msg m;
    ASSERT_TRUE(c.Next(m));
    EXPECT_EQ(m, (Msg{0, "Server full"}));
    EXPECT_FALSE(server.IsOnline("ann"));
    // The refusal is recorded under the nick from the login, although that nick never came online.
    EXPECT_EQ(server.SentTo("ann"), std::vector<Msg>{m});
}

TEST_F(ScriptingTest, SendToTable)
{
    auto ann = LoginAs(server, "ann");
    ASSERT_TRUE(ann);
    // The limits come from the frame, which has two bytes for the type: 65535 still fits and 65536
    // does not. A payload one byte over kMaxPayload is refused as well. The explicit length 5
    // keeps the zero byte inside the string, so that row shows that payloads are sent by length.
    struct Case {
        std::string nick;
        int type;
        std::string payload;
        bool sent;
    } cases[] = {
        {"ann", 0, "a warning", true},
        {"ANN", 621, "more of the day", true},
        {"ann", 65535, "", true},
        {"ann", 205, std::string("b\xe9 \0x", 5), true},
        {"ann", 1, std::string(kMaxPayload + 1, 'z'), false},
        {"ann", 65536, "", false},
        {"ghost", 205, "x", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(server.SendTo(c.nick, c.type, c.payload), c.sent);
        // The refused rows come last, and the Silent after the loop shows that they put nothing on
        // the wire.
        if (!c.sent)
            continue;
        Msg m;
        ASSERT_TRUE(ann->Next(m));
        EXPECT_EQ(m, (Msg{c.type, c.payload}));
    }
    EXPECT_TRUE(ann->Silent(50));
}

TEST_F(ScriptingTest, RawBytesGoOutUnchanged)
{
    auto ann = LoginAs(server, "ann");
    ASSERT_TRUE(ann);
    // A frame made by hand: length 2 and type 0xcd, which is 205, in two bytes each with the low
    // byte first, then "hi". The size 6 is needed because a plain literal would end at the first
    // zero byte.
    ASSERT_TRUE(server.SendRawTo("ann", std::string("\x02\x00\xcd\x00hi", 6)));
    Msg m;
    ASSERT_TRUE(ann->Next(m));
    EXPECT_EQ(m, (Msg{205, "hi"}));
    EXPECT_FALSE(server.SendRawTo("ghost", "x"));
}

TEST_F(ScriptingTest, DropEndsTheConnectionAndTellsWatchers)
{
    auto ann = LoginAs(server, "ann");
    auto bob = LoginAs(server, "bob");
    ASSERT_TRUE(ann && bob);
    ASSERT_TRUE(bob->Send(207, "ann"));
    // Waiting for the 209 makes sure that bob's watch on ann is in place before she is dropped.
    ASSERT_TRUE(bob->Expect(209));
    EXPECT_TRUE(server.Drop("ANN"));
    EXPECT_TRUE(ann->ClosedWithin(1000));
    Msg m;
    ASSERT_TRUE(bob->Next(m));
    // The drop was asked for as "ANN", but watchers are told the nick as she logged in with it.
    EXPECT_EQ(m, (Msg{210, "ann"}));
    EXPECT_FALSE(server.IsOnline("ann"));
    EXPECT_FALSE(server.Drop("ann"));
    EXPECT_FALSE(server.SendTo("ann", 205, "x"));

    server.DropAll();
    EXPECT_TRUE(bob->ClosedWithin(1000));
    // A client can see its connection end before the server has finished counting it out, so the
    // count is waited for.
    EXPECT_TRUE(server.WaitFor([&] { return server.ConnectionCount() == 0; }, 1000));
}

TEST_F(ScriptingTest, WaitForMessageTakesEachMessageOnce)
{
    auto ann = LoginAs(server, "ann");
    ASSERT_TRUE(ann);
    ASSERT_TRUE(ann->Send(205, "ghost one"));
    ASSERT_TRUE(ann->Send(205, "ghost two"));
    Msg m;
    // Takes the oldest 205 not yet taken, so the two come out in the order they were sent.
    ASSERT_TRUE(server.WaitForMessage("ann", 205, 2000, &m));
    EXPECT_EQ(m.payload, "ghost one");
    ASSERT_TRUE(server.WaitForMessage("ann", 205, 2000, &m));
    EXPECT_EQ(m.payload, "ghost two");
    const auto start = Clock::now();
    EXPECT_FALSE(server.WaitForMessage("ann", 205, 100, &m));
    // The wait should end after about 100 ms; the wide margin is for slow machines.
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(1000));
    // Taking a message does not remove it from the record, which still has the login and both
    // 205s.
    EXPECT_EQ(server.ReceivedFrom("ann").size(), 3u);
}

TEST_F(ScriptingTest, BrokenFrameFromAClientIsKeptUntilWhole)
{
    RawClient c;
    ASSERT_TRUE(c.Connect(server.Port()));
    const std::string login = LoginPayload("slow", "pw", 6699, 4);
    std::string frame;
    ASSERT_TRUE(EncodeFrame({2, login}, frame));
    // Three bytes stop inside the four-byte header, so the server does not even have the whole
    // type yet.
    ASSERT_TRUE(c.SendBytes(frame.substr(0, 3)));
    // The pause keeps the two pieces from arriving in one read, and shows that half a frame
    // neither brings an answer nor closes the connection.
    EXPECT_TRUE(c.Silent(100));
    ASSERT_TRUE(c.SendBytes(frame.substr(3)));
    EXPECT_TRUE(c.Expect(3));
}

TEST(TestServerLifetime, StopWithClientsIsPrompt)
{
    std::vector<std::unique_ptr<RawClient>> clients;
    auto server = std::make_unique<NapsterTestServer>();
    ASSERT_TRUE(server->Start());
    EXPECT_NE(server->Port(), 0);
    EXPECT_NE(server->MetaPort(), 0);
    EXPECT_NE(server->Port(), server->MetaPort());
    for (int i = 0; i < 5; ++i) {
        clients.push_back(LoginAs(*server, "user" + std::to_string(i)));
        ASSERT_TRUE(clients.back());
    }
    RawClient idle;  // connected, never logged in
    ASSERT_TRUE(idle.Connect(server->Port()));

    const auto start = Clock::now();
    // No Stop before this: the destructor has to end the server by itself with six connections
    // open, one of them without a login.
    server.reset();
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(1000));
    for (auto& c : clients)
        EXPECT_TRUE(c->ClosedWithin(1000));
    EXPECT_TRUE(idle.ClosedWithin(1000));
}

TEST(TestServerLifetime, StartStopAndAgain)
{
    NapsterTestServer server;
    EXPECT_TRUE(server.Start());
    EXPECT_FALSE(server.Start());  // already running
    server.Stop();
    // Stopping twice must do no harm, nor keep the server from starting again.
    server.Stop();
    ASSERT_TRUE(server.Start());
    EXPECT_TRUE(LoginAs(server, "again"));
}

TEST(TestServerLifetime, TwoServersGetTheirOwnPorts)
{
    NapsterTestServer a, b;
    ASSERT_TRUE(a.Start());
    ASSERT_TRUE(b.Start());
    EXPECT_NE(a.Port(), b.Port());
    NapsterTestServer c;
    EXPECT_FALSE(c.Start(a.Port()));  // taken
    // Servers in one process share no users: a login at one must not show up at the other.
    auto ann = LoginAs(a, "ann");
    ASSERT_TRUE(ann);
    EXPECT_TRUE(a.IsOnline("ann"));
    EXPECT_FALSE(b.IsOnline("ann"));
}

}  // namespace
}  // namespace napstertest

// A second server on the same ports says why it cannot start.
TEST(TestServerStart, APortInUseIsNamedWithItsReason)
{
    napstertest::NapsterTestServer first;
    ASSERT_TRUE(first.Start());
    napstertest::NapsterTestServer second;
    // Both ports are taken, and the text must name both, so a failure on the first may not keep
    // the second from being reported.
    EXPECT_FALSE(second.Start(first.Port(), first.MetaPort()));
    const std::string& why = second.StartError();
    EXPECT_NE(why.find("cannot listen on 127.0.0.1:" + std::to_string(first.Port()) + ": the port is in use"),
        std::string::npos)
        << why;
    EXPECT_NE(why.find(":" + std::to_string(first.MetaPort()) + ": the port is in use"), std::string::npos) << why;
}
