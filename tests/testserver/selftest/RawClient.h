// SPDX-License-Identifier: GPL-2.0-or-later
// A bare Napster client over a blocking loopback socket, for testing the
// test server. Every wait is bounded.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/testserver/NapsterTestServer.h"
#include "tests/testserver/TestWire.h"

namespace napstertest {

class RawClient {
public:
    using Msg = NapsterTestMsg;
    RawClient() = default;
    ~RawClient();
    RawClient(const RawClient&) = delete;
    RawClient& operator=(const RawClient&) = delete;

    bool Connect(int port);
    bool Send(int type, const std::string& payload);
    bool SendBytes(const std::string& bytes);
    // The next message; false on time-out or when the server closed.
    bool Next(Msg& out, int timeoutMs = 2000);
    // The next message of the type, passing over others.
    bool Expect(int type, Msg* out = nullptr, int timeoutMs = 2000);
    // True when no message arrives for the time given.
    bool Silent(int ms);
    // True when the server closes the connection within the time given.
    bool ClosedWithin(int timeoutMs);
    void Close();

private:
    bool Fill(int timeoutMs);
    int fd = -1;
    bool closed = false;
    FrameDecoder decoder;
};

// Logs in with message 2 and reads the welcome up to its statistics (the
// last message of it when the server sends them), so that what follows is
// the answer to the next request. nullptr when the login is not accepted.
std::unique_ptr<RawClient> LoginAs(const NapsterTestServer& server, const std::string& nick,
    const std::string& password = "secret", int dataPort = 6699, int linkSpeed = 4);

// The login payload the client sends.
std::string LoginPayload(const std::string& nick, const std::string& password, int dataPort, int linkSpeed);

// Expects exactly these messages next, in this order.
inline void ExpectSequence(RawClient& c, const std::vector<RawClient::Msg>& expected)
{
    for (const auto& e : expected) {
        RawClient::Msg m;
        ASSERT_TRUE(c.Next(m)) << "waiting for " << e.type << " " << e.payload;
        EXPECT_EQ(m.type, e.type);
        EXPECT_EQ(m.payload, e.payload);
    }
}

// Reads what the meta-server sends up to its close.
bool ReadMetaServer(int port, std::string* text, int timeoutMs = 2000);

}  // namespace napstertest
