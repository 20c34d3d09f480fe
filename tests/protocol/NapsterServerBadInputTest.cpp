// Servers and meta-servers that misbehave: garbage, truncated frames, huge
// lengths, unknown types, missing fields, closing at any point. The session
// reports the error, never hangs past its time-outs, never leaks the query
// lock, and connects again afterwards.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <vector>

#include "net/NetTcpSocket.h"
#include "tests/protocol/ProtocolTestSupport.h"
#include "tests/protocol/RawPeer.h"

namespace {

using prototest::Frame;
using prototest::RawPeer;

// Reads the client's first message (its login) and returns it.
std::string ReadOneFrame(NetTcpSocket& c)
{
    // Four bytes of header: the length, low byte first, then the type, which is read past and
    // ignored. An empty return means either a failed read or an empty payload.
    unsigned char header[4];
    int got = 0;
    if (c.ReceiveAll(header, 4, &got) != 0)
        return "";
    // Low byte first: 05 00 gives 5, and ff ff gives 65535, so the length can't turn negative and
    // the string stays below 64 KiB.
    int length = header[0] | (header[1] << 8);
    std::string payload(length, '\0');
    if (length > 0 && c.ReceiveAll(payload.data(), length, &got) != 0)
        return "";
    return payload;
}

class BadServer : public prototest::SessionTest {
protected:
    // Connects to a raw peer that answers the login with the given bytes and
    // then closes; returns whether the login succeeded.
    bool LoginAgainst(const std::string& answer)
    {
        RawPeer peer([answer](NetTcpSocket& c) {
            ReadOneFrame(c);
            prototest::SendBytes(c, answer);
        });
        Estring text = peer.Text().c_str();
        if (!session->Connect(text))
            return false;
        return session->Login("ann", "pw").Succeeded();
    }

