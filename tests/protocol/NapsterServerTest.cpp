// The session against the scripted test server on loopback: connecting in
// every form, login and registration, the reader thread's dispatch, and the
// requests with their answers and error texts.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "net/NetTcpSocket.h"
#include "net/SocketErrorText.h"
#include "protocol/QueryLock.h"
#include "protocol/TransferHooks.h"
#include "tests/protocol/ProtocolTestSupport.h"
#include "tests/protocol/RawPeer.h"
#include "tests/support/ThreadState.h"
#include "tests/testserver/TestWire.h"

namespace {

using napstertest::NapsterTestServer;
using prototest::ServerText;
using Msg = napstertest::NapsterTestMsg;

// Binding to port 0 makes the system choose a free port. Nothing holds it after the return, so a
// connect to it is refused as long as no one else takes it.
int UnusedPort()
{
    NetTcpSocket probe;
    probe.Listen(0);
    return probe.LocalPort();  // closed again when probe goes
}

// Goes through all messages of that type and keeps the last, so a nick that sent several yields
// the newest; without a match the result is empty. An empty nick finds messages sent before a
// login.
std::optional<Msg> LastFrom(NapsterTestServer& server, const std::string& nick, int type)
{
    std::optional<Msg> found;
    for (const Msg& m : server.ReceivedFrom(nick))
        if (m.type == type)
            found = m;
    return found;
}

class Session : public prototest::SessionTest {};

// ---- Connect -------------------------------------------------------------

struct ConnectCase {
    // Shown by SCOPED_TRACE when a case fails.
    const char* what;
    // Server text, and the meta-server's line; "<port>" and "<meta>" stand
    // for the test server's ports, a null line leaves the default answer.
    std::string text;
    // Null and "" differ: null keeps the server's default line, while "" makes the meta-server
    // close without sending one.
    const char* metaLine;
    bool ok;
    std::string error;
    // How often the meta-server must have been asked. This tells a direct connect from one that
    // went through the meta-server, which the result alone would not.
    int metaQueries;
};

std::string Expand(std::string s, int port, int meta)
{
    // The inner loop repeats until the mark is gone. It ends because the digits put in can't
    // contain the mark again.
    for (auto [key, value] : {std::pair<std::string, int>{"<port>", port}, {"<meta>", meta}})
        for (size_t at; (at = s.find(key)) != std::string::npos;)
            s.replace(at, key.size(), std::to_string(value));
    return s;
}

TEST_F(Session, ConnectForms)
{
    const ConnectCase cases[] = {
        {"empty text asks the meta-server", "", nullptr, true, "", 1},
        {"the meta-server port makes host the meta host", "127.0.0.1:<meta>", nullptr, true, "", 1},
        {"host and port connect directly", "127.0.0.1:<port>", nullptr, true, "", 0},
        {"host alone", "127.0.0.1", nullptr, false, "Error in response, no port specified\n", 0},
        {"meta-server closes without a line", "", "", false,
            "Error reading response from meta server: Connection closed", 1},
        {"meta line with trailing words", "", "127.0.0.1:<port> extra\n", true, "", 1},
        {"meta line without a port", "", "garbage\n", false, "Error in response, no port specified\n", 1},
        {"meta line naming a dead server", "", "127.0.0.1:<dead>\n", false,
            "Unable to open connection to server: Connection refused", 1},
        {"server refuses", "127.0.0.1:<dead>", nullptr, false,
            "Unable to open connection to server: Connection refused", 0},
    };
    for (const ConnectCase& c : cases) {
        SCOPED_TRACE(c.what);
        int dead = UnusedPort();
        NapsterTestServer local;
        ASSERT_TRUE(local.Start());
        if (c.metaLine) {
            std::string line = Expand(c.metaLine, local.Port(), local.MetaPort());
            size_t at = line.find("<dead>");
            if (at != std::string::npos)
                line.replace(at, 6, std::to_string(dead));
            local.SetMetaAnswer(line);
        }
        CNapsterServer s(prototest::FastSettings(local.MetaPort()));
        std::string text = Expand(c.text, local.Port(), local.MetaPort());
        size_t at = text.find("<dead>");
        if (at != std::string::npos)
            text.replace(at, 6, std::to_string(dead));
        s.Settings().metaServerHost = "localhost.invalid";  // only "host:<meta>" may reach it
        if (c.text.empty())
            s.Settings().metaServerHost = "127.0.0.1";
        Estring address = text.c_str();
        EXPECT_EQ(s.Connect(address).Succeeded(), c.ok);
        EXPECT_EQ(s.IsConnected(), c.ok);
        if (!c.ok) {
            EXPECT_EQ(std::string(s.ErrorText().Text()), c.error);
        }
        EXPECT_EQ(local.MetaQueries(), c.metaQueries);
        if (c.ok) {
            EXPECT_TRUE(testsupport::WaitUntil([&] { return local.ConnectionCount() == 1; }));
        }
    }
}

TEST_F(Session, MetaServerAnswerIsTheServerAddress)
{
    // The text goes in empty and comes back holding the address the meta-server named, which the
    // session also keeps as its own.
    Estring text;
    ASSERT_TRUE(session->Connect(text));
    EXPECT_EQ(std::string(text.Text()), ServerText(server.Port()));
    EXPECT_EQ(std::string(session->ServerAddress().Text()), ServerText(server.Port()));
}

TEST_F(Session, MetaServerRefusing)
{
    // The refusal here names the meta server; a refusal by the server it points to reads
    // "connection to server", as in ConnectForms.
    session->Settings().metaServerPort = UnusedPort();
    Estring text;
    EXPECT_FALSE(session->Connect(text));
    EXPECT_STREQ(session->ErrorText().Text(), "Unable to open connection to meta server: Connection refused");
}

TEST_F(Session, ConnectWhileConnectedKeepsTheConnection)
{
    ASSERT_TRUE(ConnectDirect());
    // An address without a port would be an error if Connect used it. True comes back because a
    // connected session leaves its connection as it is.
    Estring other = "127.0.0.1";
    EXPECT_TRUE(session->Connect(other));
    EXPECT_TRUE(testsupport::WaitUntil([&] { return server.ConnectionCount() == 1; }));
    // The server takes connections in the order they came: once one of ours
    // made after Connect is in, a second one of the session would be too.
    NetTcpSocket probe;
    // A count of 1 might just mean that a second connection has not been accepted yet. The probe
    // joins the queue last, so once it is counted a stray one would be as well.
    ASSERT_EQ(probe.Connect("127.0.0.1", server.Port()), 0);
    EXPECT_TRUE(testsupport::WaitUntil([&] { return server.ConnectionCount() >= 2; }));
    // One connection of the session and one of the probe; a 3 would mean that Connect had opened
    // another.
    EXPECT_EQ(server.ConnectionCount(), 2);
}

// ---- Login and registration -------------------------------------------

TEST_F(Session, LoginPayloadNamesPortClientAndLinkSpeed)
{
    {
        // The file is written before the sessions below are constructed, and the inner block
        // closes it so that its text is on disk by then. The 7 has to come through without the
        // remark behind the semicolon.
        std::ofstream ini(CNapsterServer::IniFileName);
        ini << "linkspeed = 7 ; cable\n";
    }
    // Run once open and once firewalled; the login differs in the port alone, 6700 against 0.
    for (bool firewalled : {false, true}) {
        SCOPED_TRACE(firewalled);
        CNapsterServer s(prototest::FastSettings(server.MetaPort()));
        s.Settings().firewalled = firewalled;
        s.Settings().listenPort = 6700;
        Estring text = ServerText(server.Port()).c_str();
        ASSERT_TRUE(s.Connect(text));
        // A nick for each round, so that LastFrom finds this round's login and not the one before.
        const char* nick = firewalled ? "fwuser" : "openuser";
        ASSERT_TRUE(s.Login(nick, "pw"));
        EXPECT_TRUE(s.IsLoggedIn());
        EXPECT_STREQ(s.Nick().Text(), nick);
        auto login = LastFrom(server, nick, 2);
        ASSERT_TRUE(login);
        // The order on the wire is nick, password, port, client in quotation marks, link speed.
        EXPECT_EQ(login->payload, std::string(nick) + " pw " + (firewalled ? "0" : "6700") + " \"Quendrix v1.0a21\" 7");
    }
}

TEST_F(Session, LoginErrorDisconnects)
{
    // The nick exists with another password, so the server refuses the login by a message and not
    // by closing.
    server.AddUser("ann", "right");
    ASSERT_TRUE(ConnectDirect());
    EXPECT_FALSE(session->Login("ann", "wrong"));
    EXPECT_STREQ(session->ErrorText().Text(), "Error logging in: Invalid password");
    // A refused login drops the connection by itself; the caller need not call Disconnect before
    // it connects again.
    EXPECT_FALSE(session->IsConnected());
    EXPECT_FALSE(session->IsLoggedIn());
    EXPECT_FALSE(session->QueryMutex().IsHeld());
    // The session stays usable.
    ASSERT_TRUE(ConnectDirect());
    EXPECT_TRUE(session->Login("ann", "right"));
}

TEST_F(Session, LoginWithoutConnectionSendsNothing)
{
    // Login does not connect by itself: without a connection it fails, and the server sees no one.
    EXPECT_FALSE(session->Login("ann", "pw"));
    EXPECT_EQ(server.ConnectionCount(), 0);
}

TEST_F(Session, LoginTraceMasksThePassword)
{
    ASSERT_TRUE(ConnectAndLogin("ann", "topsecret"));
    std::string trace = prototest::ReadFile(CNapsterTrace::FileName);
    EXPECT_EQ(trace.find("topsecret"), std::string::npos);
    // The mask has eight stars though the password has nine letters, and "pw" is masked by eight
    // as well in the registration test, so the trace does not give away the length.
    EXPECT_NE(trace.find("-> Login: ann ******** 6699 \"Quendrix v1.0a21\" 0\r\n"), std::string::npos);
    // The answer is traced too, with an arrow in the other direction.
    EXPECT_NE(trace.find("<- Login Ack: "), std::string::npos);
}

// The session's own setting bounds its trace: once full it moves aside and
// a fresh one holds what followed; the password stays masked in both.
TEST_F(Session, TheTraceRotatesAtTheSessionsSetting)
{
    session.reset();
    CNapsterSettings settings = prototest::FastSettings(server.MetaPort());
    settings.traceRotateBytes = 400;
    session = std::make_unique<CNapsterServer>(settings);
    session->SetReceiver(&recorder);
    ASSERT_TRUE(ConnectAndLogin("ann", "topsecret"));
    for (int i = 0; i < 8; ++i)
        session->Send(
            CNapsterMessage(MsgPrivMessage, ("bob note " + std::to_string(i) + std::string(60, '.')).c_str()));
    std::string older = prototest::ReadFile(CNapsterTrace::OlderFileName);
    std::string current = prototest::ReadFile(CNapsterTrace::FileName);
    EXPECT_GE(older.size(), 400u);
    EXPECT_LT(current.size(), 400u);
    EXPECT_NE((older + current).find("-> Priv Message: bob note 7"), std::string::npos);
    EXPECT_EQ((older + current).find("topsecret"), std::string::npos);
}

TEST_F(Session, ALoginTakesOnlyItsOwnReplies)
{
    server.SetHook(2, [](const std::string&, const Msg&) {
        return std::vector<Msg>{{8, "odd"}, {205, "x a notice"}, {3, "anon@localhost"}};
    });
    ASSERT_TRUE(ConnectDirect());
    EXPECT_TRUE(session->Login("ann", "pw")) << session->ErrorText().Text();
    EXPECT_TRUE(recorder.WaitFor(205)) << "the notice reaches the window";
}

TEST_F(Session, RegisterSendsTheAlternateLoginWithTheListenPort)
{
    // Firewalled on purpose: a plain login would send port 0 now, but the alternate login sends
    // the listen port 6699 all the same.
    session->Settings().firewalled = true;
    session->Settings().email = "me@example.invalid";
    ASSERT_TRUE(ConnectDirect());
    ASSERT_TRUE(session->Register("newbie", "pw")) << session->ErrorText().Text();
    EXPECT_TRUE(session->IsLoggedIn());
    EXPECT_STREQ(session->Nick().Text(), "newbie");
    // Registering ends with a message of type 6, which takes the place of the plain login and
    // carries the e-mail address as its last field.
    auto alt = LastFrom(server, "newbie", 6);
    ASSERT_TRUE(alt);
    EXPECT_EQ(alt->payload, "newbie pw 6699 \"Quendrix v1.0a21\" 0 me@example.invalid");
    // The password is masked in this message as well, which is traced under another name than the
    // plain login.
    std::string trace = prototest::ReadFile(CNapsterTrace::FileName);
    EXPECT_NE(trace.find("-> Alternate Login: newbie ******** 6699"), std::string::npos);
}

TEST_F(Session, RegisterRefusals)
{
    server.AddUser("taken", "x");
    struct Case {
        const char* nick;
        const char* error;
    } cases[] = {{"taken", "Nick already registered"}, {"bad nick", "Invalid Nick"}};
    for (const Case& c : cases) {
        // Connects in each round because a refusal closes the connection, as the check at the end
        // of the loop shows.
        ASSERT_TRUE(ConnectDirect());
        EXPECT_FALSE(session->Register(c.nick, "pw"));
        EXPECT_STREQ(session->ErrorText().Text(), c.error);
        EXPECT_FALSE(session->IsConnected());
    }
    // After the loop the session has no connection, so the first request fails while sending.
    // Unlike a login without a connection, this sets a text.
    EXPECT_FALSE(session->Register("x", "pw"));
    EXPECT_STREQ(session->ErrorText().Text(), "Error sending register request: Connection closed");

    // The nick granted, the alternate login refused: the server closes at
    // once, and the refusal is all there is to tell.
    server.SetHook(6, [&](const std::string& nick, const Msg&) -> std::optional<std::vector<Msg>> {
        // The nick is given to someone else between the grant and the login that follows it.
        // Returning nullopt lets the server go on with its own handling, which now finds a wrong
        // password.
        server.AddUser(nick, "someone else's");
        return std::nullopt;
    });
    ASSERT_TRUE(ConnectDirect());
    EXPECT_FALSE(session->Register("late", "pw"));
    EXPECT_STREQ(session->ErrorText().Text(), "Error logging in: Invalid password");
    EXPECT_FALSE(session->IsConnected());
    EXPECT_FALSE(session->IsLoggedIn());
    // Waits 300 ms for a notice that must not come: the refusal was already reported by Register,
    // and a lost connection on top would tell the user twice.
    EXPECT_FALSE(recorder.WaitFor(MsgConnectionLost, nullptr, 300));
}

// ---- Reader thread -------------------------------------------------------

TEST_F(Session, PingIsAnsweredBeforeLogin)
{
    // The peer's thread writes the answer before it raises the flag.
    std::string answer;
    // Atomic, and set after the string is complete, so a thread that sees true may read the plain
    // string.
    std::atomic<bool> answered{false};
    prototest::RawPeer peer([&](NetTcpSocket& c) {
        prototest::SendBytes(c, prototest::Frame(751, "x"));
        // Five bytes are the whole answer: four of header and the one of payload, "x".
        char got[5] = {};
        int n = 0;
        if (c.ReceiveAll(got, 5, &n) == 0) {
            answer.assign(got, 5);
            answered = true;
        }
        Estring rest;
        c.ReadLine(rest);  // wait for the client to go
    });
    Estring text = peer.Text().c_str();
    // No login follows; the reader has to answer the ping as soon as there is a connection.
    ASSERT_TRUE(session->Connect(text));
    ASSERT_TRUE(testsupport::WaitUntil([&] { return answered.load(); }));
    // The ping's payload comes back unchanged under type 752.
    EXPECT_EQ(answer, prototest::Frame(752, "x"));
    session->Disconnect();
}

TEST_F(Session, PingAfterLogin)
{
    ASSERT_TRUE(ConnectAndLogin());
    ASSERT_TRUE(server.SendTo("ann", 751, "12345"));
    Msg pong;
    // Type 752 arriving is not enough; the text must be the one sent with the ping.
    ASSERT_TRUE(server.WaitForMessage("ann", 752, 5000, &pong));
    EXPECT_EQ(pong.payload, "12345");
}

TEST_F(Session, UnsolicitedMessagesReachTheReceiver)
{
    // Without a message of the day from the server itself, the 621 found below is the one this
    // test sends.
    server.SetMotd({});
    ASSERT_TRUE(ConnectAndLogin());
    const std::pair<int, const char*> sent[] = {
        {205, "bob hello there"},
        {403, "Rock bob hi all"},
        {621, "Message of the day"},
        {628, "admin broadcast"},
        {9999, "unknown type"},
        {0, "a warning"},
        {404, "an error"},
    };
    // Everything is sent before anything is awaited, so the messages can arrive close together and
    // still each must be handed over.
    for (auto [type, payload] : sent)
        ASSERT_TRUE(server.SendTo("ann", type, payload));
    // Types 0 and 404 can also answer a request. No request is waiting here, so they go to the
    // receiver like the rest.
    for (auto [type, payload] : sent) {
        CNapsterMessage m;
        ASSERT_TRUE(recorder.WaitFor(static_cast<uint16_t>(type), &m)) << type;
        EXPECT_STREQ(m.payload.Text(), payload);
    }
}

TEST_F(Session, StatisticsAreKeptAndShown)
{
    ASSERT_TRUE(ConnectAndLogin());
    ASSERT_TRUE(server.SendTo("ann", 214, "10 200 3000"));
    // The session keeps the statistics and also passes them on; both happen on the reader thread,
    // so both are waited for.
    EXPECT_TRUE(testsupport::WaitUntil([&] { return std::string(session->Statistics().Text()) == "10 200 3000"; }));
    // Waits for this payload and not just for a 214, because the server can send statistics of its
    // own after a login.
    EXPECT_TRUE(recorder.WaitForPayload(214, "10 200 3000")) << "the window shows them";
}

TEST_F(Session, ResultsWhoseNumbersDoNotFitAreDropped)
{
    ASSERT_TRUE(ConnectAndLogin());
    // The size 5000000000 is above 32 bits but fits 64, so it stays. A size of twenty nines fits
    // neither, and the address 4294967296 is one more than 32 bits hold, so b and c are dropped
    // while a and d remain.
    server.SetHook(200, [](const std::string&, const Msg&) {
        return std::vector<Msg>{{201, "\"C:\\a.mp3\" 00 5000000000 128 44100 300 bob 16777343 3"},
            {201, "\"C:\\b.mp3\" 00 99999999999999999999 128 44100 300 bob 16777343 3"},
            {201, "\"C:\\c.mp3\" 00 1000 128 44100 300 bob 4294967296 3"},
            {201, "\"C:\\d.mp3\" 00 1000 128 44100 300 bob 16777343 3"}, {202, ""}};
    });
    ASSERT_TRUE(session->Search("x", BitRateFilter{}, NoLinkSpeedFilter));
    ASSERT_EQ(session->Results().Count(), 2);
    EXPECT_EQ(session->Results().ItemAt(0)->size, 5000000000LL);
    // The second item is d, so a dropped result leaves no gap in the list.
    EXPECT_STREQ(session->Results().ItemAt(1)->fileName.Text(), "C:\\d.mp3");
}

TEST_F(Session, ErrorGoesToTheWaitingRequestThatTakesItOrToTheWindow)
{
    ASSERT_TRUE(ConnectAndLogin());
    // A 404 once the results came is a notice: it goes to the window.
    server.SetHook(200, [](const std::string&, const Msg&) {
        return std::vector<Msg>{{201, "\"C:\\a.mp3\" 00 1 2 3 4 bob 1 0"}, {404, "a notice"}, {202, ""}};
    });
    EXPECT_TRUE(session->Search("x", BitRateFilter{}, NoLinkSpeedFilter)) << session->ErrorText().Text();
    EXPECT_EQ(session->Results().Count(), 1);
    CNapsterMessage notice;
    ASSERT_TRUE(recorder.WaitFor(404, &notice));
    EXPECT_STREQ(notice.payload.Text(), "a notice");
    // A whois takes one.
    server.SetHook(603, [](const std::string&, const Msg&) { return std::vector<Msg>{{404, "no such user"}}; });
    CWhoisInfo info;
    int before = recorder.CountOf(404);
    EXPECT_FALSE(session->Whois("zed", info));
    EXPECT_STREQ(session->ErrorText().Text(), "no such user");
    EXPECT_EQ(recorder.CountOf(404), before);

    ASSERT_TRUE(server.SendTo("ann", 404, "nobody asked"));
    EXPECT_TRUE(recorder.WaitForPayload(404, "nobody asked"));
}

TEST_F(Session, LostConnectionIsHandedOverAndWaitReplyReturnsAtOnce)
{
    ASSERT_TRUE(ConnectAndLogin());
    ASSERT_TRUE(server.Drop("ann"));
    CNapsterMessage lost;
    ASSERT_TRUE(recorder.WaitFor(MsgConnectionLost, &lost));
    EXPECT_STREQ(lost.payload.Text(), "Connection closed");
    // The notice and the change of state are separate steps on the reader thread, so the state may
    // follow a little later.
    EXPECT_TRUE(testsupport::WaitUntil([&] { return !session->IsConnected(); }));
    EXPECT_FALSE(session->IsLoggedIn());

    session->Settings().replySeconds = 30;
    // Takes the query lock as a request would, since the reply queue belongs to whoever holds it.
    CQueryLock lock(*session, "test");
    CNapsterMessage reply;
    auto start = std::chrono::steady_clock::now();
    // The wait may last 30 s but must not: on a connection already lost it fails at once, and the
    // bound of 2 s proves it.
    EXPECT_EQ(session->WaitReply(reply, 30), -1);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

TEST_F(Session, WaitReplyAfterADisconnectWithFramesStillBufferedFails)
{
    // The window disconnects while the reader still holds a whole frame it
    // read in the same receive: a waiting request must not take that for a
    // reply (a search would then repeat its last result for ever).
    recorder.OnMessage([this](const CNapsterMessage& m) {
        // Runs while the reader is handing the message over, so Disconnect is called from within
        // the reader and must not wait for that reader to end.
        if (m.type == MsgPrivMessage)
            session->Disconnect();
    });
    prototest::RawPeer peer([](NetTcpSocket& c) {
        // Three frames in one send, so that the two behind the first are likely to be in the
        // reader's buffer when the session disconnects.
        prototest::SendBytes(c,
            prototest::Frame(205, "bob hi") + prototest::Frame(201, "late") + prototest::Frame(201, "later"));
        // Keeps the peer's side open until the client goes, so that the closing comes from the
        // session and not from here.
        prototest::ReadAll(c);
    });
    Estring text = peer.Text().c_str();
    ASSERT_TRUE(session->Connect(text));
    ASSERT_TRUE(recorder.WaitFor(MsgPrivMessage));
    CQueryLock lock(*session, "test");
    // Filled with a type of its own, so that any write into the reply by the failing WaitReply
    // would show.
    CNapsterMessage reply(77, "untouched");
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(session->WaitReply(reply, 5), SocketConnectionClosed);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_EQ(reply.type, 77);
    // The reader ends with the code for a closed connection, the same that WaitReply gave.
    EXPECT_EQ(session->ReaderResult(), SocketConnectionClosed);
}

TEST_F(Session, AQueryLockWaitsForTheRequestInProgressThenFindsTheQueueEmpty)
{
    ASSERT_TRUE(ConnectAndLogin());
    std::atomic<bool> taken{false};
    // A plain int is enough: the second thread writes it, and it is read after the join.
    int queuedWhenTaken = -1;
    std::thread second;
    {
        CQueryLock first(*session, "first");
        // No request waits for these two, but a lock is held, so they stay in the queue. They are
        // the leftovers the next request must not see.
        ASSERT_TRUE(server.SendTo("ann", 201, "stale one"));
        ASSERT_TRUE(server.SendTo("ann", 202, ""));
        ASSERT_TRUE(testsupport::WaitUntil([&] { return session->Queue().Count() == 2; }));
        std::atomic<pid_t> secondId{0};
        second = std::thread([&] {
            // The thread gives its id before it tries the lock, so the test can ask the system
            // whether it is asleep there.
            secondId = testsupport::SystemThreadId();
            CQueryLock lock(*session, "second");
            queuedWhenTaken = session->Queue().Count();
            taken = true;
        });
        // Asleep in the lock, or through it.
        EXPECT_TRUE(
            testsupport::WaitUntil([&] { return taken || (secondId != 0 && testsupport::ThreadIsAsleep(secondId)); }));
        // From the start of the second thread to its join the checks are EXPECT: an ASSERT would
        // return with the thread still joinable, and destroying it would end the program.
        EXPECT_FALSE(taken);
    }
    // Joined after the block, because the first lock is released at its end; a join inside would
    // wait for a thread that is waiting for that lock.
    second.join();
    EXPECT_TRUE(taken);
    // Taking the lock empties the queue, so the two stale replies are gone before the second
    // request could send anything.
    EXPECT_EQ(queuedWhenTaken, 0);
    EXPECT_FALSE(session->QueryMutex().IsHeld());
}

TEST_F(Session, DisconnectInsideTheLostNoticeAndConnectAgain)
{
    recorder.OnMessage([this](const CNapsterMessage& m) {
        // The notice is delivered by the reader, so this is a Disconnect from inside the very
        // thread that is about to end.
        if (m.type == MsgConnectionLost)
            session->Disconnect();
    });
    // Three rounds on the same session, so that anything a round left behind would disturb the
    // next connect or be counted twice.
    for (int round = 0; round < 3; ++round) {
        ASSERT_TRUE(ConnectAndLogin()) << session->ErrorText().Text();
        ASSERT_TRUE(server.Drop("ann"));
        ASSERT_TRUE(testsupport::WaitUntil([&] { return recorder.CountOf(MsgConnectionLost) == round + 1; }));
        EXPECT_TRUE(testsupport::WaitUntil([&] { return !session->IsConnected(); }));
        // The server must have let go of the old connection, or "ann" might still be known to it
        // when the next round logs in.
        EXPECT_TRUE(testsupport::WaitUntil([&] { return server.ConnectionCount() == 0; }));
    }
}

// A reader that is still handing a message over when the session goes, one
// stopped by a Disconnect before another connection began, keeps the
// session alive until it has returned (the sanitizer build sees any use of
// the freed session).
TEST_F(Session, TheEndWaitsForAReaderStillHandingOver)
{
    std::mutex mutex;
    // The callback raises inside and then waits for release, which holds the reader in the middle
    // of handing a message over for as long as the test wants.
    std::condition_variable changed;
    bool inside = false;
    bool release = false;
    recorder.OnMessage([&](const CNapsterMessage& m) {
        if (m.type != MsgPrivMessage)
            return;
        std::unique_lock<std::mutex> hold(mutex);
        inside = true;
        changed.notify_all();
        // The 10 s limit keeps a failing test from hanging for ever; in a good run release comes
        // long before.
        changed.wait_for(hold, std::chrono::seconds(10), [&] { return release; });
    });
    ASSERT_TRUE(ConnectAndLogin()) << session->ErrorText().Text();
    ASSERT_TRUE(server.SendTo("ann", MsgPrivMessage, "bob hello"));
    {
        std::unique_lock<std::mutex> hold(mutex);
        // Goes on once the reader is known to be in the callback, so the Disconnect below really
        // meets a busy reader.
        ASSERT_TRUE(changed.wait_for(hold, std::chrono::seconds(5), [&] { return inside; }));
    }
    // Returns although the first reader is still held, so Disconnect does not wait for it. The
    // login that follows starts a second reader beside it.
    session->Disconnect();
    ASSERT_TRUE(ConnectAndLogin("bea")) << session->ErrorText().Text();

    std::atomic<bool> ended{false};
    // The session is destroyed on another thread because that is expected to block until the first
    // reader has returned.
    std::thread ending([&] {
        session.reset();
        ended = true;
    });
    // True within 300 ms would mean the session was freed under a running reader.
    EXPECT_FALSE(testsupport::WaitUntil([&] { return ended.load(); }, 300)) << "the stopped reader still runs";
    {
        std::lock_guard<std::mutex> hold(mutex);
        // Set under the mutex so that the reader can't miss the change between testing the
        // condition and going to sleep.
        release = true;
    }
    changed.notify_all();
    ending.join();
    EXPECT_TRUE(ended);
}

TEST_F(Session, DisconnectIsPromptAndSilent)
{
    ASSERT_TRUE(ConnectAndLogin());
    auto start = std::chrono::steady_clock::now();
    session->Disconnect();
    // A prompt Disconnect does not sit out any of the longer waits; half a second allows for a
    // loaded machine.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
    EXPECT_FALSE(session->IsConnected());
    EXPECT_TRUE(testsupport::WaitUntil([&] { return server.ConnectionCount() == 0; }));
    // The reader has ended: whatever it was to tell, it has told.
    EXPECT_TRUE(testsupport::WaitUntil([&] { return session->ReaderResult() != 0; }));
    EXPECT_EQ(recorder.CountOf(MsgConnectionLost), 0);
    EXPECT_EQ(session->Send(CNapsterMessage(205, "x")), SocketConnectionClosed);
}

TEST_F(Session, DisconnectEmptiesTheSharedList)
{
    ASSERT_TRUE(ConnectAndLogin());
    EXPECT_TRUE(session->AddShared("C:\\mp3\\A.mp3"));
    // The same path in other letters is a duplicate, as names are compared without regard to case;
    // adding it is refused, and looking it up in a third spelling finds it.
    EXPECT_FALSE(session->AddShared("c:\\MP3\\a.MP3"));
    EXPECT_TRUE(session->IsShared("C:\\MP3\\A.MP3"));
    session->Disconnect();
    EXPECT_FALSE(session->IsShared("C:\\mp3\\A.mp3"));
}

// The hooks run on the reader thread: what they record is read under the lock.
class RecordingHooks : public CTransferHooks {
public:
    // Records the request first and acknowledges it second, so a test that has seen the
    // acknowledgement at the server can rely on the record being there.
    void OnUploadRequest(CNapsterServer& s, const CNapsterMessage& m) override
    {
        {
            std::lock_guard<std::mutex> hold(mutex);
            uploads.push_back(m.payload.Text());
        }
        // Sent outside the block above, so that the mutex is not held while the message goes out.
        s.Send(CNapsterMessage(MsgUploadAck, m.payload));
    }
    void OnPushRequest(CNapsterServer&, const CNapsterMessage& m) override
    {
        std::lock_guard<std::mutex> hold(mutex);
        pushes.push_back(m.payload.Text());
    }
    // Returns a copy made under the lock, which the test can read while the reader thread goes on
    // adding.
    std::vector<std::string> Uploads()
    {
        std::lock_guard<std::mutex> hold(mutex);
        return uploads;
    }
    std::vector<std::string> Pushes()
    {
        std::lock_guard<std::mutex> hold(mutex);
        return pushes;
    }

private:
    // Guards both lists.
    std::mutex mutex;
    std::vector<std::string> uploads, pushes;
};

TEST_F(Session, UploadRequestsWithoutTransferCodeAreRefused)
{
    ASSERT_TRUE(ConnectAndLogin());
    // No hooks are set here, so the session answers by itself: a 619 with the request's own
    // payload.
    ASSERT_TRUE(server.SendTo("ann", 607, "bob \"C:\\mp3\\a b.mp3\" 0"));
    Msg refusal;
    ASSERT_TRUE(server.WaitForMessage("ann", 619, 5000, &refusal));
    EXPECT_EQ(refusal.payload, "bob \"C:\\mp3\\a b.mp3\" 0");
    // The push request has no such answer to wait for. Its handling is shown by a later message
    // instead, and by the counts staying at 0.
    ASSERT_TRUE(server.SendTo("ann", 501, "bob 16777343 6699 \"C:\\a.mp3\" 00 5 3"));
    // Messages are handed over in order: once this one is here, the 501 was dealt with.
    ASSERT_TRUE(server.SendTo("ann", 404, "after the push request"));
    ASSERT_TRUE(recorder.WaitForPayload(404, "after the push request"));
    // Neither kind is passed to the window, with or without an answer to the server.
    EXPECT_EQ(recorder.CountOf(501), 0);
    EXPECT_EQ(recorder.CountOf(607), 0);
}

TEST_F(Session, UploadAndPushRequestsGoToTheTransferHooks)
{
    RecordingHooks hooks;
    // Set before the connection is made, so that the reader finds the hooks from its first message
    // on.
    session->SetTransferHooks(&hooks);
    ASSERT_TRUE(ConnectAndLogin());
    ASSERT_TRUE(server.SendTo("ann", 607, "bob \"C:\\a.mp3\" 0"));
    ASSERT_TRUE(server.SendTo("ann", 501, "bob 16777343 6699 \"C:\\a.mp3\" 00 5 3"));
    // Type 608 is the acknowledgement that the upload hook sends; by then the upload has been
    // recorded. The push hook sends nothing and is waited for on its own.
    ASSERT_TRUE(server.WaitForMessage("ann", 608, 5000));
    EXPECT_TRUE(testsupport::WaitUntil([&] { return hooks.Pushes().size() == 1; }));
    EXPECT_EQ(hooks.Uploads(), std::vector<std::string>{"bob \"C:\\a.mp3\" 0"});
    EXPECT_EQ(hooks.Pushes(), std::vector<std::string>{"bob 16777343 6699 \"C:\\a.mp3\" 00 5 3"});
    // Disconnect does not wait for the reader; ending the session does, and
    // the hooks must outlive it.
    session.reset();
}

TEST_F(Session, TwoThreadsSendingAtOnce)
{
    ASSERT_TRUE(ConnectAndLogin());
    constexpr int perThread = 200;
    // Each thread writes to a channel of its own, so that every message at the server shows which
    // thread sent it and which number it has.
    auto sender = [this](const char* channel) {
        for (int i = 0; i < perThread; ++i)
            session->SendPublicMessage(channel, ("line " + std::to_string(i)).c_str(), false);
    };
    std::thread a(sender, "Alpha");
    std::thread b(sender, "Beta");
    a.join();
    b.join();
    // Count the public messages alone: the login is among ann's messages too.
    auto publicMessages = [&] {
        size_t n = 0;
        for (const Msg& m : server.ReceivedFrom("ann"))
            n += m.type == 402;
        return n;
    };
    // Two threads of 200 lines make 400 messages. The server receives them on its side, so the
    // test waits for the count before it looks at the order.
    ASSERT_TRUE(server.WaitFor([&] { return publicMessages() >= 2 * perThread; }, 5000));
    // The number expected next from Alpha and from Beta. The two may mix in any way, but each
    // thread's own lines must come in the order sent, whole and without gaps.
    int next[2] = {0, 0};
    for (const Msg& m : server.ReceivedFrom("ann")) {
        if (m.type != 402)
            continue;
        int who = m.payload.rfind("Alpha ", 0) == 0 ? 0 : 1;
        // The counter moves on after the comparison, so a line lost, doubled or mixed with another
        // breaks the match.
        EXPECT_EQ(m.payload, std::string(who ? "Beta" : "Alpha") + " line " + std::to_string(next[who]++));
    }
    EXPECT_EQ(next[0], perThread);
    EXPECT_EQ(next[1], perThread);
    // The trace is shared too: 400 lines that begin properly mean that no two threads wrote into
    // one line.
    int traced = 0;
    for (const std::string& line : prototest::TraceLines())
        if (line.rfind("-> Send Public Message: ", 0) == 0)
            ++traced;
    EXPECT_EQ(traced, 2 * perThread);
}

// ---- Search and browse -----------------------------------------------------

napstertest::SharedFile Song(const std::string& name, int bitRate = 128)
{
    napstertest::SharedFile f;
    f.fileName = "C:\\mp3\\" + name;
    // 32 hex digits, a hyphen and the size. FindSources asks with the digits alone, and every file
    // made here has the same ones, so they all count as copies of one file.
    f.md5 = "0123456789abcdef0123456789abcdef-4000000";
    f.size = 4000000;
    f.bitRate = bitRate;
    f.frequency = 44100;
    f.length = 240;
    return f;
}

TEST_F(Session, SearchCollectsResults)
{
    napstertest::VirtualUser bob;
    bob.nick = "bob";
    bob.linkSpeed = 8;
    bob.address = "10.0.0.1";
    // Two names hold "Band", one of them "Song" too, and one holds neither, so each search below
    // must pick a different single file.
    bob.files = {Song("Band - Song.mp3"), Song("Band - Other.mp3", 320), Song("Nothing.mp3")};
    server.AddVirtualUser(bob);
    ASSERT_TRUE(ConnectAndLogin());
    ASSERT_TRUE(session->Search("Band - Song", BitRateFilter{}, NoLinkSpeedFilter)) << session->ErrorText().Text();
    ASSERT_EQ(session->Results().Count(), 1);
    CRemoteFile* r = session->Results().ItemAt(0);
    EXPECT_STREQ(r->fileName.Text(), "C:\\mp3\\Band - Song.mp3");
    EXPECT_STREQ(r->nick.Text(), "bob");
    EXPECT_STREQ(r->ip.Text(), "10.0.0.1");
    EXPECT_EQ(r->linkSpeed, 8);
    EXPECT_STREQ(r->searchText.Text(), "Band - Song");
    // A result keeps a pointer to the session it came from, along with the text that was searched
    // for.
    EXPECT_EQ(r->session, session.get());
    auto sent = LastFrom(server, "ann", 200);
    ASSERT_TRUE(sent);
    // The text is split at the dash: "Band" goes before MAX_RESULTS and "Song" behind it, each
    // with a condition of its own.
    EXPECT_EQ(sent->payload, "FILENAME CONTAINS \"Band\" MAX_RESULTS 100 FILENAME CONTAINS \"Song\"");

    // "Band" matches a file of 128 and one of 320; with the filter at 256 the 320 one is left.
    BitRateFilter atLeast{2, 256};
    ASSERT_TRUE(session->Search("Band", atLeast, NoLinkSpeedFilter));
    ASSERT_EQ(session->Results().Count(), 1);
    EXPECT_STREQ(session->Results().ItemAt(0)->fileName.Text(), "C:\\mp3\\Band - Other.mp3");
}

TEST_F(Session, SearchNeedsALogin)
{
    ASSERT_TRUE(ConnectDirect());
    session->Settings().replySeconds = 1;
    EXPECT_FALSE(session->Search("x", BitRateFilter{}, NoLinkSpeedFilter));
    // A search without a login fails before it sends anything and sets no text, unlike a browse or
    // a whois.
    EXPECT_STREQ(session->ErrorText().Text(), "");
    // What the session sends arrives in order: once this is there, a search
    // sent before it would be too.
    ASSERT_GE(session->Send(CNapsterMessage(MsgStats)), 0);
    ASSERT_TRUE(testsupport::WaitUntil([&] { return !server.AllReceived().empty(); }));
    // The empty nick stands for a connection that has not logged in. That the statistics request
    // is the one message there shows that nothing went before it.
    EXPECT_FALSE(LastFrom(server, "", 200));
    ASSERT_EQ(server.AllReceived().size(), 1u);
    EXPECT_EQ(server.AllReceived()[0].msg.type, MsgStats);
}

TEST_F(Session, AReplyEverySoOftenKeepsASearchAlive)
{
    session->Settings().replySeconds = 1;
    ASSERT_TRUE(ConnectAndLogin());
    server.SetHook(200, [](const std::string&, const Msg&) { return std::vector<Msg>{}; });
    std::thread drip([this] {
        server.WaitForMessage("ann", 200, 5000);
        // Each pause is shorter than the 1 s reply wait, all of them longer.
        for (int i = 0; i < 4; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(600));
            server.SendTo("ann", 201, "\"C:\\a" + std::to_string(i) + ".mp3\" 00 1 128 44100 1 bob 0 3");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(600));
        server.SendTo("ann", 202, "");
    });
    auto start = std::chrono::steady_clock::now();
    bool ok = session->Search("a", BitRateFilter{}, NoLinkSpeedFilter).Succeeded();
    drip.join();
    EXPECT_TRUE(ok) << session->ErrorText().Text();
    EXPECT_GT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_EQ(session->Results().Count(), 4);
}

TEST_F(Session, SilentServerTimesTheSearchOut)
{
    session->Settings().replySeconds = 1;
    ASSERT_TRUE(ConnectAndLogin());
    // Silent from here on and not before, because the login needs its answer.
    server.SetSilent(true);
    EXPECT_FALSE(session->Search("a", BitRateFilter{}, NoLinkSpeedFilter));
    EXPECT_STREQ(session->ErrorText().Text(), "Error waiting for search response: Connection timed out");
    EXPECT_FALSE(session->QueryMutex().IsHeld());
}

TEST_F(Session, BrowseSetsTheAddressOfTheEndMessage)
{
    napstertest::VirtualUser bob;
    bob.nick = "bob";
    bob.linkSpeed = 8;
    bob.files = {Song("one.mp3"), Song("two words.mp3")};
    server.AddVirtualUser(bob);
    // The address a browse shows is the one in the end message, which the server takes from here.
    server.SetAddress("bob", "10.0.0.1");
    ASSERT_TRUE(ConnectAndLogin());
    ASSERT_TRUE(session->ListUser("bob")) << session->ErrorText().Text();
    ASSERT_EQ(session->Results().Count(), 2);
    for (int i = 0; i < 2; ++i) {
        CRemoteFile* r = session->Results().ItemAt(i);
        // The list entries come before the address is known, so it has to be filled in for every
        // result once the end message arrives.
        EXPECT_STREQ(r->ip.Text(), "10.0.0.1");
        // Bob has link speed 8, but a browse reply does not carry it, so the results show 0.
        EXPECT_EQ(r->linkSpeed, 0);
        // Results of a browse are marked with "USER:" and the nick where a search would keep its
        // text.
        EXPECT_STREQ(r->searchText.Text(), "USER:bob");
        EXPECT_STREQ(r->nick.Text(), "bob");
    }
    EXPECT_STREQ(session->Results().ItemAt(1)->fileName.Text(), "C:\\mp3\\two words.mp3");
}

TEST_F(Session, BrowseReplies)
{
    struct Case {
        const char* what;
        std::vector<Msg> replies;
        bool ok;
        const char* error;
        int results;
        const char* ip;
    } cases[] = {
        {"warning in between goes to the window",
            {{212, "bob a.mp3 00 1 2 3 4"}, {0, "slow down"}, {212, "bob b.mp3 00 1 2 3 4"}, {213, "bob 16777226"}},
            true, "", 2, "10.0.0.1"},
        {"end without an address", {{212, "bob a.mp3 00 1 2 3 4"}, {213, "bob"}}, true, "", 1, "0.0.0.0"},
        {"server error in place of the list", {{404, "User bob is not online"}}, false, "User bob is not online", 0,
            ""},
        {"a 404 once the list came is a notice", {{212, "bob a.mp3 00 1 2 3 4"}, {404, "a notice"}, {213, "bob"}}, true,
            "", 1, "0.0.0.0"},
        {"foreign replies are not its own",
            {{204, "bob 1 2"}, {212, "carl c.mp3 00 1 2 3 4"}, {213, "carl"}, {212, "bob a.mp3 00 1 2 3 4"},
                {213, "bob"}},
            true, "", 1, "0.0.0.0"},
        {"not online", {{210, "bob"}, {213, "bob"}}, false, "bob is not online", 0, ""},
    };
    ASSERT_TRUE(ConnectAndLogin());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<Msg> replies = c.replies;
        server.SetHook(211, [replies](const std::string&, const Msg&) { return replies; });
        int warnings = recorder.CountOf(0);
        EXPECT_EQ(session->ListUser("bob").Succeeded(), c.ok);
        if (!c.ok) {
            EXPECT_STREQ(session->ErrorText().Text(), c.error);
        }
        ASSERT_EQ(session->Results().Count(), c.results);
        if (c.ok && c.results > 0) {
            EXPECT_STREQ(session->Results().ItemAt(0)->ip.Text(), c.ip);
        }
        if (std::string(c.what).find("warning") != std::string::npos) {
            EXPECT_EQ(recorder.CountOf(0), warnings + 1);
        }
    }
}

