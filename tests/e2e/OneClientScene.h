// OneClientScene: a scene of one driven program and a test server of its own.
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>

#include <optional>
#include <string>

#include "tests/e2e/DrivenClient.h"
#include "tests/e2e/ScenarioUser.h"
#include "tests/e2e/TestFiles.h"
#include "tests/support/TempDirectory.h"
#include "tests/testserver/NapsterTestServer.h"

namespace e2e {

// Ann's program in a root of its own, and the server on a free port. A
// scene adds its server users and its files before the program starts
// (Prepare); the program is asked to quit at the end, and killed when it
// does not.
class OneClientScene : public ::testing::Test {
protected:
    explicit OneClientScene(const char* name) : sandboxName(name) {}

    // Runs after the server started and before the program does.
    virtual void Prepare() {}

    void SetUp() override
    {
        signal(SIGPIPE, SIG_IGN);
        sandbox.emplace(sandboxName);
        root = sandbox->Path();
        ASSERT_FALSE(root.empty());
        ASSERT_TRUE(server.Start());
        Prepare();
        if (HasFatalFailure())
            return;
        std::string why;
        ASSERT_TRUE(client.Start(root + "/ann", why)) << why;
        ann = {&client, "ann", "annsecret1", FreeLoopbackPort()};
    }

    void TearDown() override
    {
        if (client.Running()) {
            client.Send("quit", 5000);
            if (!client.WaitExit(10000))
                client.Kill();
        }
        server.Stop();
        if (sandbox && std::getenv("E2E_KEEP"))
            sandbox->Keep();
        sandbox.reset();
    }

    const char* sandboxName;
    std::optional<testsupport::TempDirectory> sandbox;
    std::string root;
    napstertest::NapsterTestServer server;
    DrivenClient client;
    ScenarioUser ann;
};

}  // namespace e2e
