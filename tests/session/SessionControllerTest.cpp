// The session controller without windows: reconnect, notices, moves, the
// ignore list and pings, against a fake view and the scripted test server.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "FakeSessionView.h"
#include "app/session/SessionController.h"
#include "app/settings/MemoryProfileStore.h"
#include "app/settings/SocialSettings.h"
#include "foundation/PostedQueue.h"
#include "protocol/NapsterMessage.h"
#include "protocol/NapsterMessageReceiver.h"
#include "tests/protocol/ProtocolTestSupport.h"
#include "tests/support/Polling.h"

namespace {

using sessiontest::FakeSessionView;

// Takes the session's messages on the reader thread and hands them to the
// controller on the test thread, as the main window does.
class Inbox : public CNapsterMessageReceiver {
public:
    void NapsterMessage(const CNapsterMessage& message) override
    {
        queue.Append(CNapsterMessage(message.Type(), message.Payload()));
    }
    // Hands on what came; the number of lost connections among it.
    int Pump(CSessionController& controller)
    {
        int lost = 0;
        for (const CNapsterMessage& message : queue.Take()) {
            if (message.Type() == MsgConnectionLost) {
                ++lost;
                controller.ConnectionLost(message.Payload());
            } else {
                controller.HandleMessage(message);
            }
        }
        return lost;
    }

private:
    CPostedQueue<CNapsterMessage> queue;
};

class SessionControllerTest : public prototest::Sandbox {
protected:
    void SetUp() override
    {
        Sandbox::SetUp();
        ASSERT_TRUE(server.Start());
        server.AddUser("ann", "secret");
    }
    void TearDown() override
    {
        controller.reset();
        server.Stop();
        Sandbox::TearDown();
    }

    CSessionController& Make(CSessionOptions options = CSessionOptions())
    {
        controller = std::make_unique<CSessionController>(view, profile, social,
            prototest::FastSettings(server.MetaPort()), options);
        controller->Server().SetReceiver(&inbox);
        return *controller;
    }
    // What the Login page's thread does, then its outcome as the window hands it on.
    bool LogIn(bool reconnect)
    {
        Estring text = prototest::ServerText(server.Port()).c_str();
        bool ok = controller->Server().Connect(text) && controller->Server().Login("ann", "secret");
        controller->LoginResult(ok ? LoginAccepted : LoginFailed, reconnect, "home");
        return ok;
    }
    void LoseConnection(const char* reason = "Connection reset by peer") { controller->ConnectionLost(reason); }
    std::vector<std::string> Log() const
    {
        std::vector<std::string> lines;
        for (const Estring& line : controller->Server().ServerLog().Lines())
            lines.push_back(line.Text());
        return lines;
    }
    bool Logged(const std::string& text) const
    {
        for (const std::string& line : Log())
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    }