TEST_F(Session, BrowseNeedsALogin)
{
    EXPECT_FALSE(session->ListUser("bob"));
    // The session was never connected, and the lack of a login is reported before any sending is
    // tried.
    EXPECT_STREQ(session->ErrorText().Text(), "You must be logged in");
}

// Two workers fail at once while a third reads: each text read is whole.
TEST_F(Session, ErrorTextReadWhileWorkersSetItIsAlwaysWhole)
{
    std::atomic<bool> done{false};
    // No connection exists, so each call fails at once and sets its text. The browse and the whois
    // set different ones, which is what could get mixed.
    std::thread browse([&] {
        for (int i = 0; i < 2000; ++i)
            session->ListUser("bob");
    });
    std::thread whois([&] {
        CWhoisInfo info;
        for (int i = 0; i < 2000; ++i)
            session->Whois("bob", info);
    });
    // A thread of its own waits for both workers and raises the flag, which leaves the test's
    // thread free to read the text all the while.
    std::thread finish([&] {
        browse.join();
        whois.join();
        done = true;
    });
    int odd = 0;
    while (!done.load()) {
        // Takes a copy and checks that. The text may be empty before the first failure; after it,
        // anything but one of the two whole texts counts as odd.
        Estring text = session->ErrorText();
        if (text.Length() > 0 && text != "You must be logged in" && text != "Not logged in")
            ++odd;
    }
    finish.join();
    EXPECT_EQ(odd, 0);
}

