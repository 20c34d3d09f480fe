// Tests: the TCP socket on loopback.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "net/NetTcpSocket.h"

#include <gtest/gtest.h>

#include <sys/ioctl.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "net/SocketErrorText.h"
#include "tests/support/Polling.h"
#include "tests/support/ThreadState.h"

namespace {

// A listener on a free loopback port and one accepted connection, with a
// short time-out so that a broken test ends by itself.
class ConnectedPair : public ::testing::Test {
protected:
    // Listening on port 0 lets the kernel pick a free port, so runs side by side do not collide;
    // the number is then read back for Connect. Connect can come before Accept on one thread
    // because the kernel finishes the handshake for a listening socket by itself. The connection
    // is then waiting in the queue when Accept is called.
    void SetUp() override
    {
        ASSERT_EQ(listener.Listen(0), 0);
        port = listener.LocalPort();
        ASSERT_NE(port, 0);
        client.SetTimeout(5);
        ASSERT_EQ(client.Connect("127.0.0.1", port), 0);
        server = listener.Accept(port);
        ASSERT_NE(server, nullptr);
        server->SetTimeout(5);
    }

    // A failed ASSERT in a helper leaves only the helper. The test that called it goes on and is
    // still marked as failed.
    void ServerSends(const std::string& bytes)
    {
        ASSERT_EQ(server->Send(bytes.data(), static_cast<int>(bytes.size())), 0);
    }

