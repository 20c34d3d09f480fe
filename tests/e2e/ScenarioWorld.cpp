// The test server and the driven copies of a scenario.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "tests/e2e/ScenarioWorld.h"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

#include "tests/e2e/ScenarioUser.h"
#include "tests/e2e/TestFiles.h"
#include "tests/e2e/driver/DriverProtocol.h"
#include "tests/support/TempDirectory.h"

namespace e2e {

// The clients exist from here on, so Ann() and Bob() can be used before Start. The server is made
// only in Start, so Server() must wait for that.
ScenarioWorld::ScenarioWorld() : ann(std::make_unique<DrivenClient>()), bob(std::make_unique<DrivenClient>()) {}

ScenarioWorld::~ScenarioWorld()
{
    for (DrivenClient* c : {ann.get(), bob.get()}) {
        if (c->Running()) {
            // "quit" only queues the closing of the main window, so its answer does not mean that
            // the process has ended; WaitExit finds that out.
            c->Send("quit", 5000);
            if (!c->WaitExit(10000))
                c->Kill();
        }
    }
    // The clients go first, while their server and their directories under the root still exist.
    ann.reset();
    bob.reset();
    if (server)
        server->Stop();
    // Any value of E2E_KEEP counts, even an empty one. Keep has to come before the reset below.
    if (sandbox && std::getenv("E2E_KEEP"))
        sandbox->Keep();
    sandbox.reset();
}

bool ScenarioWorld::Start()
{
    sandbox.emplace("quendrix-e2e");
    root = sandbox->Path();
    if (root.empty()) {
        error = "no temporary directory";
        return false;
    }
    // The default meta-server when it is free, as a newcomer would run it;
    // any free port otherwise (another test server may hold 8875).
    server = std::make_unique<napstertest::NapsterTestServer>();
    onDefaultMetaServer = server->Start(0, 8875);
    if (!onDefaultMetaServer) {
        server = std::make_unique<napstertest::NapsterTestServer>();
        if (!server->Start()) {
            error = "test server did not start";
            return false;
        }
    }
    server->AddChannel("Quendrix", "Channel of the test server");
    annPort = FreeLoopbackPort();
    bobPort = FreeLoopbackPort();
    // Bob is not started when Ann fails, so error names the client that failed first.
    return StartClient(*ann, "ann") && StartClient(*bob, "bob");
}

bool ScenarioWorld::StartClient(DrivenClient& client, const char* name)
{
    std::string why;
    if (!client.Start(root + "/" + name, why)) {
        error = std::string(name) + ": " + why;
        return false;
    }
    return true;
}

void ScenarioWorld::Shot(DrivenClient& client, const std::string& name, const std::string& window)
{
    std::string dir = std::string(E2E_OUTPUT_DIR) + "/shots";
    mkdir(dir.c_str(), 0755);
    // The pictures are the README's and the reviewer's: a lost one fails.
    EXPECT_TRUE(Do(client, "shot " + e2edriver::Quote(window) + " " + e2edriver::Quote(dir + "/" + name + ".png")))
        << "screenshot " << name;
}

}  // namespace e2e