// ---- Users and channels ------------------------------------------------------

TEST_F(Session, WhoisAnswers)
{
    napstertest::VirtualUser bob;
    bob.nick = "bob";
    bob.linkSpeed = 9;
    bob.client = "Quendrix v1.0a21";
    bob.files = {Song("a.mp3"), Song("b.mp3")};
    server.AddVirtualUser(bob);
    // Carl has an account but is not online, which gives the other form of answer.
    server.AddUser("carl", "pw");
    ASSERT_TRUE(ConnectAndLogin());

    CWhoisInfo online;
    ASSERT_TRUE(session->Whois("bob", online)) << session->ErrorText().Text();
    EXPECT_STREQ(online.nick.Text(), "bob");
    EXPECT_EQ(online.sharedFiles, 2);
    EXPECT_EQ(online.linkSpeed, 9);
    EXPECT_STREQ(online.client.Text(), "Quendrix v1.0a21");
    EXPECT_STREQ(online.status.Text(), "Active");

    CWhoisInfo offline;
    // A whois of someone offline is a success with the nick filled in and the status empty.
    ASSERT_TRUE(session->Whois("carl", offline));
    EXPECT_STREQ(offline.nick.Text(), "carl");
    EXPECT_STREQ(offline.status.Text(), "");

    server.SetHook(603, [](const std::string&, const Msg&) { return std::vector<Msg>{{404, "no such user"}}; });
    CWhoisInfo none;
    EXPECT_FALSE(session->Whois("zed", none));
    EXPECT_STREQ(session->ErrorText().Text(), "no such user");

    // Replies of other kinds, or about another user, are not the answer.
    server.SetHook(603, [](const std::string&, const Msg&) {
        // The first reply is of another kind and the second is about bob; the third names zed and
        // is the answer, with 7 as the time last seen.
        return std::vector<Msg>{{617, ""}, {604, "bob"}, {605, "zed User 7"}};
    });
    EXPECT_TRUE(session->Whois("zed", none));
    EXPECT_STREQ(none.nick.Text(), "zed");
    EXPECT_EQ(none.lastSeen, 7);
}

