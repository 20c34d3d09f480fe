// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <atomic>
#include <cstdint>

// Milliseconds from the start of the call to the first valid ICMP echo reply
// from the dotted IPv4 address; -1 when none comes within the time limit or a
// probe cannot be sent; 1 when no ICMP socket can be had ("socket() failed"
// on standard output). Uses a raw socket where allowed, else Linux's
// unprivileged ICMP datagram socket.
int PingTime(const char* addressText);

struct PingOptions {
    int timeLimitMs = 10000;
    // Only public for testing: probes carry firstSequence, +1, +2 while only
    // 0..2 are accepted, so that every reply counts as unrelated traffic.
    uint16_t firstSequence = 0;
    // When set, the wait gives up (-1) within StopCheckMs of it turning true.
    const std::atomic<bool>* stop = nullptr;
    // Short beside a second, so that a program that ends is not held up.
    static constexpr int StopCheckMs = 100;
};
int PingTime(const char* addressText, const PingOptions& options);

// Which socket PingTime would use now.
enum EchoSocketKind { EchoSocketNone = 0, EchoSocketRaw = 1, EchoSocketDatagram = 2 };
EchoSocketKind AvailableEchoSocket();

// RFC 1071 over 16-bit words in machine order.
uint16_t InternetChecksum(const void* data, int length);

// The 28-byte echo request with its checksum filled in.
void BuildEchoRequest(unsigned char packet[28], uint16_t identifier, uint16_t sequence, uint32_t startMs);

// The probe (0..2) that an ICMP message answers, or -1. `icmp` starts at the
// ICMP header. A datagram socket's kernel rewrites the identifier, so it is
// only compared when checkIdentifier is set.
int AcceptEchoReply(const unsigned char* icmp, int length, uint32_t sender, uint32_t probed, uint16_t identifier,
    bool checkIdentifier, const bool answered[3]);
