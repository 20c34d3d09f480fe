// SPDX-License-Identifier: GPL-2.0-or-later
// A loopback peer that accepts one connection and runs a script on it, for
// tests that need bytes the test server would never send.
#pragma once

#include <poll.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "net/NetTcpSocket.h"

namespace prototest {

class RawPeer {
public:
    using Script = std::function<void(NetTcpSocket& client)>;

    explicit RawPeer(Script script)
    {
        listener.Listen(0);
        port = listener.LocalPort();
        thread = std::thread([this, s = std::move(script)] {
            // Wait here, bounded, rather than in Accept: closing the listener
            // under an Accept that has not started yet would make it listen anew.
            pollfd ready{listener.Handle(), POLLIN, 0};
            if (::poll(&ready, 1, 5000) != 1)
                return;
            std::unique_ptr<NetTcpSocket> client = listener.Accept(port);
            if (client) {
                client->SetTimeout(5);
                s(*client);
            }
        });
    }
    ~RawPeer() { thread.join(); }

    int Port() const { return port; }
    std::string Text() const { return "127.0.0.1:" + std::to_string(port); }

private:
    NetTcpSocket listener;
    int port = 0;
    std::thread thread;
};

// Reads everything the client sends until it closes or timeoutSeconds pass
// without a byte.
inline std::string ReadAll(NetTcpSocket& client)
{
    std::string all;
    char buffer[4096];
    int got = 0;
    while (client.Receive(buffer, sizeof buffer, &got) == 0)
        all.append(buffer, got);
    return all;
}

inline std::string Frame(int type, const std::string& payload)
{
    std::string out;
    out += static_cast<char>(payload.size() & 0xff);
    out += static_cast<char>((payload.size() >> 8) & 0xff);
    out += static_cast<char>(type & 0xff);
    out += static_cast<char>((type >> 8) & 0xff);
    return out + payload;
}

inline void SendBytes(NetTcpSocket& client, const std::string& bytes)
{
    client.Send(bytes.data(), static_cast<int>(bytes.size()));
}

}  // namespace prototest