TEST_F(Session, FindSourcesTakesTheMatchesAndNothingElse)
{
    for (const char* nick : {"bob", "dora"}) {
        napstertest::VirtualUser user;
        user.nick = nick;
        // Different names but the same digest and size, so both files answer the same request.
        user.files = {Song(std::string(nick) + ".mp3")};
        server.AddVirtualUser(user);
    }
    ASSERT_TRUE(ConnectAndLogin());
    const Estring digest = "0123456789abcdef0123456789abcdef";
    RemoteFileList sources;
    ASSERT_TRUE(session->FindSources(digest, 4000000, sources)) << session->ErrorText().Text();
    ASSERT_EQ(sources.Count(), 2);
    EXPECT_STREQ(sources.ItemAt(0)->nick.Text(), "bob");
    EXPECT_STREQ(sources.ItemAt(1)->fileName.Text(), "C:\\mp3\\dora.mp3");
    auto sent = LastFrom(server, "ann", 215);
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->payload, "0123456789abcdef0123456789abcdef 4000000");

    // Replies of other requests that come meanwhile are not its answer.
    server.SetHook(215, [](const std::string&, const Msg&) {
        // The 202, 604 and 213 end or answer other requests and must be passed over. The one 216
        // is taken, and the 217 ends the list.
        return std::vector<Msg>{{202, ""}, {604, "bob"}, {213, "bob 16777343"},
            {216, "dora 16777343 0 \"C:\\mp3\\dora.mp3\" 0123456789abcdef0123456789abcdef 4000000 0"}, {217, ""}};
    });
    ASSERT_TRUE(session->FindSources(digest, 4000000, sources)) << session->ErrorText().Text();
    // One and not three: the list passed in still held the two earlier sources and is emptied by
    // the new request.
    ASSERT_EQ(sources.Count(), 1);
    EXPECT_STREQ(sources.ItemAt(0)->nick.Text(), "dora");

    // A 404 before any source is the answer, and its text is put behind the request's own words.
    server.SetHook(215, [](const std::string&, const Msg&) { return std::vector<Msg>{{404, "no digests here"}}; });
    EXPECT_FALSE(session->FindSources(digest, 4000000, sources));
    EXPECT_STREQ(session->ErrorText().Text(), "Error finding sources: no digests here");
}

