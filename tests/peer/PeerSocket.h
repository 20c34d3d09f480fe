// SPDX-License-Identifier: GPL-2.0-or-later
// A TCP connection on loopback whose every wait is bounded; what the
// independent peer talks through.
#pragma once

#include <memory>
#include <string>

namespace testpeer {

class PeerSocket {
public:
    explicit PeerSocket(int descriptor) : fd(descriptor) {}
    ~PeerSocket();
    PeerSocket(const PeerSocket&) = delete;
    PeerSocket& operator=(const PeerSocket&) = delete;

    // Null when nothing listens there.
    static std::unique_ptr<PeerSocket> Connect(const std::string& host, int port, int timeoutMs = 5000);

    // Every byte, in one write of the system (so in one segment on loopback).
    bool Send(const std::string& bytes);
    // One read: what the system has, up to max bytes; "" on close or time-out.
    std::string Receive(int timeoutMs = 5000, size_t max = 65536);
    // Exactly n bytes, or fewer when the other side closes or goes quiet.
    std::string ReceiveExactly(size_t n, int timeoutMs = 5000);
    // Until the other side closes (or timeoutMs of silence).
    std::string ReceiveAll(int timeoutMs = 5000);
    // Up to and including the first line feed; false on close or time-out.
    bool ReceiveLine(std::string& line, int timeoutMs = 5000);
    // True when the other side closed and nothing is left to read.
    bool PeerClosed(int timeoutMs = 5000);
    void ShutdownWrite();
    int Handle() const { return fd; }

private:
    int fd = -1;
    std::string pending;  // read past a line feed
};

// Listens on 127.0.0.1 (a free port unless one is given).
class PeerListener {
public:
    explicit PeerListener(int port = 0);
    ~PeerListener();
    PeerListener(const PeerListener&) = delete;
    PeerListener& operator=(const PeerListener&) = delete;
    int Port() const { return port; }
    // Null after timeoutMs without a connection.
    std::unique_ptr<PeerSocket> Accept(int timeoutMs = 5000);

private:
    int fd = -1;
    int port = 0;
};

}  // namespace testpeer
