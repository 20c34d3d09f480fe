// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

// What the scenario runs on: the test server in this process on loopback,
// two driven clients ("ann" and "bob") each in a directory of its own under
// a fresh temporary root, and their screenshots.

#include <memory>
#include <optional>
#include <string>

#include "tests/e2e/DrivenClient.h"
#include "tests/support/TempDirectory.h"
#include "tests/testserver/NapsterTestServer.h"

namespace e2e {

class ScenarioWorld {
public:
    ScenarioWorld();
    // Asks the clients to quit, kills what is left, stops the server and
    // removes the temporary root unless E2E_KEEP is set.
    ~ScenarioWorld();

    bool Start();
    // (Re)starts one client in its own directories.
    bool StartClient(DrivenClient& client, const char* name);

    DrivenClient& Ann() { return *ann; }
    DrivenClient& Bob() { return *bob; }
    napstertest::NapsterTestServer& Server() { return *server; }
    // True when the meta-server listens on the default 127.0.0.1:8875, so
    // that accounts can keep the default server; else they name the server.
    bool onDefaultMetaServer = false;
    int annPort = 0;
    int bobPort = 0;

    // Saves the client's main window (or the window named) as
    // <E2E_OUTPUT_DIR>/shots/<name>.png.
    void Shot(DrivenClient& client, const std::string& name, const std::string& window = "main");

    std::optional<testsupport::TempDirectory> sandbox;
    std::string root;
    std::string error;
    bool ready = false;
    bool passed[8] = {};

private:
    std::unique_ptr<napstertest::NapsterTestServer> server;
    std::unique_ptr<DrivenClient> ann;
    std::unique_ptr<DrivenClient> bob;
};

}  // namespace e2e
