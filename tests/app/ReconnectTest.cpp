// Staying connected: after a lost connection the program logs in again by
// itself, joins its channels again, watches its friends and announces its
// files again; the user's Logout, a refused login or the switch in the
// Configuration page stop it.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "PagesTestSupport.h"
#include "app/accounts/AccountsDlgRules.h"
#include "app/chat/ChatWindowCollections.h"
#include "app/settings/ProcessSettings.h"
#include "toolkit/PMMessageBox.h"
#include "toolkit/PMWin.h"

using namespace pagestest;

namespace {

class ReconnectTest : public PagesTest {
protected:
    CQuendrixMainDlg& OpenLoggedIn()
    {
        CQuendrixMainDlg& m = OpenPages();
        // A countdown second of 20 ms: the 5 s pause takes a tenth of a second.
        m.Session().SetReconnectTickMs(20);
        server.AddUser("ann", "secret");
        EXPECT_TRUE(LoginAs("ann", "secret"));
        PMTakeMessageBoxRecords();
        return m;
    }

    int Logins() const
    {
        // Counts the login messages (type 2) the server received from ann, accepted or not, so
        // refused attempts are included.
        int n = 0;
        for (const auto& r : server.AllReceived())
            n += r.msg.type == 2 && r.nick == "ann";
        return n;
    }

    bool WaitLoggedInAgain(int logins)
    {
        // The count alone is not enough, as it rises before the answer: the status must be Ready
        // and the login worker finished too.
        return testsupport::WaitForEvents(
            [&] { return Logins() >= logins && main->Status() == Ready && !main->LoginPage().LoginRunning(); }, 10000);
    }

    std::vector<std::string> Boxes()
    {
        // Also empties the records, so a second call gives only the boxes shown since the first.
        std::vector<std::string> captions;
        for (const auto& b : PMTakeMessageBoxRecords())
            captions.push_back(b.caption);
        return captions;
    }
};

bool Contains(const std::vector<std::string>& list, const std::string& item)
{
    return std::find(list.begin(), list.end(), item) != list.end();
}

}  // namespace

TEST_F(ReconnectTest, ALostConnectionLogsInAgainAndTheChannelsAndFriendsComeBack)
{
    OpenLoggedIn();
    main->ChatPage().AddFriend("carl");
    main->ChatPage().OpenChannel("#music");
    PMChannelWindow* channel = main->ChannelWindows().Find("#music");
    ASSERT_NE(channel, nullptr);
    // The server must have handled the join before the connection is dropped, or there would be no
    // membership to restore.
    ASSERT_TRUE(testsupport::WaitForEvents([&] { return Contains(server.ChannelMembers("#music"), "ann"); }));

    ASSERT_TRUE(server.Drop("ann"));
    // Either state will do: at 20 ms a tick the first pause lasts 100 ms, so the second login may
    // be sent before the wait sees the countdown.
    ASSERT_TRUE(testsupport::WaitForEvents([&] { return main->Status() == Reconnecting || Logins() >= 2; }));
    // The window stays and says that it is away.
    ASSERT_EQ(main->ChannelWindows().Find("#music"), channel);
    EXPECT_NE(PMQueryWindowText(channel->conversation.hwnd).FindText("Disconnected from the server"), -1);

    ASSERT_TRUE(WaitLoggedInAgain(2));
    EXPECT_TRUE(Boxes().empty()) << "a reconnect asks nothing of the user";
    // The channel and the friends are sent after the login is accepted, so each is waited for.
    EXPECT_TRUE(testsupport::WaitForEvents([&] { return Contains(server.ChannelMembers("#music"), "ann"); }));
    EXPECT_TRUE(testsupport::WaitForEvents([&] { return Contains(server.Watches("ann"), "carl"); }));
    EXPECT_FALSE(channel->Away());
    EXPECT_NE(PMQueryWindowText(channel->conversation.hwnd).FindText("Connected again"), -1);
    EXPECT_NE(main->LoginPage().LogText().FindText("Connection lost"), -1);
}

TEST_F(ReconnectTest, TheStatusBarCountsDownAndLogoutCancels)
{
    OpenLoggedIn();
    main->Session().SetReconnectTickMs(1000);  // slow enough to read the countdown
    ASSERT_TRUE(server.Drop("ann"));
    ASSERT_TRUE(testsupport::WaitForEvents([&] { return main->Status() == Reconnecting; }));
    EXPECT_EQ(main->StatusCell(CellStatus), "Reconnecting in 5 s");
    ASSERT_TRUE(
        testsupport::WaitForEvents([&] { return main->StatusCell(CellStatus) == "Reconnecting in 4 s"; }, 3000));
    EXPECT_TRUE(WinIsWindowEnabled(WinWindowFromID(main->LoginPage().hwnd, IdLogoutButton)));
    EXPECT_TRUE(WinIsWindowEnabled(WinWindowFromID(main->LoginPage().hwnd, IdLoginButton)));

    apptest::Click(main->LoginPage(), IdLogoutButton);
    EXPECT_EQ(main->Status(), Disconnected);
    EXPECT_EQ(main->StatusCell(CellStatus), "Disconnected");
    testsupport::ProcessEventsFor(6000);
    EXPECT_EQ(Logins(), 1) << "no login after the user's own logout";
}