TEST_F(Session, WhoisNeedsALogin)
{
    CWhoisInfo info;
    EXPECT_FALSE(session->Whois("bob", info));
    // A whois says this in other words than a browse does, and callers may see either.
    EXPECT_STREQ(session->ErrorText().Text(), "Not logged in");
}

TEST_F(Session, ChannelList)
{
    server.AddChannel("Rock", "Loud \"music\" only");
    server.AddChannel("jazz", "");
    ASSERT_TRUE(ConnectAndLogin());
    // Joining puts one user into Rock, which the list has to report below.
    ASSERT_TRUE(session->JoinChannel("Rock"));
    ASSERT_TRUE(session->ListChannels()) << session->ErrorText().Text();
    ASSERT_GE(session->Channels().Count(), 2);
    ChannelEntry key;
    // The lookup finds "Rock" under "#ROCK", so a leading # and the case of the letters play no
    // part in comparing channels.
    key.name = "#ROCK";  // as real servers name channels
    ChannelEntry* rock = session->Channels().Lookup(&key);
    ASSERT_NE(rock, nullptr);
    EXPECT_EQ(rock->userCount, 1);
    EXPECT_NE(std::string(rock->topic.Text()).find("Loud \"music\" only"), std::string::npos);

    server.SetHook(617, [](const std::string&, const Msg&) {
        // "a" and "A" name the same channel, so the second is dropped and the topic "x" of the
        // first stays. No end message follows, so the request times out and keeps what it had.
        return std::vector<Msg>{{618, "a 1 x"}, {201, "not ours"}, {618, "A 2 y"}};
    });
    EXPECT_FALSE(session->ListChannels());
    EXPECT_STREQ(session->ErrorText().Text(), "Error waiting for channel list response: Connection timed out");
    ASSERT_EQ(session->Channels().Count(), 1);
    EXPECT_STREQ(session->Channels().ItemAt(0)->topic.Text(), "x");
}

