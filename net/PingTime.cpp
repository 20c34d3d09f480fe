// The round trip to a host by ICMP echo.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "net/PingTime.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

namespace {

// A steady clock keeps the measured time and the limit right when the system's wall clock is set
// while a ping runs.
int64_t NowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Tries the raw socket first, since a privileged process may open one, then the datagram kind. It
// sets kind on every path, and the caller needs it to know whether replies begin with an IP header
// and whether the identifier can be compared. The caller closes the descriptor.
int OpenEchoSocket(EchoSocketKind& kind)
{
    int s = ::socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP);
    if (s >= 0) {
        kind = EchoSocketRaw;
        return s;
    }
    s = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_ICMP);
    kind = s >= 0 ? EchoSocketDatagram : EchoSocketNone;
    return s;
}

}  // namespace

uint16_t InternetChecksum(const void* data, int length)
{
    const unsigned char* p = static_cast<const unsigned char*>(data);
    uint32_t sum = 0;
    for (; length > 1; p += 2, length -= 2) {
        // Copying through memcpy keeps the read valid at any alignment of data.
        uint16_t word;
        std::memcpy(&word, p, 2);
        sum += word;
    }
    // An odd last byte counts as a word whose second byte in memory is zero, as if the data were
    // padded by one byte.
    if (length == 1) {
        uint16_t word = 0;
        std::memcpy(&word, p, 1);
        sum += word;
    }
    // Adds the carries back into the low 16 bits. One pass may carry again: 0x1FFFF becomes
    // 0x10000, then 1, and the result is 0xFFFE.
    while (sum >> 16)
        sum = (sum & 0xFFFF) + (sum >> 16);
    return static_cast<uint16_t>(~sum);
}

void BuildEchoRequest(unsigned char packet[28], uint16_t identifier, uint16_t sequence, uint32_t startMs)
{
    // The checksum field must be zero while the sum is taken. This also clears the code byte and
    // the 16 bytes of padding after the time.
    std::memset(packet, 0, 28);
    packet[0] = 8;
    std::memcpy(packet + 4, &identifier, 2);
    std::memcpy(packet + 6, &sequence, 2);
    std::memcpy(packet + 8, &startMs, 4);
    uint16_t sum = InternetChecksum(packet, 28);
    // Stored in machine order as it was summed; the ones' complement sum then has the right bytes
    // on the wire on either kind of machine.
    std::memcpy(packet + 2, &sum, 2);
}

int AcceptEchoReply(const unsigned char* icmp, int length, uint32_t sender, uint32_t probed, uint16_t identifier,
    bool checkIdentifier, const bool answered[3])
{
    // The length test comes first, as the reads below need all 8 header bytes. Type 0 is an echo
    // reply, so a request (type 8) seen on a raw socket is dropped here.
    if (length < 8 || icmp[0] != 0 || sender != probed)
        return -1;
    uint16_t id;
    uint16_t sequence;
    std::memcpy(&id, icmp + 4, 2);
    std::memcpy(&sequence, icmp + 6, 2);
    if (checkIdentifier && id != identifier)
        return -1;
    // The range test must stand before the array access: the sequence comes from the network and
    // may be up to 65535.
    if (sequence > 2 || answered[sequence])
        return -1;
    return sequence;
}

// Finds out by opening a socket and closing it at once; no probe is sent.
EchoSocketKind AvailableEchoSocket()
{
    EchoSocketKind kind;
    int s = OpenEchoSocket(kind);
    if (s >= 0)
        ::close(s);
    return kind;
}

int PingTime(const char* addressText) { return PingTime(addressText, PingOptions()); }

int PingTime(const char* addressText, const PingOptions& options)
{
    EchoSocketKind kind;
    int s = OpenEchoSocket(kind);
    if (s < 0) {
        std::printf("socket() failed\n");
        std::fflush(stdout);
        return 1;
    }

    int64_t start = NowMs();
    uint16_t identifier = static_cast<uint16_t>(::getpid() & 0xFFFF);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = ::inet_addr(addressText ? addressText : "");
    uint32_t probed = to.sin_addr.s_addr;

    // All three probes go out back to back and share one start time, so the result counts from
    // before the first send, whichever probe is answered.
    for (uint16_t i = 0; i < 3; ++i) {
        unsigned char packet[28];
        BuildEchoRequest(packet, identifier, static_cast<uint16_t>(options.firstSequence + i),
            static_cast<uint32_t>(start));
        if (::sendto(s, packet, sizeof packet, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to) < 0) {
            ::close(s);
            return -1;
        }
    }

    bool answered[3] = {false, false, false};
    int result = -1;
    // The limit counts from the start, so datagrams we ignore never extend it.
    for (;;) {
        int64_t remaining = options.timeLimitMs - (NowMs() - start);
        if (remaining <= 0 || (options.stop && options.stop->load()))
            break;
        // Cuts the wait into slices so that the stop flag is looked at between them: with 10000 ms
        // left, poll waits for 100 ms at most.
        if (options.stop && remaining > PingOptions::StopCheckMs)
            remaining = PingOptions::StopCheckMs;
        pollfd p{s, POLLIN, 0};
        int ready = ::poll(&p, 1, static_cast<int>(remaining));
        // A signal only interrupts the wait; the next round works out the time left afresh.
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0)
            break;
        if (ready == 0)
            continue;  // the limit and the stop flag are checked above

        unsigned char reply[128];
        sockaddr_in from{};
        socklen_t fromLength = sizeof from;
        ssize_t got = ::recvfrom(s, reply, sizeof reply, 0, reinterpret_cast<sockaddr*>(&from), &fromLength);
        if (got <= 0)
            continue;

        // A raw socket delivers the IP header too; a datagram socket only the
        // ICMP message.
        const unsigned char* icmp = reply;
        int length = static_cast<int>(got);
        if (kind == EchoSocketRaw) {
            // The low four bits of the first byte give the IP header's length in 32-bit words:
            // 0x45 means 5 * 4 = 20 bytes. Less than 20 is malformed, and a header that fills the
            // datagram leaves no ICMP message to read.
            int header = (reply[0] & 0x0F) * 4;
            if (header < 20 || header >= length)
                continue;
            icmp += header;
            length -= header;
        }
        int probe =
            AcceptEchoReply(icmp, length, from.sin_addr.s_addr, probed, identifier, kind == EchoSocketRaw, answered);
        if (probe >= 0) {
            answered[probe] = true;
            result = static_cast<int>(NowMs() - start);
            break;
        }
    }
    ::close(s);
    return result;
}