    napstertest::NapsterTestServer server;
    FakeSessionView view;
    CMemoryProfileStore profile;
    CSocialSettings social;
    Inbox inbox;
    std::unique_ptr<CSessionController> controller;
};

// A server that takes the login and drops the line at once, for two
// minutes counted in the reconnect timer's seconds: a handful of logins,
// not one every five seconds.
TEST_F(SessionControllerTest, AServerThatDropsEveryLoginAtOnceIsAskedEverMoreRarely)
{
    CSessionController& c = Make();
    ASSERT_TRUE(LogIn(false));
    int logins = 1;
    std::vector<int> pauses;
    for (int second = 0; second < 120; ++second) {
        if (c.Server().IsLoggedIn()) {
            ASSERT_TRUE(server.Drop("ann"));
            int lost = 0;
            ASSERT_TRUE(testsupport::WaitUntil([&] { return (lost += inbox.Pump(c)) > 0; }, 5000));
            ASSERT_EQ(view.status, Reconnecting);
            pauses.push_back(c.Reconnect().SecondsLeft());
        }
        ASSERT_TRUE(view.Running(CSessionTimer::Reconnect)) << "second " << second;
        c.TimerFired(CSessionTimer::Reconnect);
        if (!view.logins.empty()) {
            EXPECT_EQ(view.logins.front(), "home@");
            view.logins.clear();
            ASSERT_TRUE(LogIn(true));
            ++logins;
        }
    }
    EXPECT_EQ(pauses, (std::vector<int>{5, 15, 30, 60, 120}));
    EXPECT_EQ(logins, 5);
    EXPECT_TRUE(Logged("Reconnecting to home"));
}

// The time a session must stay up before the pauses start over is the
// controller's setting.
TEST_F(SessionControllerTest, TheStableTimeDecidesWhetherADroppedReconnectWaitsLonger)
{
    struct Case {
        int stableSeconds;
        int secondPause;
    } cases[] = {{CReconnectPlan::DefaultStableSeconds, 15}, {0, 5}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.stableSeconds);
        CSessionOptions options;
        options.stableSeconds = k.stableSeconds;
        CSessionController& c = Make(options);
        view.logins.clear();
        c.LoginResult(LoginAccepted, false, "home");
        LoseConnection();
        EXPECT_EQ(c.Reconnect().SecondsLeft(), 5);
        EXPECT_EQ(view.cells[CellStatus], "Reconnecting in 5 s");
        for (int s = 0; s < 5; ++s)
            c.TimerFired(CSessionTimer::Reconnect);
        ASSERT_EQ(view.logins.size(), 1u);
        EXPECT_FALSE(view.Running(CSessionTimer::Reconnect));
        c.LoginResult(LoginAccepted, true, "home");
        LoseConnection();
        EXPECT_EQ(c.Reconnect().SecondsLeft(), k.secondPause);
    }
}