TEST_F(Session, OneWayRequestsSendTheirPayloads)
{
    ASSERT_TRUE(ConnectAndLogin());
    EXPECT_TRUE(session->SendPrivateMessage("bob", "hi there"));
    EXPECT_TRUE(session->WatchUser("bob"));
    EXPECT_TRUE(session->UnwatchUser("bob"));
    EXPECT_TRUE(session->JoinChannel("Rock"));
    // The last argument picks the form: false sends a plain 402, true sends an 824 with the text
    // in quotation marks.
    EXPECT_TRUE(session->SendPublicMessage("Rock", "plain text", false));
    EXPECT_TRUE(session->SendPublicMessage("Rock", "waves", true));
    EXPECT_TRUE(session->SetTopic("Rock", "new topic here"));
    EXPECT_TRUE(session->LeaveChannel("Rock"));
    const std::pair<int, std::string> expected[] = {
        {205, "bob hi there"},
        {207, "bob"},
        {303, "bob"},
        {400, "Rock"},
        {402, "Rock plain text"},
        {824, "Rock \"waves\""},
        {410, "Rock new topic here"},
        {401, "Rock"},
    };
    // None of these requests waits for an answer, so a true result says only that the message was
    // sent; what arrived is checked at the server.
    for (const auto& [type, payload] : expected) {
        Msg m;
        ASSERT_TRUE(server.WaitForMessage("ann", type, 5000, &m)) << type;
        EXPECT_EQ(m.payload, payload);
    }
}

