#include "net/NetTcpSocket.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "net/SocketErrorText.h"

namespace {

// A listener on a free loopback port and one accepted connection, with a
// short time-out so that a broken test ends by itself.
class ConnectedPair : public ::testing::Test {
protected:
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

    void ServerSends(const std::string& bytes) { ASSERT_EQ(server->Send(bytes.data(), static_cast<int>(bytes.size())), 0); }

    NetTcpSocket listener;
    NetTcpSocket client;
    std::unique_ptr<NetTcpSocket> server;
    int port = 0;
};

TEST_F(ConnectedPair, ReadLineCases)
{
    struct Case {
        std::string bytes;
        bool closeAfter;
        int expected;
        const char* line;
    };
    const Case cases[] = {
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
        if (c.closeAfter)
            writer.reset();
        Estring line("junk");
        EXPECT_EQ(reader.ReadLine(line), c.expected) << c.bytes;
        EXPECT_STREQ(line.Text(), c.line) << c.bytes;
    }
}

TEST_F(ConnectedPair, ReceiveDeliversWhatReadLineBuffered)
{
    ServerSends("HEADER 12\nbinary");
    Estring line;
    // Make sure both parts arrived before the first refill.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_EQ(client.ReadLine(line), 9);
    EXPECT_STREQ(line.Text(), "HEADER 12");
    ServerSends("-rest");
    char buffer[32] = {};
    int got = 0;
    ASSERT_EQ(client.ReceiveAll(buffer, 11, &got), 0);
    EXPECT_EQ(got, 11);
    EXPECT_EQ(std::string(buffer, 11), "binary-rest");
}

TEST_F(ConnectedPair, ClosedPeerAndTimeOut)
{
    char buffer[8];
    int got = 7;
    client.SetTimeout(1);
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(client.Receive(buffer, sizeof buffer, &got), SocketTimedOut);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(900));
    EXPECT_EQ(got, 0);
    EXPECT_EQ(client.LastError(), SocketTimedOut);
    EXPECT_STREQ(SocketErrorText(client.LastError()).Text(), "Connection timed out");

    server.reset();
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
    for (int i = 0; i < 20 && result == 0; ++i)
        result = client.Send(big.data(), static_cast<int>(big.size()));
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

TEST(NetTcpSocketTest, AcceptAgainDoesNotBindAgain)
{
    NetTcpSocket listener;
    ASSERT_EQ(listener.Listen(0), 0);
    int port = listener.LocalPort();
    for (int round = 0; round < 2; ++round) {
        NetTcpSocket client;
        client.SetTimeout(5);
        ASSERT_EQ(client.Connect("127.0.0.1", port), 0);
        auto accepted = listener.Accept(port);
        ASSERT_NE(accepted, nullptr) << round;
    }

    NetTcpSocket second;
    EXPECT_EQ(second.Accept(port), nullptr);
    EXPECT_EQ(second.LastError(), SocketAddressInUse);
    EXPECT_STREQ(SocketErrorText(second.LastError()).Text(), "Address already in use");
}

TEST(NetTcpSocketTest, RefusedConnectLeavesNoHandle)
{
    int freePort;
    {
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

    NetTcpSocket listener;
    ASSERT_EQ(listener.Listen(0), 0);
    EXPECT_EQ(client.Connect("127.0.0.1", listener.LocalPort()), 0);
    EXPECT_TRUE(client.HasHandle());
}

TEST(NetTcpSocketTest, CloseWakesAWaitingAccept)
{
    NetTcpSocket listener;
    ASSERT_EQ(listener.Listen(0), 0);
    std::thread waiter([&] { EXPECT_EQ(listener.Accept(0), nullptr); });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    listener.Close();
    waiter.join();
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
    EXPECT_EQ(address[0], 127);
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

TEST(SocketErrorTextTest, LinuxErrnoBecomesBsdNumber)
{
    struct Case {
        int err, number;
    };
    const Case cases[] = {
        {ECONNREFUSED, 10061}, {ETIMEDOUT, 10060}, {EADDRINUSE, 10048}, {ECONNRESET, 10054},
        {EPIPE, 10032},        {EAGAIN, 10035},    {EHOSTUNREACH, 10065}, {0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SocketErrorFromErrno(c.err), c.number) << c.err;
}

}  // namespace
