// Several sessions at once: their timers, their word in the status bar, and
// two controllers side by side against two scripted servers.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "FakeSessionView.h"
#include "app/session/SessionController.h"
#include "app/session/SessionSet.h"
#include "app/settings/MemoryProfileStore.h"
#include "app/settings/SocialSettings.h"
#include "foundation/PostedQueue.h"
#include "protocol/NapsterMessage.h"
#include "protocol/NapsterMessageReceiver.h"
#include "tests/protocol/ProtocolTestSupport.h"
#include "tests/support/Polling.h"

namespace {

using sessiontest::FakeSessionView;

TEST(SessionSetTimers, EachSessionHasTimerIdsOfItsOwnAndTheFirstKeepsTheOldOnes)
{
    struct Case {
        int index;
        CSessionTimer timer;
        int id;
    };
    const Case cases[] = {
        {0, CSessionTimer::Reconnect, 1},
        {0, CSessionTimer::Pings, 2},
        {0, CSessionTimer::MoveServer, 3},
        {1, CSessionTimer::Reconnect, 100},
        {1, CSessionTimer::MoveServer, 102},
        {2, CSessionTimer::Reconnect, 103},
        {2, CSessionTimer::Pings, 104},
        {5, CSessionTimer::MoveServer, 114},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CSessionSet::TimerId(c.index, c.timer), c.id) << c.index;
        int index = -1;
        CSessionTimer timer = CSessionTimer::Reconnect;
        ASSERT_TRUE(CSessionSet::TimerOf(c.id, index, timer)) << c.id;
        EXPECT_EQ(index, c.index) << c.id;
        EXPECT_EQ(timer, c.timer) << c.id;
    }
    // The window's own timers (settings saved every few seconds) are none of theirs.
    for (int id : {0, 4, 5, 99}) {
        int index = -1;
        CSessionTimer timer = CSessionTimer::Reconnect;
        EXPECT_FALSE(CSessionSet::TimerOf(id, index, timer)) << id;
    }
}

TEST(SessionSetText, CountsAreGroupedByThousands)
{
    struct Case {
        long long value;
        const char* text;
    };
    const Case cases[] = {{0, "0"}, {999, "999"}, {1000, "1,000"}, {1240, "1,240"}, {123456, "123,456"},
        {1234567, "1,234,567"}, {-1000, "-1,000"}};
    for (const Case& c : cases)
        EXPECT_STREQ(GroupedNumber(c.value).Text(), c.text) << c.value;
}

// Hands the session's messages on on the test thread, as the window does.
class Inbox : public CNapsterMessageReceiver {
public:
    void NapsterMessage(const CNapsterMessage& message) override
    {
        queue.Append(CNapsterMessage(message.Type(), message.Payload()));
    }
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

// One server with its session: the scripted server, the view, the controller.
struct Side {
    napstertest::NapsterTestServer server;
    FakeSessionView view;
    Inbox inbox;
    std::unique_ptr<CSessionController> controller;
};

class TwoServersTest : public prototest::Sandbox {
protected:
    void SetUp() override
    {
        Sandbox::SetUp();
        for (int i = 0; i < 2; ++i) {
            Side& side = sides[i];
            ASSERT_TRUE(side.server.Start());
            side.server.AddUser(i == 0 ? "ann" : "bob", "secret");
            // Users the servers count in their statistics: 600 and 640.
            for (int n = 0; n < (i == 0 ? 599 : 639); ++n) {
                napstertest::VirtualUser user;
                user.nick = "v" + std::to_string(n);
                side.server.AddVirtualUser(user);
            }
            side.controller = std::make_unique<CSessionController>(side.view, profile, social,
                prototest::FastSettings(side.server.MetaPort()));
            side.controller->Server().SetReceiver(&side.inbox);
        }
        set = std::make_unique<CSessionSet>(*sides[0].controller);
        ASSERT_EQ(set->Add(*sides[1].controller), 1);
    }
    void TearDown() override
    {
        set.reset();
        for (Side& side : sides) {
            side.controller.reset();
            side.server.Stop();
        }
        Sandbox::TearDown();
    }
    bool LogIn(int i, const char* nick)
    {
        Side& side = sides[i];
        Estring text = prototest::ServerText(side.server.Port()).c_str();
        bool ok = side.controller->Server().Connect(text) && side.controller->Server().Login(nick, "secret");
        side.controller->LoginResult(ok ? LoginAccepted : LoginFailed, false, nick);
        return ok;
    }