TEST_F(Session, OneWayRequestFailures)
{
    // These two fail without setting a text when there is no connection. The requests in the table
    // below report the failed sending, each in its own words.
    EXPECT_FALSE(session->WatchUser("bob"));
    EXPECT_STREQ(session->ErrorText().Text(), "");
    EXPECT_FALSE(session->ListChannels());
    EXPECT_STREQ(session->ErrorText().Text(), "");
    // Calls are kept as functions so that each runs inside the loop, with its own text checked
    // right after it.
    const std::pair<std::function<bool()>, const char*> cases[] = {
        {[this] { return session->UnwatchUser("bob"); }, "Error sending remove user watch: Connection closed"},
        {[this] { return session->SendPrivateMessage("bob", "x"); }, "Error sending message: Connection closed"},
        {[this] { return session->SendPublicMessage("c", "x", true); }, "Error sending message: Connection closed"},
        {[this] { return session->JoinChannel("c"); }, "Error joining channel: Connection closed"},
        {[this] { return session->LeaveChannel("c"); }, "Error leaving channel: Connection closed"},
        {[this] { return session->SetTopic("c", "t"); }, "Error sending topic: Connection closed"},
    };
    for (const auto& [call, text] : cases) {
        EXPECT_FALSE(call());
        EXPECT_STREQ(session->ErrorText().Text(), text);
    }
}

// ---- Files -----------------------------------------------------------------

TEST_F(Session, LogLinesAreAppendedAndFlushed)
{
    {
        // A log left by an earlier run, which must still be at the start afterwards: lines are
        // appended to it.
        std::ofstream old(CNapsterServer::LogFileName);
        old << "kept\r\n";
    }
    CNapsterServer second(prototest::FastSettings(server.MetaPort()));
    // Two sessions write to the same log in turn, and the number tells the lines apart.
    session->LogLine(3, "Connection from 127.0.0.1");
    second.LogLine(4, "another");
    // Read while both sessions are still open, so the lines can be here only if each was written
    // out at once.
    std::string log = prototest::ReadFile(CNapsterServer::LogFileName);
    // Searching backwards from position 0 can match at the start alone, so this tests that the log
    // begins with the old line and a new entry straight behind it.
    ASSERT_EQ(log.rfind("kept\r\n[", 0), 0u) << log;
    EXPECT_NE(log.find(" #3] Connection from 127.0.0.1\r\n"), std::string::npos);
    EXPECT_NE(log.find(" #4] another\r\n"), std::string::npos);
    EXPECT_FALSE(second.TraceOpen()) << "the first session holds the trace";
    EXPECT_TRUE(session->TraceOpen());
}

TEST_F(Session, APeerCannotBreakALogLine)
{
    // The text holds a line break followed by what looks like an entry of its own, as a file name
    // sent by a peer might.
    session->LogLine(5, "request for bad file \"a.mp3\r\n[2000-01-01  0:00:00 #9] forged\"");
    std::string log = prototest::ReadFile(CNapsterServer::LogFileName);
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
    // Carriage return and line feed each became a blank, so the two stand side by side and the
    // text stays on one line.
    EXPECT_NE(log.find("a.mp3  [2000-01-01"), std::string::npos) << log;
}

TEST_F(Session, DefaultsOfTheProgram)
{
    // A fresh settings object, since the session of the fixture runs with values changed for the
    // tests.
    CNapsterSettings defaults;
    EXPECT_EQ(defaults.replySeconds, 180);
    EXPECT_EQ(defaults.pollMilliseconds, 100);
    EXPECT_EQ(defaults.metaServerPort, 8875);
    EXPECT_EQ(defaults.listenPort, 6699);
    EXPECT_EQ(defaults.maxUploads, 5);
    EXPECT_FALSE(defaults.firewalled);
    EXPECT_STREQ(defaults.metaServerHost.Text(), "127.0.0.1");
    EXPECT_EQ(session->LinkSpeed(), 0) << "no Ostravel.ini";
}

}  // namespace

namespace {

// Counts the calls as well as the messages.
class RunRecorder : public CNapsterMessageReceiver {
public:
    // A single message counts as a run of one, so both ways of delivery are recorded in one place.
    void NapsterMessage(const CNapsterMessage& message) override { NapsterMessages(&message, 1); }
    // Adds one to the calls however many messages come with it; the test compares the two numbers.
    void NapsterMessages(const CNapsterMessage* messages, int count) override
    {
        std::lock_guard<std::mutex> hold(mutex);
        ++calls;
        for (int i = 0; i < count; ++i)
            payloads.emplace_back(messages[i].payload.Text());
    }
    // Polled by the test while the reader thread is still adding.
    size_t Count()
    {
        std::lock_guard<std::mutex> hold(mutex);
        return payloads.size();
    }
    // Public so that the test can hold it while it goes through the payloads and the calls.
    std::mutex mutex;
    int calls = 0;
    std::vector<std::string> payloads;
};

}  // namespace

