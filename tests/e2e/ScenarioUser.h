// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

// What one user does through the windows of a driven client: set up the
// Configuration page, register an account through the Account Edit dialog,
// log in, search, download, chat. Each call answers with an assertion
// result that names the command that failed.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/DrivenClient.h"

namespace e2e {

struct ScenarioUser {
    DrivenClient* client;
    std::string nick;
    std::string password;
    int listenPort;
};

// One command that must answer "ok"; value gets its value.
::testing::AssertionResult Do(DrivenClient& c, const std::string& line, std::string* value = nullptr,
    int timeoutMs = 20000);
// Waits (bounded) until the query's value contains needle.
::testing::AssertionResult WaitFor(DrivenClient& c, int ms, const std::string& needle, const std::string& query,
    std::string* value = nullptr);
::testing::AssertionResult WaitNot(DrivenClient& c, int ms, const std::string& needle, const std::string& query);
// Whether the window (and control) exist now.
bool Has(DrivenClient& c, const std::string& window, const std::string& control = std::string());

::testing::AssertionResult Configure(const ScenarioUser& u);
// Accounts, New, the Account Edit dialog with "Create on server", OK, Done.
// serverText empty: keep the default server.
::testing::AssertionResult Register(const ScenarioUser& u, const std::string& serverText);
// Chooses the account, Login, and waits for "Ready", "Server: " and the
// shared count.
::testing::AssertionResult Login(const ScenarioUser& u, int sharedCount);
// Search page: words, quality "128" at least, Search; waits for the file.
::testing::AssertionResult Search(const ScenarioUser& u, const std::string& words, const std::string& expectFile);

// Rows of a container, split into cells.
std::vector<std::vector<std::string>> Rows(const std::string& text);

}  // namespace e2e

// A step whose page or control is missing fails: a skip would let the run
// pass without the step.
#define REQUIRE_CONTROL(client, window, control, what)                                                       \
    do {                                                                                                     \
        if (!::e2e::Has(client, window, control))                                                            \
            GTEST_FAIL() << what << " is missing (no control " << control << " in window " << window << ")"; \
    } while (0)