    NetTcpSocket listener;
    NetTcpSocket client;
    // Held by pointer so that a test can drop the peer's end with reset() in the middle of a run.
    std::unique_ptr<NetTcpSocket> server;
    int port = 0;
};

// Each case opens a connection of its own, because some cases close the writer and bytes left over
// from one case would otherwise leak into the next. The pair from the fixture is not used here.
TEST_F(ConnectedPair, ReadLineCases)
{
    struct Case {
        std::string bytes;
        bool closeAfter;
        // The length of the line without its ending, or -1 when the stream ended before any byte
        // came. An empty line gives 0, so the two stay distinct.
        int expected;
        std::string line;
    };
    const std::string longLine(3000, 'L');  // longer than the line buffer
    // "x\r\r\n" gives "x": every carriage return before the line feed goes, not just one. "abc"
    // followed by a close still counts as a line of 3, since the end of the stream finishes a line
    // that has begun.
    const Case cases[] = {
        {longLine + "\r\n", false, 3000, longLine},
        {std::string(1023, 'e') + "\n", false, 1023, std::string(1023, 'e')},
        {"abc\r\n", false, 3, "abc"},
        {"\r\n", false, 0, ""},
        {"x\r\r\n", false, 1, "x"},
        {"abc", true, 3, "abc"},
        {"", true, -1, ""},
    };
    for (const Case& c : cases) {
        NetTcpSocket l;
        ASSERT_EQ(l.Listen(0), 0);
        NetTcpSocket reader;
        reader.SetTimeout(5);
        ASSERT_EQ(reader.Connect("127.0.0.1", l.LocalPort()), 0);
        auto writer = l.Accept(0);
        ASSERT_NE(writer, nullptr);
        if (!c.bytes.empty()) {
            ASSERT_EQ(writer->Send(c.bytes.data(), static_cast<int>(c.bytes.size())), 0);
        }
        // Destroying the writer closes its end. Bytes already sent are still delivered first, so
        // the reader sees "abc" and then the end of the stream.
        if (c.closeAfter)
            writer.reset();
        // The old content shows that ReadLine replaces the string even when it fails: the last
        // case expects -1 and an empty line, not "junk".
        Estring line("junk");
        // The message shows at most 20 bytes, so a failure of the 3000 byte case stays readable.
        EXPECT_EQ(reader.ReadLine(line), c.expected) << c.bytes.substr(0, 20);
        EXPECT_EQ(std::string(line.Text()), c.line) << c.bytes.substr(0, 20);
    }
}

TEST_F(ConnectedPair, ALineThatNeverEndsIsRefused)
{
    // Bytes keep coming, so no wait runs out: only the length bound ends it.
    std::thread flood([this] {
        // Twelve chunks make 98304 bytes without a line feed. They are sent from a second thread
        // so that the client can read while they arrive. The loop ends at the first failed Send,
        // and the server's 5 second time-out keeps a Send from waiting for good once the client
        // has stopped reading, so the join below returns.
        std::string chunk(8192, 'x');
        for (int i = 0; i < 12; ++i)
            if (server->Send(chunk.data(), static_cast<int>(chunk.size())) != 0)
                break;
    });
    Estring line;
    EXPECT_EQ(client.ReadLine(line), -1);
    // ReadLine itself returns just -1; the reason is kept in LastError, here the number whose text
    // is "Message too long".
    EXPECT_EQ(client.LastError(), 10040);
    flood.join();
}

TEST_F(ConnectedPair, PortsOutsideSixteenBitsAreRefused)
{
    // The last value catches a port cut down to 16 bits. With a listener on 40000 it is 105536,
    // whose low 16 bits are 40000 again, so a truncating Connect would reach the listener and
    // succeed.
    for (int bad : {-1, 65536, 65536 + port}) {
        NetTcpSocket s;
        s.SetTimeout(2);
        EXPECT_EQ(s.Connect("127.0.0.1", bad), 10049) << bad;
    }
}

TEST_F(ConnectedPair, ReceiveDeliversWhatReadLineBuffered)
{
    ServerSends("HEADER 12\nbinary");
    Estring line;
    // Both parts are there before the first refill.
    ASSERT_TRUE(testsupport::WaitUntil([&] {
        int queued = 0;
        // FIONREAD counts the bytes waiting in the kernel: 9 for the header, 1 for the line feed
        // and 6 for "binary" make 16. Without this wait ReadLine might fetch the header alone, and
        // the test would pass without anything being left in the line buffer.
        return ioctl(client.Handle(), FIONREAD, &queued) == 0 && queued == 16;
    }));
    ASSERT_EQ(client.ReadLine(line), 9);
    EXPECT_STREQ(line.Text(), "HEADER 12");
    ServerSends("-rest");
    char buffer[32] = {};
    int got = 0;
    // The 11 bytes come from two places: 6 that ReadLine had already taken from the kernel, then 5
    // from the socket. Reading the socket first would lose or reorder the start of the binary
    // part.
    ASSERT_EQ(client.ReceiveAll(buffer, 11, &got), 0);
    EXPECT_EQ(got, 11);
    EXPECT_EQ(std::string(buffer, 11), "binary-rest");
}

// What a session asks to know whether the server's last bytes were read.
TEST_F(ConnectedPair, PendingBytesAreWhatNoReceiveTookYet)
{
    EXPECT_EQ(client.PendingBytes(), 0);
    ServerSends("twelve bytes");
    // Polled because delivery over loopback need not be finished when the peer's Send returns.
    ASSERT_TRUE(testsupport::WaitUntil([&] { return client.PendingBytes() == 12; })) << client.PendingBytes();
    char buffer[8] = {};
    int got = 0;
    ASSERT_EQ(client.ReceiveAll(buffer, 8, &got), 0);
    // Of the 12 bytes 8 were taken, so 4 are left; a partial read must not clear the count.
    EXPECT_EQ(client.PendingBytes(), 4);
    ASSERT_EQ(client.ReceiveAll(buffer, 4, &got), 0);
    EXPECT_EQ(client.PendingBytes(), 0);
    client.Close();
    EXPECT_EQ(client.PendingBytes(), 0);
}

TEST_F(ConnectedPair, ClosedPeerAndTimeOut)
{
    char buffer[8];
    // Starts at a value other than 0 to prove that Receive resets the count when it times out.
    int got = 7;
    client.SetTimeout(1);
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(client.Receive(buffer, sizeof buffer, &got), SocketTimedOut);
    // The time-out is 1 second; 100 ms of slack allow for coarse timers.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(900));
    EXPECT_EQ(got, 0);
    EXPECT_EQ(client.LastError(), SocketTimedOut);
    EXPECT_STREQ(SocketErrorText(client.LastError()).Text(), "Connection timed out");

    server.reset();
    // The same client is used again after its time-out, so a time-out must not close the socket. A
    // peer that closed gives -1, which keeps it apart from a time-out.
    EXPECT_EQ(client.Receive(buffer, sizeof buffer, &got), -1);
    EXPECT_STREQ(SocketErrorText(-1).Text(), "Connection closed");
    int received = 0;
    EXPECT_EQ(client.ReceiveAll(buffer, 4, &received), -1);
    EXPECT_EQ(received, 0);
}

TEST_F(ConnectedPair, SendToAClosedPeerFailsWithoutSignal)
{
    server.reset();
    std::string big(1 << 20, 'x');
    int result = 0;
    // The first Send may still succeed, because the kernel accepts bytes before it learns that the
    // peer is gone. The loop repeats until the error shows, at most 20 times.
    for (int i = 0; i < 20 && result == 0; ++i)
        result = client.Send(big.data(), static_cast<int>(big.size()));
    // Which of the two numbers comes depends on timing: a reset seen during the send, or a write
    // after the connection is known to be broken. Writing to a broken connection raises SIGPIPE by
    // default on Linux, which would end the whole test program.
    EXPECT_TRUE(result == 10032 || result == 10054) << result;
}

TEST_F(ConnectedPair, AddressesAndOptions)
{
    EXPECT_STREQ(client.PeerAddress().Text(), "127.0.0.1");
    EXPECT_STREQ(server->PeerAddress().Text(), "127.0.0.1");
    EXPECT_GT(client.PeerName().Length(), 0);
    EXPECT_EQ(client.SetNoDelay(true), 0);
    EXPECT_EQ(client.SetNoDelay(false), 0);
    EXPECT_EQ(client.Host(), Estring("127.0.0.1"));
    EXPECT_EQ(client.Port(), port);
}

TEST_F(ConnectedPair, SendToAPeerThatStopsReadingTimesOut)
{
    // The peer reads nothing: once both socket buffers are full, the send must
    // end with the time-out instead of blocking inside the system call.
    client.SetTimeout(1);
    // 64 MiB is meant to be far more than both socket buffers hold, so the kernel cannot take it
    // all while the peer is idle.
    std::string big(64 << 20, 'x');
    std::promise<int> done;
    std::future<int> result = done.get_future();
    // Send runs on its own thread and reports through the promise, so a Send that hangs becomes a
    // failed test and not a hung program.
    std::thread sender([&] { done.set_value(client.Send(big.data(), static_cast<int>(big.size()))); });
    bool ended = result.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    if (!ended)
        server.reset();  // unblocks a send stuck in the kernel
    // The join must come before the ASSERT: leaving the test with a joinable std::thread would
    // call std::terminate.
    sender.join();
    ASSERT_TRUE(ended) << "Send did not return while the peer was stalled";
    EXPECT_EQ(result.get(), SocketTimedOut);
    EXPECT_EQ(client.LastError(), SocketTimedOut);
}

TEST(NetTcpSocketTest, WithoutAHandleEveryWaitFailsAtOnce)
{
    struct Case {
        const char* what;
        // A plain function pointer is enough, since the lambdas in the table capture nothing.
        int (*call)(NetTcpSocket&);
        int expected;
    };
    const Case cases[] = {
        {"Send", [](NetTcpSocket& s) { return s.Send("x", 1); }, 10009},
        {"Receive",
            [](NetTcpSocket& s) {
                char b[4];
                int got = 0;
                return s.Receive(b, 4, &got);
            },
            10009},
        {"ReceiveAll",
            [](NetTcpSocket& s) {
                char b[4];
                int got = 0;
                return s.ReceiveAll(b, 4, &got);
            },
            10009},
        {"ReadLine",
            [](NetTcpSocket& s) {
                Estring line;
                return s.ReadLine(line);
            },
            -1},
    };
    // Every call runs on a fresh socket, so LastError can only come from that call or from the
    // Close before it.
    for (const Case& c : cases) {
        NetTcpSocket s;
        s.SetTimeout(5);
        s.Close();
        auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(c.call(s), c.expected) << c.what;
        // The bound lies well below the 5 second time-out, so a call that waited on the missing
        // handle would fail here even if it returned the right number.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2)) << c.what;
        // ReadLine returns -1 where the others return the error number, but LastError is 10009 for
        // all of them.
        EXPECT_EQ(s.LastError(), 10009) << c.what;
        EXPECT_STREQ(SocketErrorText(s.LastError()).Text(), "Bad file number") << c.what;
    }
}

TEST(NetTcpSocketTest, AcceptAgainDoesNotBindAgain)
{
    NetTcpSocket listener;
    ASSERT_EQ(listener.Listen(0), 0);
    int port = listener.LocalPort();
    for (int round = 0; round < 2; ++round) {
        NetTcpSocket client;
        client.SetTimeout(5);
        ASSERT_EQ(client.Connect("127.0.0.1", port), 0);
        // The second round proves the point: the port is already held by this listener, so binding
        // it again would fail, and Accept must reuse the listening socket.
        auto accepted = listener.Accept(port);
        ASSERT_NE(accepted, nullptr) << round;
    }

    NetTcpSocket second;
    // This socket never called Listen, so Accept has to bind the port itself and collides with the
    // listener that is still open.
    EXPECT_EQ(second.Accept(port), nullptr);
    EXPECT_EQ(second.LastError(), SocketAddressInUse);
    EXPECT_STREQ(SocketErrorText(second.LastError()).Text(), "Address already in use");
}

TEST(NetTcpSocketTest, RefusedConnectLeavesNoHandle)
{
    int freePort;
    {
        // The inner scope closes the probe at its end, which leaves a port number that was free a
        // moment ago and on which nothing listens any more.
        NetTcpSocket probe;
        ASSERT_EQ(probe.Listen(0), 0);
        freePort = probe.LocalPort();
    }
    NetTcpSocket client;
    client.SetTimeout(5);
    EXPECT_EQ(client.Connect("127.0.0.1", freePort), SocketConnectionRefused);
    EXPECT_EQ(client.Handle(), 0);
    EXPECT_FALSE(client.HasHandle());
    EXPECT_STREQ(SocketErrorText(client.LastError()).Text(), "Connection refused");

    // A refused Connect must leave the object reusable: the same client now connects to a real
    // listener.
    NetTcpSocket listener;
    ASSERT_EQ(listener.Listen(0), 0);
    EXPECT_EQ(client.Connect("127.0.0.1", listener.LocalPort()), 0);
    EXPECT_TRUE(client.HasHandle());
}

// A Close from another thread ends an Accept that waits, one just starting
// and one that comes after it; none of them listens anew, and a closed
// socket listens again only when told to.
TEST(NetTcpSocketTest, CloseFromAnotherThreadEndsAnAccept)
{
    // WhileWaiting closes once the thread sleeps in Accept, WhileStarting as soon as the thread
    // has published its id, and BeforeStarting before the thread exists. The exact moment in the
    // second case varies, which is why each case runs 20 rounds.
    enum When { WhileWaiting, WhileStarting, BeforeStarting };
    for (When when : {WhileWaiting, WhileStarting, BeforeStarting}) {
        for (int round = 0; round < 20; ++round) {
            NetTcpSocket listener;
            ASSERT_EQ(listener.Listen(0), 0);
            if (when == BeforeStarting)
                listener.Close();
            std::atomic<pid_t> tid{0};
            // Starts as a real object, so the null pointer checked below can only have come from
            // Accept.
            auto result = std::make_unique<NetTcpSocket>();
            std::thread waiter([&] {
                // Published before Accept is called; 0 means that the thread has not started yet.
                // It is atomic because the main thread polls it meanwhile.
                tid = testsupport::SystemThreadId();
                result = listener.Accept(0);
            });
            EXPECT_TRUE(testsupport::WaitUntil([&] { return tid != 0; }));
            if (when == WhileWaiting) {
                EXPECT_TRUE(testsupport::WaitUntil([&] { return testsupport::ThreadIsAsleep(tid); })) << round;
            }
            if (when != BeforeStarting)
                listener.Close();
            // After the join the plain pointer written by the thread may be read without a lock.
            waiter.join();
            EXPECT_EQ(result, nullptr) << when << " " << round;
            // Otherwise the Close came last and its own result stands.
            if (when == BeforeStarting) {
                EXPECT_EQ(listener.LastError(), 10009) << round;
            }
            // A handle here would mean that Accept had opened a new listening socket on a port of
            // its own after the Close.
            EXPECT_FALSE(listener.HasHandle()) << when << " " << round;
        }
    }

    NetTcpSocket listener;
    ASSERT_EQ(listener.Listen(0), 0);
    listener.Close();
    ASSERT_EQ(listener.Listen(0), 0);
    NetTcpSocket client;
    client.SetTimeout(5);
    ASSERT_EQ(client.Connect("127.0.0.1", listener.LocalPort()), 0);
    EXPECT_NE(listener.Accept(0), nullptr);
}

TEST(NetTcpSocketTest, DottedAddresses)
{
    struct Case {
        const char* text;
        uint8_t address[4];
    };
    const Case cases[] = {
        {"10.0.0.1", {10, 0, 0, 1}},
        {"1.2.3.4.5", {1, 2, 3, 4}},
        {"256.257.1.2", {0, 1, 1, 2}},
        {"192.168", {192, 168, 0, 0}},
        {"127.0.0.1", {127, 0, 0, 1}},
    };
    for (const Case& c : cases) {
        NetTcpSocket s;
        // Filled with 9 so that a byte Resolve leaves unwritten, such as the missing parts of
        // "192.168", fails the comparison.
        uint8_t address[4] = {9, 9, 9, 9};
        EXPECT_EQ(s.Resolve(c.text, address), 0) << c.text;
        EXPECT_EQ(std::memcmp(address, c.address, 4), 0) << c.text;
    }
}

TEST(NetTcpSocketTest, ResolverFailures)
{
    NetTcpSocket s;
    s.SetTimeout(5);
    EXPECT_EQ(s.Connect("", 80), SocketHostNotFound);
    EXPECT_STREQ(SocketErrorText(s.LastError()).Text(), "DNS: Host Not Found");
    uint8_t address[4];
    ASSERT_EQ(s.Resolve("localhost", address), 0);
    // Only the first byte is checked, as the whole 127 network is loopback.
    EXPECT_EQ(address[0], 127);
    // The top-level name "invalid" is reserved and never resolves. Which error comes back depends
    // on the resolver and on whether a network is there, so all four DNS numbers are accepted.
    int failure = s.Resolve("no-such-host.invalid", address);
    EXPECT_GE(failure, 11001);
    EXPECT_LE(failure, 11004);
}

TEST(SocketErrorTextTest, Table)
{
    struct Case {
        int number;
        const char* text;
    };
    // The last three rows have no text of their own and fall back to the number, sign included.
    // 10002 lies in a gap between two known numbers.
    const Case cases[] = {
        {-1, "Connection closed"},
        {11001, "DNS: Host Not Found"},
        {11004, "DNS: No Data"},
        {10001, "Not owner"},
        {10035, "Operation would block"},
        {10047, "Address family not supported by protocol family"},
        {10059, "Too many references: can't splice"},
        {10066, "Directory not empty"},
        {12005, "Query refused"},
        {10002, "Socket Error 10002"},
        {0, "Socket Error 0"},
        {-7, "Socket Error -7"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(SocketErrorText(c.number).Text(), c.text) << c.number;
}

// Every row of the table, in its order; nothing else has a text of its own.
TEST(SocketErrorTextTest, TheFiftyTwoRows)
{
    struct Row {
        int number;
        const char* text;
    };
    const Row rows[] = {
        {-1, "Connection closed"},
        {11001, "DNS: Host Not Found"},
        {11002, "DNS: Try Again"},
        {11003, "DNS: Unrecoverable Error"},
        {11004, "DNS: No Data"},
        {10001, "Not owner"},
        {10003, "No such process"},
        {10004, "Interrupted system call"},
        {10006, "No such device or address"},
        {10009, "Bad file number"},
        {10013, "Permission denied"},
        {10014, "Bad address"},
        {10022, "Invalid argument"},
        {10024, "Too many open files"},
        {10032, "Broken pipe"},
        {10035, "Operation would block"},
        {10036, "Operation now in progress"},
        {10037, "Operation already in progress"},
        {10038, "Socket operation on non-socket"},
        {10039, "Destination address required"},
        {10040, "Message too long"},
        {10041, "Protocol wrong type for socket"},
        {10042, "Protocol not available"},
        {10043, "Protocol not supported"},
        {10044, "Socket type not supported"},
        {10045, "Operation not supported on socket"},
        {10046, "Protocol family not supported"},
        {10047, "Address family not supported by protocol family"},
        {10048, "Address already in use"},
        {10049, "Can't assign requested address"},
        {10050, "Network is down"},
        {10051, "Network is unreachable"},
        {10052, "Network dropped connection on reset"},
        {10053, "Software caused connection abort"},
        {10054, "Connection reset by peer"},
        {10055, "No buffer space available"},
        {10056, "Socket is already connected"},
        {10057, "Socket is not connected"},
        {10058, "Can't send after socket shutdown"},
        {10059, "Too many references: can't splice"},
        {10060, "Connection timed out"},
        {10061, "Connection refused"},
        {10062, "Too many levels of symbolic links"},
        {10063, "File name too long"},
        {10064, "Host is down"},
        {10065, "No route to host"},
        {10066, "Directory not empty"},
        {12001, "Format error"},
        {12002, "Server failure"},
        {12003, "Domain does not exist"},
        {12004, "Unsupported query type"},
        {12005, "Query refused"},
    };
    // Adding or losing a row stops the build, so the count in the test's name stays true.
    static_assert(sizeof rows / sizeof rows[0] == 52);
    for (const Row& r : rows)
        EXPECT_STREQ(SocketErrorText(r.number).Text(), r.text) << r.number;

    // Any other number in and around the table's ranges is "Socket Error n".
    for (int n = -100; n <= 13000; ++n) {
        bool inTable = false;
        for (const Row& r : rows)
            inTable = inTable || r.number == n;
        if (inTable)
            continue;
        std::string expected = "Socket Error " + std::to_string(n);
        // An ASSERT, because a broken fallback would otherwise report thousands of numbers one by
        // one.
        ASSERT_STREQ(SocketErrorText(n).Text(), expected.c_str()) << n;
    }
}

TEST(SocketErrorTextTest, LinuxErrnoBecomesBsdNumber)
{
    struct Case {
        int err, number;
    };
    // Adding 10000 to the Linux value is not enough: EPIPE is 32 and gives 10032, but ECONNREFUSED
    // is 111 and must give 10061. Zero stays zero.
    const Case cases[] = {
        {ECONNREFUSED, 10061},
        {ETIMEDOUT, 10060},
        {EADDRINUSE, 10048},
        {ECONNRESET, 10054},
        {EPIPE, 10032},
        {EAGAIN, 10035},
        {EHOSTUNREACH, 10065},
        {0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SocketErrorFromErrno(c.err), c.number) << c.err;
}

}  // namespace

// A listener that is busy and accepts nothing for a while still takes far
// more than the classic five connections into its queue, so a real peer
// that comes during a flood gets in once the listener catches up.
TEST(NetTcpSocketTest, TheListenQueueHoldsAFloodOfConnections)
{
    NetTcpSocket listener;
    ASSERT_EQ(listener.Listen(0), 0);
    const int port = listener.LocalPort();
    std::vector<std::unique_ptr<NetTcpSocket>> flood;
    for (int i = 0; i < 100; ++i) {
        flood.push_back(std::make_unique<NetTcpSocket>());
        flood.back()->SetTimeout(2);
        ASSERT_EQ(flood.back()->Connect("127.0.0.1", port), 0) << "connection " << i;
    }
    for (int i = 0; i < 100; ++i)
        EXPECT_NE(listener.Accept(port), nullptr);
}