// Messages that arrive together reach the window in few calls, in order; a
// ping among them is still answered in its place.
TEST_F(Session, MessagesThatArriveTogetherAreHandedOverInRuns)
{
    // Nothing after the login's answer that could reach the window once the
    // runs are recorded: no message of the day, no statistics.
    server.SetMotd({});
    server.Configure([](napstertest::WorldOptions& o) { o.sendStats = false; });
    ASSERT_TRUE(ConnectAndLogin());
    RunRecorder runs;
    // Takes the recorder's place after the login, so that the login's own messages are not
    // counted.
    session->SetReceiver(&runs);
    // All frames go into one buffer and out in one send, which makes them arrive close together.
    std::string bytes;
    const int count = 2000;
    for (int i = 0; i < count; ++i) {
        napstertest::EncodeFrame({403, "Rock bob line " + std::to_string(i)}, bytes);
        if (i == count / 2)
            napstertest::EncodeFrame({751, "in-the-middle"}, bytes);
    }
    ASSERT_TRUE(server.SendRawTo("ann", bytes));
    ASSERT_TRUE(testsupport::WaitUntil([&] { return runs.Count() == count; })) << runs.Count();
    EXPECT_TRUE(server.WaitForMessage("ann", 752, 5000));
    std::lock_guard<std::mutex> hold(runs.mutex);
    for (int i = 0; i < count; ++i)
        ASSERT_EQ(runs.payloads[static_cast<size_t>(i)], "Rock bob line " + std::to_string(i));
    // Fewer than 200 calls for 2000 messages, so on average more than ten came with each call.
    EXPECT_LT(runs.calls, count / 10);
    // The local recorder ends with this test while the session lives on in the fixture, so the
    // session must not keep pointing to it.
    session->SetReceiver(&recorder);
}

namespace {

// ---- Replies that trail a request ----------------------------------------

class TrailingReplies : public prototest::SessionTest {};

// Each request kind, run twice, each time against a server that sends the
// request's last reply once more and a 404 after every answer (and, as real
// servers do, a 404 after a whois of someone offline): each request sees
// only its own answer and the strays never reach a later one.
TEST_F(TrailingReplies, EveryRequestTakesOnlyItsOwnReplies)
{
    server.Configure([](napstertest::WorldOptions& o) { o.trailingReplies = true; });
    napstertest::VirtualUser bob;
    bob.nick = "bob";
    bob.address = "10.0.0.1";
    bob.files = {Song("Band - Song.mp3"), Song("Other.mp3")};
    server.AddVirtualUser(bob);
    napstertest::VirtualUser dora;
    dora.nick = "dora";
    dora.files = {Song("Dora - Tune.mp3")};
    server.AddVirtualUser(dora);
    server.AddUser("carl", "pw");
    server.AddChannel("Rock", "loud");

    ASSERT_TRUE(ConnectDirect());
    ASSERT_TRUE(session->Register("newbie", "pw")) << session->ErrorText().Text();
    session->Disconnect();
    ASSERT_TRUE(ConnectAndLogin()) << session->ErrorText().Text();

    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(session->Search("Song", BitRateFilter{}, NoLinkSpeedFilter)) << session->ErrorText().Text();
        ASSERT_EQ(session->Results().Count(), 1);
        ASSERT_TRUE(session->Search("Tune", BitRateFilter{}, NoLinkSpeedFilter)) << session->ErrorText().Text();
        ASSERT_EQ(session->Results().Count(), 1);
        EXPECT_STREQ(session->Results().ItemAt(0)->nick.Text(), "dora");

        ASSERT_TRUE(session->ListUser("bob")) << session->ErrorText().Text();
        EXPECT_EQ(session->Results().Count(), 2);
        ASSERT_TRUE(session->ListUser("dora")) << session->ErrorText().Text();
        ASSERT_EQ(session->Results().Count(), 1);
        EXPECT_FALSE(session->ListUser("ghost"));
        EXPECT_STREQ(session->ErrorText().Text(), "ghost is not online");

        // Four whois in a row, the second never answered by the first's 404.
        struct {
            const char* nick;
            bool ok;
            const char* error;
            const char* status;
        } whois[] = {
            {"zed", false, "user zed is not a known user", ""},
            {"carl", true, "", ""},
            {"zed", false, "user zed is not a known user", ""},
            {"bob", true, "", "Active"},
        };
        for (const auto& w : whois) {
            SCOPED_TRACE(w.nick);
            CWhoisInfo info;
            EXPECT_EQ(session->Whois(w.nick, info).Succeeded(), w.ok) << session->ErrorText().Text();
            if (w.ok) {
                EXPECT_STREQ(info.nick.Text(), w.nick);
                EXPECT_STREQ(info.status.Text(), w.status);
            } else {
                EXPECT_STREQ(session->ErrorText().Text(), w.error);
            }
        }

        ASSERT_TRUE(session->ListChannels()) << session->ErrorText().Text();
        EXPECT_EQ(session->Channels().Count(), 1);

        RemoteFileList sources;
        ASSERT_TRUE(session->FindSources("0123456789abcdef0123456789abcdef", 4000000, sources))
            << session->ErrorText().Text();
        EXPECT_EQ(sources.Count(), 3);
    }
    // The 404 that trails each answer answered nothing: a notice for the
    // window every time, eleven requests a round, whether it came with the
    // answer or after the request had ended.
    EXPECT_TRUE(testsupport::WaitUntil([&] { return recorder.CountOf(404) >= 22; })) << recorder.CountOf(404);
    EXPECT_FALSE(session->QueryMutex().IsHeld());
}

// A notice the server sends while a list comes in (a new channel's operator
// notice, say) is no failure of the browse or of the search for sources: the
// list goes on to its end, and the notice reaches the window. A 404 in place
// of the answer is still the request's failure.
TEST_F(TrailingReplies, ANoticeAmongAListsRepliesIsNotItsFailure)
{
    // Both strings outlive the hooks' use of them by reference, as the browse and the searches for
    // sources end within this test.
    const std::string notice = "Server 127.0.0.1 set you as operator on channel #x";
    const std::string digest = "0123456789abcdef0123456789abcdef";
    ASSERT_TRUE(ConnectAndLogin()) << session->ErrorText().Text();
    server.SetHook(211, [&](const std::string&, const napstertest::NapsterTestMsg&) {
        // The notice stands between the two entries, so the browse is complete only if it went on
        // to the second one and to the end message.
        return std::vector<napstertest::NapsterTestMsg>{{212, "bob \"C:\\a.mp3\" " + digest + " 4000 128 44100 60"},
            {404, notice}, {212, "bob \"C:\\b.mp3\" " + digest + " 5000 128 44100 60"}, {213, "bob 16777343"}};
    });
    server.SetHook(215, [&](const std::string&, const napstertest::NapsterTestMsg&) {
        // The same pattern for sources: one, the notice, another, and the end.
        return std::vector<napstertest::NapsterTestMsg>{{216, "bob 16777343 6699 \"C:\\a.mp3\" " + digest + " 4000 3"},
            {404, notice}, {216, "carl 16777343 6699 \"C:\\a.mp3\" " + digest + " 4000 3"}, {217, ""}};
    });
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(session->ListUser("bob")) << session->ErrorText().Text();
        EXPECT_EQ(session->Results().Count(), 2);
        RemoteFileList sources;
        ASSERT_TRUE(session->FindSources(digest.c_str(), 4000, sources)) << session->ErrorText().Text();
        EXPECT_EQ(sources.Count(), 2);
    }
    // One notice for each browse and each search for sources, over two rounds: exactly 4, none
    // lost and none shown twice.
    EXPECT_TRUE(testsupport::WaitUntil([&] { return recorder.CountOf(404) == 4; })) << recorder.CountOf(404);

    server.SetHook(211, [](const std::string&, const napstertest::NapsterTestMsg&) {
        // Now the 404 is the whole answer with no entry before it, which makes it a failure whose
        // text must reach the caller.
        return std::vector<napstertest::NapsterTestMsg>{{404, "browse failed"}};
    });
    EXPECT_FALSE(session->ListUser("bob"));
    EXPECT_NE(std::string(session->ErrorText().Text()).find("browse failed"), std::string::npos)
        << session->ErrorText().Text();
}

}  // namespace
