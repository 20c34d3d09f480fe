// Tests: the ICMP echo round trip.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "net/PingTime.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "tests/support/Polling.h"
#include "tests/support/ThreadState.h"

namespace {

// Whether the system gives this process an ICMP echo socket, asked
// directly: the tests that depend on one must not rest on the probe tested.
bool SystemGivesEchoSocket()
{
    for (int type : {SOCK_DGRAM, SOCK_RAW}) {
        int s = socket(AF_INET, type, IPPROTO_ICMP);
        if (s >= 0) {
            close(s);
            return true;
        }
    }
    return false;
}

TEST(PingTimeTest, TheProbeFindsTheEchoSocketTheSystemGives)
{
    EXPECT_EQ(SystemGivesEchoSocket(), AvailableEchoSocket() != EchoSocketNone);
}

TEST(PingTimeTest, RequestChecksumVerifies)
{
    // 8 bytes of ICMP header and 20 bytes of data.
    unsigned char packet[28];
    BuildEchoRequest(packet, 0x1234, 2, 0xDEADBEEF);
    EXPECT_EQ(packet[0], 8);
    EXPECT_EQ(packet[1], 0);
    // The sum runs over the packet with its checksum already filled in, and comes out as 0 exactly
    // when the stored value fits the other bytes.
    EXPECT_EQ(InternetChecksum(packet, 28), 0);
    uint16_t sequence;
    // The sequence number sits in bytes 6 and 7 in the machine's own byte order; memcpy avoids a
    // misaligned read.
    std::memcpy(&sequence, packet + 6, 2);
    EXPECT_EQ(sequence, 2);
}

TEST(PingTimeTest, ReplyAcceptance)
{
    const uint32_t probed = inet_addr("127.0.0.1");
    const uint32_t other = inet_addr("127.0.0.2");
    struct Case {
        const char* what;
        unsigned char type;
        uint16_t id;
        uint16_t sequence;
        uint32_t sender;
        bool answeredBefore;
        // The index of the probe that was answered, or -1 when the packet must be ignored.
        int expected;
    };
    // Every rejected row differs from the first one in a single point, so each rule is tested
    // alone. Type 8 is an echo request, which a raw socket on loopback can receive as well as the
    // reply.
    const Case cases[] = {
        {"first probe", 0, 77, 0, probed, false, 0},
        {"second probe only", 0, 77, 1, probed, false, 1},
        {"other host", 0, 77, 0, other, false, -1},
        {"other process", 0, 78, 0, probed, false, -1},
        {"unreachable", 3, 77, 0, probed, false, -1},
        {"our own request", 8, 77, 0, probed, false, -1},
        {"unknown sequence", 0, 77, 3, probed, false, -1},
        {"repeated reply", 0, 77, 0, probed, true, -1},
    };
    for (const Case& c : cases) {
        unsigned char icmp[28] = {};
        icmp[0] = c.type;
        std::memcpy(icmp + 4, &c.id, 2);
        std::memcpy(icmp + 6, &c.sequence, 2);
        // One flag for each of three probes, so valid sequence numbers are 0 to 2 and the row with
        // 3 would index past the end.
        bool answered[3] = {c.answeredBefore, false, false};
        EXPECT_EQ(AcceptEchoReply(icmp, 28, c.sender, probed, 77, true, answered), c.expected) << c.what;
    }
}

TEST(PingTimeTest, Loopback)
{
    EchoSocketKind kind = AvailableEchoSocket();
    int result = PingTime("127.0.0.1");
    if (kind == EchoSocketNone) {
        // Without an ICMP socket PingTime returns 1 and not an error.
        EXPECT_EQ(result, 1);
    } else {
        EXPECT_GE(result, 0);
        EXPECT_LT(result, 10000);
    }
}

TEST(PingTimeTest, NotADottedAddress)
{
    int result = PingTime("not-an-address", PingOptions{500, 0});
    // The missing socket takes precedence: even a bad address gives 1 then, and -1 only where a
    // socket can be opened.
    EXPECT_EQ(result, AvailableEchoSocket() == EchoSocketNone ? 1 : -1);
}

TEST(PingTimeTest, IgnoredRepliesDoNotExtendTheLimit)
{
    // Loopback answers every probe, but with sequence numbers that are not
    // ours: the call must give up when the limit runs out, not later.
    EchoSocketKind kind = AvailableEchoSocket();
    auto start = std::chrono::steady_clock::now();
    int result = PingTime("127.0.0.1", PingOptions{400, 100});
    auto elapsed = std::chrono::steady_clock::now() - start;
    if (kind == EchoSocketNone) {
        EXPECT_EQ(result, 1);
        return;
    }
    EXPECT_EQ(result, -1);
    // 10 ms of slack below the 400 ms limit for timer rounding.
    EXPECT_GE(elapsed, std::chrono::milliseconds(390));
    EXPECT_LT(elapsed, std::chrono::milliseconds(2000));
}

TEST(PingTimeTest, AStopFlagEndsTheWaitEarly)
{
    if (!SystemGivesEchoSocket())
        GTEST_SKIP() << "no ICMP socket here";
    std::atomic<bool> stop{false};
    PingOptions options{10000, 100};
    options.stop = &stop;
    const pid_t pinger = testsupport::SystemThreadId();
    std::thread stopper([&] {
        // Once the ping waits for its answer.
        testsupport::WaitUntil([&] { return testsupport::ThreadIsAsleep(pinger); });
        stop = true;
    });
    auto start = std::chrono::steady_clock::now();
    int result = PingTime("127.0.0.1", options);
    auto elapsed = std::chrono::steady_clock::now() - start;
    stopper.join();
    EXPECT_EQ(result, -1);
    EXPECT_LT(elapsed, std::chrono::milliseconds(5000)) << "not the whole 10 s limit";
}

}  // namespace