    // Run at the end of a test, after the misbehaviour. An ASSERT that fails in here leaves this
    // helper, not the test that called it.
    void ExpectUsable()
    {
        EXPECT_FALSE(session->QueryMutex().IsHeld());
        // The reader thread notices a closed connection in its own time, so the state is polled
        // and not read once.
        EXPECT_TRUE(testsupport::WaitUntil([&] { return !session->IsConnected(); }));
        // Connect on a session that is still connected keeps the old connection, so a clean
        // Disconnect has to come before the new login.
        session->Disconnect();
        ASSERT_TRUE(ConnectAndLogin()) << session->ErrorText().Text();
        // A whole request with its answer, since a login alone would not show that later requests
        // still get their replies.
        EXPECT_TRUE(session->Search("x", BitRateFilter{}, NoLinkSpeedFilter)) << session->ErrorText().Text();
        session->Disconnect();
    }
};

TEST_F(BadServer, AnswersToALogin)
{
    struct Case {
        const char* what;
        std::string answer;
        const char* error;
    } cases[] = {
        {"closes at once", "", "Error waiting for login response: Connection closed"},
        {"text instead of frames", "HTTP/1.0 400 Bad Request\r\n\r\n",
            "Error waiting for login response: Connection closed"},
        {"a header cut short", std::string("\x05\x00", 2), "Error waiting for login response: Connection closed"},
        {"a payload cut short",
            std::string("\x10\x00\x03\x00"
                        "abc",
                7),
            "Error waiting for login response: Connection closed"},
        {"the largest length with few bytes",
            std::string("\xff\xff\x03\x00"
                        "abc",
                7),
            "Error waiting for login response: Connection closed"},
        {"an unknown type and then nothing", Frame(31337 % 65536, "what"),
            "Error waiting for login response: Connection closed"},
        {"a foreign reply is not the answer; a 404 in its place is", Frame(201, "") + Frame(404, "stray"),
            "Error logging in: stray"},
        {"a login error without text", Frame(0, ""), "Error logging in: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(LoginAgainst(c.answer));
        EXPECT_STREQ(session->ErrorText().Text(), c.error);
        EXPECT_FALSE(session->QueryMutex().IsHeld());
        session->Disconnect();
    }
    ExpectUsable();
}

TEST_F(BadServer, ClosingAtEveryByteOfAGoodAnswer)
{
    // A ping of 4 + 1 bytes, the Login Ack of 4 + 14 and statistics of 4 + 5, 32 bytes in all. The
    // ping comes first so that the cuts also fall into a frame that is not the login's answer.
    const std::string good = Frame(751, "p") + Frame(3, "anon@localhost") + Frame(214, "1 2 3");
    // Cuts run from 0 to 31 bytes. The login fails up to 22 and succeeds from 23 on, where the cut
    // falls into the statistics that the login does not wait for.
    for (size_t cut = 0; cut < good.size(); ++cut) {
        SCOPED_TRACE(cut);
        bool ok = LoginAgainst(good.substr(0, cut));
        // Only once the whole Login Ack arrived may the login succeed.
        EXPECT_EQ(ok, cut >= 5 + 4 + 14);
        // Checked for both outcomes, as a login that succeeds has to give the lock back just like
        // one that fails.
        EXPECT_FALSE(session->QueryMutex().IsHeld());
        session->Disconnect();
    }
    ExpectUsable();
}

TEST_F(BadServer, UnknownTypesAndMissingFieldsAfterLogin)
{
    ASSERT_TRUE(ConnectAndLogin());
    // These frames are well formed; what is wrong is the type or the payload, such as missing
    // fields, a lone quotation mark or a reply nobody asked for.
    const std::pair<int, std::string> junk[] = {
        {1, ""},
        {65534, std::string(5000, '\x01')},
        {205, ""},
        {403, "\""},
        {209, ""},
        {607, ""},
        {607, "\""},
        {501, ""},
        {751, ""},
        {214, ""},
        {65535, "fake loss"},
        {201, "lonely result"},
        {618, ""},
        {604, ""},
        {213, ""},
    };
    for (const auto& [type, payload] : junk)
        ASSERT_TRUE(server.SendTo("ann", type, payload));
    // Two of the junk messages still call for an answer: the ping without text gets a 752, and an
    // upload request without fields gets a 619 refusal.
    ASSERT_TRUE(server.WaitForMessage("ann", 752, 5000));
    EXPECT_TRUE(server.WaitForMessage("ann", 619, 5000));
    // An unknown type with 5000 bytes of payload is handed to the receiver like any other message.
    EXPECT_TRUE(recorder.WaitFor(65534));
    EXPECT_EQ(recorder.CountOf(MsgConnectionLost), 0) << "a server cannot fake our own notice";
    EXPECT_TRUE(session->IsConnected());

    // Stale replies that arrived outside a request do not disturb the next one.
    server.SetHook(211, [](const std::string&, const napstertest::NapsterTestMsg&) {
        // Of the five replies two count: "bob" and "bob only-a-name". The empty one names nobody,
        // and the end message for someone-else must not finish the browse of bob.
        return std::vector<napstertest::NapsterTestMsg>{{212, ""}, {212, "bob"}, {212, "bob only-a-name"},
            {213, "someone-else"}, {213, "bob"}};
    });
    ASSERT_TRUE(session->ListUser("bob")) << session->ErrorText().Text();
    // A reply about another user (or about nobody) is not this browse's.
    ASSERT_EQ(session->Results().Count(), 2);
    EXPECT_STREQ(session->Results().ItemAt(1)->fileName.Text(), "only-a-name");
    // The end message "bob" carries no address, so the results keep 0.0.0.0.
    EXPECT_STREQ(session->Results().ItemAt(1)->ip.Text(), "0.0.0.0");

    server.SetHook(603, [](const std::string&, const napstertest::NapsterTestMsg&) {
        // A whois reply with nothing but the nick is accepted, and the fields it lacks stay empty.
        return std::vector<napstertest::NapsterTestMsg>{{604, "bob"}};
    });
    CWhoisInfo info;
    EXPECT_TRUE(session->Whois("bob", info));
    EXPECT_STREQ(info.nick.Text(), "bob");
    EXPECT_EQ(info.channels.Count(), 0);
}

// A server that ignores MAX_RESULTS: the search keeps what it asked for
// and counts the rest; the next search starts its count anew.
TEST_F(BadServer, ASearchKeepsNoMoreResultsThanItAskedFor)
{
    ASSERT_TRUE(ConnectAndLogin());
    std::atomic<int> sent{0};
    server.SetHook(200, [&sent](const std::string&, const napstertest::NapsterTestMsg&) {
        std::vector<napstertest::NapsterTestMsg> answer;
        for (int i = 0; i < sent.load(); ++i)
            answer.push_back({201, "\"C:\\a" + std::to_string(i) + ".mp3\" 00 1 128 44100 1 bob 0 3"});
        answer.push_back({202, ""});
        return answer;
    });
    // The user may ask for another number: that many are kept.
    const struct {
        int sent;
        int asked;
        int kept;
        int dropped;
    } cases[] = {{5000, SearchMaxResults, SearchMaxResults, 5000 - SearchMaxResults},
        {SearchMaxResults, SearchMaxResults, SearchMaxResults, 0}, {3, SearchMaxResults, 3, 0}, {5000, 20, 20, 4980},
        {600, 500, 500, 100}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sent);
        sent = c.sent;
        SearchConditions conditions;
        conditions.maxResults = c.asked;
        ASSERT_TRUE(session->Search("a", conditions)) << session->ErrorText().Text();
        ASSERT_EQ(session->Results().Count(), c.kept);
        EXPECT_STREQ(session->Results().ItemAt(c.kept - 1)->fileName.Text(),
            ("C:\\a" + std::to_string(c.kept - 1) + ".mp3").c_str());
        EXPECT_EQ(session->DroppedResults(), c.dropped);
    }
    server.ClearHook(200);
}

// A browse without end: the session keeps browseMaxResults results (the
// limit lowered here) and counts the rest; the next browse counts anew.
TEST_F(BadServer, ABrowseKeepsNoMoreThanItsLimit)
{
    ASSERT_TRUE(ConnectAndLogin());
    session->Settings().browseMaxResults = 50;
    std::atomic<int> sent{0};
    server.SetHook(211, [&sent](const std::string&, const napstertest::NapsterTestMsg&) {
        std::vector<napstertest::NapsterTestMsg> answer;
        for (int i = 0; i < sent.load(); ++i)
            answer.push_back({212, "bob \"C:\\b" + std::to_string(i) + ".mp3\" 00 1 128 44100 1"});
        // 16777343 is 0x0100007f; read from the low byte up it gives 127.0.0.1. The address comes
        // with the end message, so a full list must still be read to its end.
        answer.push_back({213, "bob 16777343"});
        return answer;
    });
    // With a limit of 50: far over (2000 - 50 = 1950 dropped), exactly full, one too many, and few
    // enough to show that the count starts again.
    const struct {
        int sent;
        int kept;
        int dropped;
    } cases[] = {{2000, 50, 1950}, {50, 50, 0}, {51, 50, 1}, {3, 3, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sent);
        sent = c.sent;
        ASSERT_TRUE(session->ListUser("bob")) << session->ErrorText().Text();
        ASSERT_EQ(session->Results().Count(), c.kept);
        const CRemoteFile* last = session->Results().ItemAt(c.kept - 1);
        EXPECT_STREQ(last->fileName.Text(), ("C:\\b" + std::to_string(c.kept - 1) + ".mp3").c_str());
        EXPECT_STREQ(last->ip.Text(), "127.0.0.1");
        EXPECT_EQ(session->DroppedResults(), c.dropped);
    }
    server.ClearHook(211);
}

TEST_F(BadServer, GarbageAfterLoginIsAConnectionLoss)
{
    ASSERT_TRUE(ConnectAndLogin());
    // The header announces 65535 bytes of type 0xcd, which is 205, but five follow. The reader is
    // left waiting for the rest until the connection is dropped.
    ASSERT_TRUE(server.SendRawTo("ann", std::string("\xff\xff\xcd\x00", 4) + "short"));
    server.Drop("ann");
    CNapsterMessage lost;
    ASSERT_TRUE(recorder.WaitFor(MsgConnectionLost, &lost));
    EXPECT_STREQ(lost.payload.Text(), "Connection closed");
    ExpectUsable();
}

TEST_F(BadServer, ServerThatStopsAnsweringMidBrowse)
{
    // One second of reply wait keeps the test short; the bound of 3 s below leaves room for a slow
    // machine.
    session->Settings().replySeconds = 1;
    ASSERT_TRUE(ConnectAndLogin());
    server.SetHook(211, [](const std::string&, const napstertest::NapsterTestMsg&) {
        // One list entry and no end message, so the browse waits for more until its time is up.
        return std::vector<napstertest::NapsterTestMsg>{{212, "bob a.mp3 00 1 2 3 4"}};
    });
    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(session->ListUser("bob"));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
    EXPECT_STREQ(session->ErrorText().Text(), "Error waiting for browse response: Connection timed out");
    // A time-out keeps what had arrived and leaves the connection open; it fails the request, not
    // the session.
    EXPECT_EQ(session->Results().Count(), 1);
    EXPECT_FALSE(session->QueryMutex().IsHeld());
    EXPECT_TRUE(session->IsConnected());
}

TEST_F(BadServer, ServerDroppingDuringARequest)
{
    // A long reply wait, so that a return within 3 s can come only from noticing the closed
    // connection and not from a time-out.
    session->Settings().replySeconds = 30;
    ASSERT_TRUE(ConnectAndLogin());
    server.SetHook(617, [this](const std::string&, const napstertest::NapsterTestMsg&) {
        server.Drop("ann");
        return std::vector<napstertest::NapsterTestMsg>{};
    });
    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(session->ListChannels());
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
    EXPECT_STREQ(session->ErrorText().Text(), "Error waiting for channel list response: Connection closed");
    server.ClearHook(617);
    ExpectUsable();
}

TEST_F(BadServer, MetaServerGarbage)
{
    struct Case {
        // The line as the meta-server sends it. A port that is not a number gets as far as the
        // connect, which is refused; the lines without a colon fail earlier.
        std::string line;
        const char* error;
    } cases[] = {
        {"\x01\x02\x03\n", "Error in response, no port specified\n"},
        // An empty line leaves no socket error to name.
        {"\n", "Error reading response from meta server: Socket Error 0"},
        {std::string(5000, 'x'), "Error in response, no port specified\n"},
        {"127.0.0.1:notaport\n", "Unable to open connection to server: Connection refused"},
    };
    for (const Case& c : cases) {
        server.SetMetaAnswer(c.line);
        // Empty text makes the session ask the meta-server, and it must be fresh each time since
        // Connect can fill it in.
        Estring text;
        EXPECT_FALSE(session->Connect(text));
        EXPECT_STREQ(session->ErrorText().Text(), c.error) << c.line.substr(0, 20);
        EXPECT_FALSE(session->IsConnected());
    }
    // The meta-server gets a good line again before the session has to connect and log in.
    server.SetMetaAnswer(prototest::ServerText(server.Port()) + "\n");
    ExpectUsable();
}

TEST_F(BadServer, SilentMetaServerTimesOut)
{
    session->Settings().socketTimeoutSeconds = 1;
    // It listens but never accepts. The system completes the connection from the listen queue, so
    // the session connects and then waits in vain for a line.
    NetTcpSocket mute;
    ASSERT_EQ(mute.Listen(0), 0);
    session->Settings().metaServerPort = mute.LocalPort();
    Estring text;
    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(session->Connect(text));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4));
    EXPECT_STREQ(session->ErrorText().Text(), "Error reading response from meta server: Connection timed out");
}

}  // namespace