TEST_F(ReconnectTest, AFailedAttemptWaitsLongerAndARefusedOneStops)
{
    OpenLoggedIn();
    int port = server.Port();
    server.Stop();
    ASSERT_TRUE(testsupport::WaitForEvents([&] { return main->Session().Reconnect().Attempts() >= 1; }, 10000));
    EXPECT_TRUE(Boxes().empty()) << "an attempt that found no server shows no box";
    EXPECT_EQ(main->Session().Reconnect().SecondsLeft() <= 15, true);

    // The server comes back, but the password was changed meanwhile.
    ASSERT_TRUE(server.Start(port));
    server.AddUser("ann", "changed");
    ASSERT_TRUE(testsupport::WaitForEvents([&] { return !main->Session().Reconnect().Armed(); }, 20000));
    testsupport::ProcessEventsFor(100);
    EXPECT_TRUE(Contains(Boxes(), "Error Logging In"));
    EXPECT_EQ(main->Status(), Disconnected);
    int tried = Logins();
    testsupport::ProcessEventsFor(500);
    EXPECT_EQ(Logins(), tried) << "a refused login is not tried again";
}

TEST_F(ReconnectTest, ALoginRefusedAsTooFastIsTriedAgainAfterTheNextPause)
{
    OpenLoggedIn();
    // As real servers do: the nick logging in again from the same address
    // this soon after its last login is refused for now, not for good.
    server.Configure([](napstertest::WorldOptions& o) { o.loginIntervalMilliseconds = 4000; });
    ASSERT_TRUE(server.Drop("ann"));
    ASSERT_TRUE(
        testsupport::WaitForEvents([&] { return Logins() >= 3 && main->Status() == Ready && server.IsOnline("ann"); },
            20000))
        << main->LoginPage().LogText().Text();
    EXPECT_TRUE(Boxes().empty()) << "nothing for the user to decide";
    EXPECT_NE(main->LoginPage().LogText().FindText("Reconnect failed: Error logging in: Connecting too fast"), -1)
        << main->LoginPage().LogText().Text();
}

TEST_F(ReconnectTest, AnAccountRenamedDuringTheCountdownIsLoggedInAgainUnderItsNewName)
{
    OpenLoggedIn();
    main->Session().SetReconnectTickMs(200);
    ASSERT_TRUE(server.Drop("ann"));
    ASSERT_TRUE(testsupport::WaitForEvents([&] { return main->Status() == Reconnecting; }));

    CNapsterAccount* account = main->Accounts().Find("ann");
    ASSERT_NE(account, nullptr);
    CNapsterAccount edited(*account);
    edited.name = "ann at home";
    ASSERT_TRUE(ApplyAccountEdit(main->Accounts(), account, edited, main->Profile(), main->Cipher()));
    main->Session().AccountRenamed("ann", "ann at home");

    ASSERT_TRUE(WaitLoggedInAgain(2));
    EXPECT_EQ(main->Session().Reconnect().Account(), "ann at home");
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(ReconnectTest, TurnedOffInTheConfigurationPageTheLossIsReportedInABox)
{
    OpenLoggedIn();
    // The switch is on to begin with, so one click turns it off.
    apptest::Click(main->ConfigurationPage(), IdAutoReconnect);
    EXPECT_FALSE(main->SocialSettings().autoReconnect);
    ASSERT_TRUE(server.Drop("ann"));
    ASSERT_TRUE(testsupport::WaitForEvents([&] { return main->Status() == Disconnected; }));
    // 15 ticks of 20 ms, three times the first pause, so a reconnect would have begun by now.
    testsupport::ProcessEventsFor(300);
    EXPECT_TRUE(Contains(Boxes(), "Connection lost"));
    EXPECT_EQ(Logins(), 1);
}

// The channels joined again after a reconnect hear our file count as it is
// (the shares are announced before the joins), not the 0 of a new login.
TEST_F(ReconnectTest, TheChannelsJoinedAgainHearOurSharedCount)
{
    CQuendrixMainDlg& m = OpenPages();
    m.Session().SetReconnectTickMs(20);
    std::filesystem::create_directories(Path("share"));
    xfertest::WriteFile(Path("share/One.mp3"), Mp3Bytes(320000, 1));
    m.Settings().shareDirectory = Path("share").c_str();
    server.AddUser("ann", "secret");
    ASSERT_TRUE(LoginAs("ann", "secret"));
    m.ChatPage().OpenChannel("#music");
    ASSERT_TRUE(testsupport::WaitForEvents([&] { return Contains(server.ChannelMembers("#music"), "ann"); }));
    auto ownEntries = [&] {
        std::vector<std::string> entries;
        for (const auto& msg : server.SentTo("ann"))
            if (msg.type == 408 && msg.payload.rfind("#music ann ", 0) == 0)
                entries.push_back(msg.payload.substr(0, msg.payload.find(' ', 11)));
        return entries;
    };
    ASSERT_TRUE(testsupport::WaitForEvents([&] { return ownEntries().size() == 1; }));
    EXPECT_EQ(ownEntries()[0], "#music ann 1") << "the first login";

    ASSERT_TRUE(server.Drop("ann"));
    ASSERT_TRUE(WaitLoggedInAgain(2));
    ASSERT_TRUE(testsupport::WaitForEvents([&] { return ownEntries().size() == 2; }));
    EXPECT_EQ(ownEntries()[1], "#music ann 1") << "joined again after the reconnect";
    EXPECT_EQ(server.SharedCount("ann"), 1);
    PMTakeMessageBoxRecords();
}
