// SPDX-License-Identifier: GPL-2.0-or-later
// The independent peer's session with a Napster server: framing, login and
// a queue of what the server sends, read on a thread of its own.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/peer/PeerSocket.h"

namespace testpeer {

struct ServerMessage {
    int type = 0;
    std::string payload;  // bytes as they came
};

class PeerServerLink {
public:
    PeerServerLink() = default;
    ~PeerServerLink();
    PeerServerLink(const PeerServerLink&) = delete;
    PeerServerLink& operator=(const PeerServerLink&) = delete;

    // Connects and logs in an existing account (2, then 3 expected);
    // dataPort 0: firewalled.
    bool Login(int serverPort, const std::string& nick, const std::string& password, int dataPort);
    bool Send(int type, const std::string& payload);
    // The first message of the type (and matching when given) from now on
    // or already queued; false after timeoutMs.
    bool Wait(int type, ServerMessage& out, int timeoutMs = 10000,
        const std::function<bool(const ServerMessage&)>& matching = nullptr);

private:
    void ReadLoop();

    std::unique_ptr<PeerSocket> socket;
    std::thread reader;
    std::mutex lock;
    std::condition_variable arrived;
    std::deque<ServerMessage> queue;
    bool closed = false;
};

// The fields of a payload as the protocol splits them: by spaces, with
// double quotes grouping a field (and dropped).
std::vector<std::string> PayloadFields(const std::string& payload);
// The dotted form of an address as the protocol sends it (low byte first).
std::string DottedAddress(const std::string& number);

}  // namespace testpeer
