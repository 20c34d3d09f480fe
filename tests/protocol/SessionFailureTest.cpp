// The kind of failure each request reports, with its text, against the
// scripted test server.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "protocol/NapsterServer.h"
#include "protocol/SessionFailure.h"
#include "tests/protocol/ProtocolTestSupport.h"

namespace {

using Msg = napstertest::NapsterTestServer::Msg;

class SessionFailures : public prototest::SessionTest {};

TEST(ServerTextFailure, TellsTheServersWords)
{
    struct Case {
        const char* text;
        SessionFailure failure;
    } cases[] = {
        {"Connecting too fast", SessionFailure::TooFast},
        {"search failed: too many pending searches", SessionFailure::TooFast},
        {"User bob is not online", SessionFailure::NotOnline},
        {"User is not currently online.", SessionFailure::NotOnline},
        {"Invalid password", SessionFailure::ServerError},
        {"", SessionFailure::ServerError},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ServerTextFailure(c.text), c.failure);
    }
}

// Each request returns its failure with the text it also leaves as the
// session's error text.
TEST_F(SessionFailures, EachRequestSaysWhatWentWrong)
{
    struct Case {
        const char* what;
        std::function<void()> arrange;
        std::function<CSessionResult(CNapsterServer&)> request;
        bool loggedIn;  // the request is made logged in
        SessionFailure failure;
        const char* text;
    };
    CWhoisInfo info;
    const Case cases[] = {
        {"a wrong password", [&] { server.AddUser("zoe", "right"); },
            [](CNapsterServer& s) { return s.Login("zoe", "wrong"); }, false, SessionFailure::Refused,
            "Error logging in: Invalid password"},
        {"a search without a login", [] {},
            [](CNapsterServer& s) { return s.Search("x", BitRateFilter{}, NoLinkSpeedFilter); }, false,
            SessionFailure::NotConnected, ""},
        {"a browse of someone offline", [] {}, [](CNapsterServer& s) { return s.ListUser("nobody"); }, true,
            SessionFailure::NotOnline, "nobody is not online"},
        {"a whois the server refuses",
            [&] {
                server.SetHook(603, [](const std::string&, const Msg&) { return std::vector<Msg>{{404, "go away"}}; });
            },
            [&](CNapsterServer& s) { return s.Whois("bob", info); }, true, SessionFailure::ServerError, "go away"},
        {"a search that is never answered",
            [&] { server.SetHook(200, [](auto&, auto&) { return std::vector<Msg>{}; }); },
            [](CNapsterServer& s) { return s.Search("x", BitRateFilter{}, NoLinkSpeedFilter); }, true,
            SessionFailure::TimedOut, "Error waiting for search response: Connection timed out"},
        // Last: the interval then holds for every login.
        {"a login too soon",
            [&] {
                server.Configure([](napstertest::WorldOptions& o) { o.loginIntervalMilliseconds = 60000; });
                server.AddUser("yan", "pw");
                CNapsterServer first(prototest::FastSettings(server.MetaPort()));
                Estring where = prototest::ServerText(server.Port()).c_str();
                ASSERT_TRUE(first.Connect(where));
                ASSERT_TRUE(first.Login("yan", "pw"));
                first.Disconnect();
                ASSERT_TRUE(testsupport::WaitUntil([&] { return !server.IsOnline("yan"); }));
            },
            [](CNapsterServer& s) { return s.Login("yan", "pw"); }, false, SessionFailure::TooFast,
            "Error logging in: Connecting too fast"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.arrange();
        session = std::make_unique<CNapsterServer>(prototest::FastSettings(server.MetaPort()));
        session->Settings().replySeconds = 1;
        ASSERT_TRUE(ConnectDirect());
        if (c.loggedIn) {
            ASSERT_TRUE(session->Login("ann", "secret"));
        }
        CSessionResult result = c.request(*session);
        EXPECT_FALSE(result);
        EXPECT_EQ(result.failure, c.failure);
        EXPECT_STREQ(result.text.Text(), c.text);
        EXPECT_STREQ(session->ErrorText().Text(), c.text);
        EXPECT_FALSE(session->QueryMutex().IsHeld());
        server.ClearHook(603);
        server.ClearHook(200);
    }
}

}  // namespace