TEST_F(SessionControllerTest, ALossThatIsNotToBeUndoneAloneShowsTheBoxAndStaysDisconnected)
{
    struct Case {
        const char* what;
        uint16_t type;  // 0: none
        const char* payload;
        bool autoReconnect;
    } cases[] = {
        {"someone else took the nick", MsgGhost, "", true},
        {"killed", MsgError, "You were killed by admin: flooding", true},
        {"reconnect turned off", 0, "", false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        view.boxes.clear();
        social.autoReconnect = k.autoReconnect;
        CSessionController& c = Make();
        c.LoginResult(LoginAccepted, false, "home");
        if (k.type != 0) {
            EXPECT_TRUE(c.HandleMessage(CNapsterMessage(k.type, k.payload)));
        }
        LoseConnection("Connection reset by peer");
        EXPECT_EQ(view.boxes, (std::vector<std::string>{"Connection lost: Connection reset by peer"}));
        EXPECT_EQ(view.lastBoxKind, CSessionBox::Error);
        EXPECT_EQ(view.status, Disconnected);
        EXPECT_FALSE(view.Running(CSessionTimer::Reconnect));
        EXPECT_FALSE(c.Reconnect().Armed());
    }
}

TEST_F(SessionControllerTest, LogoutAndFailedAttemptsFollowThePlan)
{
    CSessionController& c = Make();
    c.LoginResult(LoginAccepted, false, "home");
    LoseConnection();
    EXPECT_EQ(view.channelLines.back(),
        "*** Disconnected from the server; the channel is joined again when the program is back");
    // The Login page's thread is still ending: the next second tries again.
    view.loginBusy = true;
    for (int s = 0; s < 5; ++s)
        c.TimerFired(CSessionTimer::Reconnect);
    EXPECT_TRUE(view.logins.empty());
    EXPECT_TRUE(view.Running(CSessionTimer::Reconnect));
    EXPECT_EQ(c.Reconnect().SecondsLeft(), 15);
    view.loginBusy = false;
    for (int s = 0; s < 15; ++s)
        c.TimerFired(CSessionTimer::Reconnect);
    ASSERT_EQ(view.logins.size(), 1u);
    // No connection: the next, longer countdown.
    c.LoginResult(LoginFailed, true, "home");
    EXPECT_TRUE(Logged("Reconnect failed: "));
    EXPECT_EQ(view.status, Reconnecting);
    EXPECT_EQ(c.Reconnect().SecondsLeft(), 30);
    // The user's Logout gives up.
    c.LoggedOut();
    EXPECT_FALSE(view.Running(CSessionTimer::Reconnect));
    EXPECT_EQ(view.status, Disconnected);
    EXPECT_EQ(view.channelLines.back(), "*** Logged out; the channel is joined again at the next login");
    // A refusal disarms too.
    c.LoginResult(LoginAccepted, false, "home");
    c.LoginResult(LoginRefused, false, "home");
    EXPECT_FALSE(c.Reconnect().Armed());
}

TEST_F(SessionControllerTest, NoticesGoToTheLogTheirChannelsAndTheStatisticsCell)
{
    struct Case {
        uint16_t type;
        const char* payload;
        const char* logged;   // nullptr: nothing to find
        const char* channel;  // the channel notice, "channel|text"
    } cases[] = {
        {MsgError, "You are banned from #quendrix.", "You are banned from #quendrix.",
            "#quendrix|You are banned from #quendrix."},
        {MsgError, "Channel #a, #b are full", "Channel #a, #b are full", "#b|Channel #a, #b are full"},
        {MsgLoginError, "server busy", "Warning: server busy", nullptr},
        {MsgGhost, "", "Someone else is logging in with your nick", nullptr},
        {MsgServerDisconnecting, "", "The server is disconnecting you", nullptr},
        {MsgServerDisconnecting, "restart", "The server is disconnecting you: restart", nullptr},
    };
    CSessionController& c = Make();
    for (const auto& k : cases) {
        SCOPED_TRACE(k.payload);
        view.channelNotices.clear();
        EXPECT_TRUE(c.HandleMessage(CNapsterMessage(k.type, k.payload)));
        if (k.logged) {
            EXPECT_TRUE(Logged(k.logged));
        }
        if (k.channel) {
            EXPECT_EQ(view.channelNotices.back(), k.channel);
        } else {
            EXPECT_TRUE(view.channelNotices.empty());
        }
    }
    EXPECT_TRUE(c.HandleMessage(CNapsterMessage(MsgStats, "120 4500 37")));
    EXPECT_EQ(view.cells[CellStats], "Users: 120, files: 4500, 37 GB");
    // A private message is the window's, a broadcast too.
    EXPECT_FALSE(c.HandleMessage(CNapsterMessage(MsgPrivMessage, "bob hello")));
    EXPECT_FALSE(c.HandleMessage(CNapsterMessage(MsgWall, "admin maintenance at noon")));
}

TEST_F(SessionControllerTest, ARedirectLogsInAtTheNewServerOnceTheRunningLoginHasEnded)
{
    CSessionController& c = Make();
    view.loginAccount = "work";
    view.loginBusy = true;
    EXPECT_TRUE(c.HandleMessage(CNapsterMessage(MsgRedirect, "10.0.0.5 7777")));
    EXPECT_TRUE(Logged("The server sends you to 10.0.0.5:7777"));
    EXPECT_EQ(view.status, LoggingIn);
    ASSERT_TRUE(view.Running(CSessionTimer::MoveServer));
    c.TimerFired(CSessionTimer::MoveServer);
    EXPECT_TRUE(view.logins.empty());
    view.loginBusy = false;
    c.TimerFired(CSessionTimer::MoveServer);
    EXPECT_EQ(view.logins, (std::vector<std::string>{"work@10.0.0.5:7777"}));
    EXPECT_FALSE(view.Running(CSessionTimer::MoveServer));

    // A cycle goes back to the meta-server, on the port it names.
    EXPECT_TRUE(c.HandleMessage(CNapsterMessage(MsgCycle, "meta.example.net:8888")));
    c.TimerFired(CSessionTimer::MoveServer);
    EXPECT_EQ(view.logins.back(), "work@meta.example.net:8888");
    EXPECT_EQ(c.Server().Settings().metaServerPort, 8888);
}

TEST_F(SessionControllerTest, TheIgnoreListIsKeptPerAccountAndFiltersTheirMessages)
{
    CSessionController& c = Make();
    c.LoadAccountLists();
    EXPECT_TRUE(c.IgnoreNick("Carl"));
    EXPECT_FALSE(c.IgnoreNick("carl")) << "letter case does not count";
    EXPECT_EQ(view.shownIgnored, "Carl");
    EXPECT_EQ(std::string(LoadAccountList(profile, ProfileAppIgnoreLists, "home").Text()), "Carl");

    struct Case {
        uint16_t type;
        const char* payload;
        bool dropped;
    } cases[] = {
        {MsgPrivMessage, "carl hello", true},
        {MsgPrivMessage, "bob hello", false},
        {MsgPublicMessage, "#chat CARL hello all", true},
        {MsgPublicEmote, "#chat carl waves", true},
        {MsgPublicMessage, "#chat bob hello all", false},
        {MsgUserJoined, "#chat carl 0 0", false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.payload);
        EXPECT_EQ(c.HandleMessage(CNapsterMessage(k.type, k.payload)), k.dropped);
    }

    // Uploads are refused to them only when the user asks so.
    social.refuseIgnoredUploads = true;
    c.SocialSettingsChanged();

    // Another account chosen has its own list; a rename takes it along.
    view.chosenAccount = "work";
    EXPECT_TRUE(c.IgnoreNick("dave"));
    EXPECT_EQ(view.shownIgnored, "dave");
    c.AccountRenamed("work", "job");
    view.chosenAccount = "job";  // the Login page lists it under its new name
    EXPECT_EQ(std::string(LoadAccountList(profile, ProfileAppIgnoreLists, "job").Text()), "dave");
    EXPECT_EQ(std::string(LoadAccountList(profile, ProfileAppIgnoreLists, "work").Text()), "");
    EXPECT_TRUE(c.UnignoreNick("DAVE"));
    EXPECT_FALSE(c.UnignoreNick("dave"));
    EXPECT_EQ(view.shownIgnored, "");
}

TEST_F(SessionControllerTest, TheServersIgnoreListAndOursAreMergedAfterTheShares)
{
    profile.WriteString(ProfileAppIgnoreLists, "home", "carl");
    server.SetIgnoreList("ann", {"eve"});
    CSessionController& c = Make();
    ASSERT_TRUE(LogIn(false));
    EXPECT_TRUE(c.IsIgnored("carl")) << "the list of the account logged in is loaded at login";
    EXPECT_FALSE(c.IsIgnored("eve"));
    c.LoginResult(LoginSharesSent, false, "home");
    ASSERT_TRUE(testsupport::WaitUntil([&] {
        inbox.Pump(c);
        return c.IsIgnored("eve");
    }));
    EXPECT_TRUE(c.IsIgnored("carl"));
    ASSERT_TRUE(server.WaitFor(
        [&] {
            std::vector<std::string> list = server.IgnoreList("ann");
            return std::find(list.begin(), list.end(), "carl") != list.end();
        },
        5000))
        << "ours that the server lacked went to it";
    EXPECT_EQ(std::string(LoadAccountList(profile, ProfileAppIgnoreLists, "home").Text()), "carl eve");
}

TEST_F(SessionControllerTest, APingThatCannotGoOutSaysWhyWhereTheUserLooks)
{
    CSessionController& c = Make();
    view.openChat = "bob";
    EXPECT_FALSE(c.PingNick("bob"));
    ASSERT_EQ(view.chatNotes.size(), 1u) << "in the open chat window";
    EXPECT_FALSE(view.chatNotes[0].empty());
    EXPECT_FALSE(view.Running(CSessionTimer::Pings));
    int lines = static_cast<int>(Log().size());
    EXPECT_FALSE(c.PingNick("carl"));
    EXPECT_EQ(static_cast<int>(Log().size()), lines + 1) << "no window: in the log";
    // An answer is the session's, shown the same way.
    EXPECT_TRUE(c.HandleMessage(CNapsterMessage(MsgPong, "bob 42")));
    EXPECT_EQ(view.chatNotes.back(), "Ping reply from bob: 42 ms");
}

// The answer goes back where the ping was asked: the channel window, the
// private window, the status bar (a page); a window closed meanwhile leaves
// it to the nick's own window or the log, and an open User Info takes its nick's.
TEST_F(SessionControllerTest, APingsAnswerGoesToTheWindowItWasAskedIn)
{
    CSessionController& c = Make();
    ASSERT_TRUE(LogIn(false));
    view.openChannel = "#a";
    view.openChat = "bob";

    ASSERT_TRUE(c.PingNick("bob", CReplyPlace::InChannel("#a")));
    EXPECT_TRUE(c.HandleMessage(CNapsterMessage(MsgPong, "bob 42")));
    ASSERT_EQ(view.channelNotes.size(), 1u);
    EXPECT_EQ(view.channelNotes[0], "Ping reply from bob: 42 ms");
    EXPECT_TRUE(view.chatNotes.empty()) << "not also in the nick's window";

    ASSERT_TRUE(c.PingNick("carl", CReplyPlace::InStatusBar()));
    EXPECT_TRUE(c.HandleMessage(CNapsterMessage(MsgPong, "carl 7")));
    ASSERT_EQ(view.statusNotes.size(), 1u);
    EXPECT_EQ(view.statusNotes[0], "Ping reply from carl: 7 ms");
    EXPECT_TRUE(Logged("Ping reply from carl: 7 ms")) << "the log keeps what the bar shows for a while";

    ASSERT_TRUE(c.PingNick("bob", CReplyPlace::InChannel("#gone")));
    EXPECT_TRUE(c.HandleMessage(CNapsterMessage(MsgPong, "bob 5")));
    ASSERT_EQ(view.chatNotes.size(), 1u) << "the channel window closed: the nick's own window";
    EXPECT_EQ(view.chatNotes[0], "Ping reply from bob: 5 ms");

    ASSERT_TRUE(c.PingNick("dan", CReplyPlace::InChat("erin")));
    EXPECT_TRUE(c.HandleMessage(CNapsterMessage(MsgPong, "dan 9")));
    EXPECT_TRUE(Logged("Ping reply from dan: 9 ms")) << "no window open at all: the log";

    std::vector<std::string> watched;
    c.SetPingWatcher([&](const Estring& nick, const Estring& text) {
        if (CompareNoCase(nick, "eve") != 0)
            return false;
        watched.push_back(text.Text());
        return true;
    });
    ASSERT_TRUE(c.PingNick("eve"));
    EXPECT_TRUE(c.HandleMessage(CNapsterMessage(MsgPong, "EVE 3")));
    ASSERT_EQ(watched.size(), 1u);
    EXPECT_FALSE(Logged("Ping reply from EVE")) << "the dialog took it";
    c.SetPingWatcher(nullptr);
}

TEST_F(SessionControllerTest, ALoginRefusalIsToldApartFromAFailureWorthTryingAgain)
{
    struct Case {
        SessionFailure failure;
        const char* error;
        bool refused;
    } cases[] = {
        {SessionFailure::Refused, "Error logging in: Invalid password", true},
        {SessionFailure::Refused, "Error logging in: nick already in use", true},
        {SessionFailure::TooFast, "Error logging in: Connecting too fast, try again later", false},
        {SessionFailure::Unreachable, "Unable to connect to server: Connection refused", false},
        {SessionFailure::TimedOut, "Error waiting for login response: Connection timed out", false},
        {SessionFailure::NotConnected, "", false},
    };
    CSessionController& c = Make();
    for (const auto& k : cases) {
        SCOPED_TRACE(k.error);
        EXPECT_EQ(c.LoginRefused(CSessionResult(k.failure, k.error)), k.refused);
    }
}

TEST_F(SessionControllerTest, TheShareAllMediaSwitchReachesTheShareWalk)
{
    social.shareMedia = true;
    CSessionController& c = Make();
    c.ApplyProcessSettings();
    EXPECT_TRUE(c.Server().Settings().shareMedia.Get());
    social.shareMedia = false;
    c.SocialSettingsChanged();
    EXPECT_FALSE(c.Server().Settings().shareMedia.Get());
    social.shareMedia = true;
    c.SocialSettingsChanged();
    EXPECT_TRUE(c.Server().Settings().shareMedia.Get());
}

}  // namespace