    CMemoryProfileStore profile;
    CSocialSettings social;
    Side sides[2];
    std::unique_ptr<CSessionSet> set;
};

TEST_F(TwoServersTest, OneServerDropsAndOnlyItsSessionCountsDownWhileTheOtherStays)
{
    ASSERT_TRUE(LogIn(0, "ann"));
    ASSERT_TRUE(LogIn(1, "bob"));
    ASSERT_TRUE(testsupport::WaitUntil([&] { return set->Users() == 1240; }, 5000)) << set->Users();
    EXPECT_EQ(set->LoggedIn(), 2);
    EXPECT_STREQ(set->ServersText().Text(), "2 servers, 1,240 users");
    EXPECT_EQ(set->IndexOf(sides[1].controller->Server()), 1);
    EXPECT_EQ(set->IndexOfAddress(prototest::ServerText(sides[1].server.Port()).c_str()), 1);
    EXPECT_EQ(set->IndexOfAddress("127.0.0.1:1"), -1);

    social.autoReconnect = true;
    ASSERT_TRUE(sides[0].server.Drop("ann"));
    ASSERT_TRUE(testsupport::WaitUntil([&] { return sides[0].inbox.Pump(*sides[0].controller) > 0; }, 5000));
    sides[1].inbox.Pump(*sides[1].controller);
    EXPECT_EQ(sides[0].view.status, Reconnecting);
    EXPECT_TRUE(sides[0].view.Running(CSessionTimer::Reconnect));
    EXPECT_TRUE(sides[1].view.boxes.empty());
    EXPECT_FALSE(sides[1].view.Running(CSessionTimer::Reconnect));
    EXPECT_TRUE(sides[1].controller->Server().IsLoggedIn());
    EXPECT_EQ(set->LoggedIn(), 1);
    // With one server left the status bar says what it always did.
    EXPECT_STREQ(set->ServersText().Text(), "");

    // The window's timer reaches the session that started it, and no other.
    int left = sides[0].controller->Reconnect().SecondsLeft();
    ASSERT_TRUE(set->TimerFired(CSessionSet::TimerId(0, CSessionTimer::Reconnect)));
    EXPECT_EQ(sides[0].controller->Reconnect().SecondsLeft(), left - 1);
    ASSERT_TRUE(set->TimerFired(CSessionSet::TimerId(1, CSessionTimer::Reconnect)));
    EXPECT_FALSE(sides[1].controller->Reconnect().Counting());
    EXPECT_EQ(sides[0].controller->Reconnect().SecondsLeft(), left - 1);
    EXPECT_FALSE(set->TimerFired(CSessionSet::TimerId(2, CSessionTimer::Reconnect)));

    // The second server's session talks on as before.
    EXPECT_TRUE(sides[1].controller->Server().IsLoggedIn());
    EXPECT_TRUE(sides[1].controller->PingNick("bob"));
    EXPECT_TRUE(sides[1].server.WaitForMessage("bob", MsgPing, 5000));

    // Taken out, the second is no longer one of them; the first stays.
    EXPECT_TRUE(set->Remove(*sides[1].controller));
    EXPECT_FALSE(set->Remove(*sides[0].controller));
    EXPECT_EQ(set->Count(), 1);
    EXPECT_EQ(set->IndexOf(sides[1].controller->Server()), -1);
}

}  // namespace
