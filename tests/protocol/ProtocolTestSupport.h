// SPDX-License-Identifier: GPL-2.0-or-later
// Fixtures shared by the protocol tests: a sandbox directory that is the
// current directory (the session writes its trace and log there), a
// recording receiver, and a session against the scripted test server with
// shortened time-outs.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "protocol/NapsterMessage.h"
#include "protocol/NapsterMessageReceiver.h"
#include "protocol/NapsterServer.h"
#include "tests/support/FileBytes.h"
#include "tests/support/Polling.h"
#include "tests/support/TempDirectory.h"
#include "tests/testserver/NapsterTestServer.h"

namespace prototest {

using testsupport::ReadFile;

inline std::vector<std::string> TraceLines()
{
    std::vector<std::string> lines;
    std::string text = ReadFile(CNapsterTrace::FileName);
    size_t start = 0;
    for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

// Every test runs in its own empty current directory.
class Sandbox : public ::testing::Test {
protected:
    void SetUp() override
    {
        sandbox.emplace("quendrix-proto");
        ASSERT_TRUE(sandbox->Enter());
        dir = sandbox->Root();
    }
    void TearDown() override { sandbox.reset(); }

    std::optional<testsupport::TempDirectory> sandbox;
    std::filesystem::path dir;
};

// Keeps every message handed to it; an optional action runs inside the
// hand-over, on the reader thread.
class Recorder : public CNapsterMessageReceiver {
public:
    void NapsterMessage(const CNapsterMessage& message) override
    {
        std::function<void(const CNapsterMessage&)> act;
        {
            std::lock_guard<std::mutex> hold(mutex);
            messages.push_back(CNapsterMessage(message.type, message.payload));
            act = action;
        }
        changed.notify_all();
        if (act)
            act(message);
    }

    void OnMessage(std::function<void(const CNapsterMessage&)> a)
    {
        std::lock_guard<std::mutex> hold(mutex);
        action = std::move(a);
    }

    // The first recorded message of the type, waiting up to timeoutMs.
    bool WaitFor(uint16_t type, CNapsterMessage* out = nullptr, int timeoutMs = 5000)
    {
        std::unique_lock<std::mutex> hold(mutex);
        bool found = changed.wait_for(hold, std::chrono::milliseconds(timeoutMs), [&] {
            for (const auto& m : messages)
                if (m.type == type) {
                    if (out)
                        *out = CNapsterMessage(m.type, m.payload);
                    return true;
                }
            return false;
        });
        return found;
    }

    // Whether a message of the type with this payload was recorded, waiting
    // up to timeoutMs.
    bool WaitForPayload(uint16_t type, const std::string& payload, int timeoutMs = 5000)
    {
        std::unique_lock<std::mutex> hold(mutex);
        return changed.wait_for(hold, std::chrono::milliseconds(timeoutMs), [&] {
            for (const auto& m : messages)
                if (m.type == type && payload == m.payload.Text())
                    return true;
            return false;
        });
    }

    int CountOf(uint16_t type)
    {
        std::lock_guard<std::mutex> hold(mutex);
        int n = 0;
        for (const auto& m : messages)
            n += m.type == type;
        return n;
    }

private:
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<CNapsterMessage> messages;
    std::function<void(const CNapsterMessage&)> action;
};

// Settings for tests: replies within 2 s, quick polls.
inline CNapsterSettings FastSettings(int metaPort)
{
    CNapsterSettings s;
    s.metaServerHost = "127.0.0.1";
    s.metaServerPort = metaPort;
    s.replySeconds = 2;
    s.pollMilliseconds = 10;
    s.socketTimeoutSeconds = 5;
    return s;
}

inline std::string ServerText(int port) { return "127.0.0.1:" + std::to_string(port); }

// A session and the test server on loopback.
class SessionTest : public Sandbox {
protected:
    void SetUp() override
    {
        Sandbox::SetUp();
        ASSERT_TRUE(server.Start());
        session = std::make_unique<CNapsterServer>(FastSettings(server.MetaPort()));
        session->SetReceiver(&recorder);
    }
    void TearDown() override
    {
        session.reset();
        server.Stop();
        Sandbox::TearDown();
    }

    bool ConnectDirect()
    {
        Estring text = ServerText(server.Port()).c_str();
        return session->Connect(text).Succeeded();
    }
    bool ConnectAndLogin(const char* nick = "ann", const char* password = "secret")
    {
        return ConnectDirect() && session->Login(nick, password);
    }

    napstertest::NapsterTestServer server;
    Recorder recorder;
    std::unique_ptr<CNapsterServer> session;
};

}  // namespace prototest
