// A session against the scripted test server on loopback: server traffic
// reaches the window, and a lost connection is reported while the reader
// thread is still handing its notice over.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "MainWindowFixture.h"
#include "app/chat/ChatWindowCollections.h"
#include "app/resources/ResourceIds.h"
#include "tests/testserver/NapsterTestServer.h"
#include "toolkit/PMMessageBox.h"
#include "toolkit/PMWin.h"

namespace {

// Ends the process when a test hangs (a dead lock between the window and
// the reader thread would otherwise last until the test runner's limit).
class Watchdog {
public:
    explicit Watchdog(int seconds)
        : thread([this, seconds] {
              if (!testsupport::WaitUntil([this] { return done.load(); }, seconds * 1000)) {
                  std::fprintf(stderr, "watchdog: the test hung\n");
                  std::_Exit(3);
              }
          })
    {
    }
    ~Watchdog()
    {
        done = true;
        thread.join();
    }

private:
    std::atomic<bool> done{false};
    std::thread thread;
};

class MainWindowSessionTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        ASSERT_TRUE(server.Start());
        server.AddUser("ann", "secret");
    }

    void TearDown() override
    {
        MainWindowTest::TearDown();
        server.Stop();
    }

    // Connects and logs in as the login thread will, from a worker thread.
    bool LogIn(CQuendrixMainDlg& w)
    {
        std::atomic<int> result{-1};
        std::thread login([&] {
            Estring address = Estring("127.0.0.1:") + Estring::FromInt(server.Port());
            bool ok = w.Server().Connect(address) && w.Server().Login("ann", "secret");
            result = ok ? 1 : 0;
        });
        testsupport::WaitForEvents([&] { return result.load() >= 0; }, 10000);
        login.join();
        return result == 1;
    }

    napstertest::NapsterTestServer server;
};

}  // namespace

TEST_F(MainWindowSessionTest, ConnectionLostIsReportedOnceAndLeavesTheWindowDisconnected)
{
    Watchdog watchdog(30);
    CQuendrixMainDlg& w = Open();
    ASSERT_TRUE(LogIn(w)) << w.Server().ErrorText().Text();
    w.SetStatus(Ready);
    PMTakeMessageBoxRecords();

    ASSERT_TRUE(server.Drop("ann"));
    ASSERT_TRUE(testsupport::WaitForEvents([&] { return w.Status() == Disconnected; }, 10000));
    EXPECT_FALSE(w.Server().IsConnected());
    EXPECT_EQ(w.StatusCell(CellStatus), "Disconnected");
    EXPECT_TRUE(WinIsWindowEnabled(WinWindowFromID(w.LoginPage().hwnd, IdLoginButton)));

    testsupport::ProcessEventsFor(100);
    auto boxes = PMTakeMessageBoxRecords();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Connection lost");
    EXPECT_FALSE(boxes[0].text.empty());

    // The session can connect again afterwards.
    EXPECT_TRUE(LogIn(w)) << w.Server().ErrorText().Text();
}

TEST_F(MainWindowSessionTest, ConnectionLostWithTheBoxOpenUntilTheUserAnswers)
{
    Watchdog watchdog(30);
    // A real box this time: the main thread waits in the box's own loop
    // while the reader thread that reported the loss goes on and ends.
    PMSetMessageBoxAutoAnswer(false);
    CQuendrixMainDlg& w = Open();
    ASSERT_TRUE(LogIn(w));
    bool sawBox = false;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        if (QWidget* box = QApplication::activeModalWidget()) {
            sawBox = true;
            EXPECT_EQ(w.Status(), Ready);  // still waiting for the user
            box->close();
        }
    });
    w.SetStatus(Ready);
    answer.start(300);
    ASSERT_TRUE(server.Drop("ann"));
    EXPECT_TRUE(testsupport::WaitForEvents([&] { return w.Status() == Disconnected; }, 10000));
    answer.stop();
    PMSetMessageBoxAutoAnswer(true);
    EXPECT_TRUE(sawBox);
    EXPECT_FALSE(w.Server().IsConnected());
}

TEST_F(MainWindowSessionTest, ServerTrafficReachesTheWindowsThroughTheSession)
{
    Watchdog watchdog(30);
    server.SetMotd({"First line of the day  ", "Second line"});
    CQuendrixMainDlg& w = Open();
    ASSERT_TRUE(LogIn(w));
    ASSERT_TRUE(testsupport::WaitForEvents([&] { return w.LoginPage().LogText().FindText("Second line") >= 0; }));
    EXPECT_GE(w.LoginPage().LogText().FindText("First line of the day\n"), 0);

    ASSERT_TRUE(server.SendTo("ann", MsgPrivMessage, "bob are you there?"));
    ASSERT_TRUE(testsupport::WaitForEvents([&] { return w.ChatWindows().Find("bob") != nullptr; }));
    PMChatWindow* chat = w.ChatWindows().Find("bob");
    EXPECT_TRUE(testsupport::WaitForEvents(
        [&] { return PMQueryWindowText(chat->conversation.hwnd).FindText("bob> are you there?") >= 0; }));

    ASSERT_TRUE(server.SendTo("ann", MsgWall, "admin maintenance tonight"));
    EXPECT_TRUE(testsupport::WaitForEvents(
        [&] { return w.LoginPage().LogText().FindText("Broadcast message from admin: maintenance tonight") >= 0; }));
}

TEST_F(MainWindowSessionTest, SomeoneElseLoggingInWithTheNickGivesOneClearMessageAndNoReconnect)
{
    Watchdog watchdog(30);
    CQuendrixMainDlg& w = Open();
    ASSERT_TRUE(LogIn(w)) << w.Server().ErrorText().Text();
    w.SetStatus(Ready);
    PMTakeMessageBoxRecords();

    // The same nick logs in elsewhere: the server kills this session.
    CNapsterSettings other;
    other.replySeconds = 5;
    CNapsterServer second(other);
    Estring address = Estring("127.0.0.1:") + Estring::FromInt(server.Port());
    ASSERT_TRUE(second.Connect(address));
    ASSERT_TRUE(second.Login("ann", "secret")) << second.ErrorText().Text();

    ASSERT_TRUE(
        testsupport::WaitForEvents([&] { return w.Status() == Disconnected && !w.Server().IsConnected(); }, 10000));
    auto boxes = PMTakeMessageBoxRecords();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text.rfind("Someone else has logged in with your nick", 0), 0u) << boxes[0].text;
    EXPECT_NE(boxes[0].text.find("You were killed by server 127.0.0.1"), std::string::npos) << boxes[0].text;
    Estring log = w.LoginPage().LogText();
    EXPECT_GE(log.FindText("Someone else is logging in with your nick"), 0) << log.Text();
    EXPECT_EQ(w.ChatWindows().Count(), 0);
    EXPECT_TRUE(server.IsOnline("ann")) << "the other login keeps the nick";
    second.Disconnect();
}

TEST_F(MainWindowSessionTest, BrowseNoticesJoinNoticesAndStatisticsInterruptNobody)
{
    Watchdog watchdog(30);
    napstertest::VirtualUser bob;
    bob.nick = "bob";
    bob.files = {napstertest::SharedFile{"C:\\mp3\\a.mp3", std::string(32, '1'), 400000, 128, 44100, 20}};
    server.AddVirtualUser(bob);
    CQuendrixMainDlg& w = Open();
    ASSERT_TRUE(LogIn(w)) << w.Server().ErrorText().Text();
    w.SetStatus(Ready);
    PMTakeMessageBoxRecords();

    // Requests run on workers: the window thread must be free for the notices.
    std::atomic<int> browsed{-1};
    std::thread browse([&] { browsed = w.Server().ListUser("bob") ? 1 : 0; });
    testsupport::WaitForEvents([&] { return browsed.load() >= 0; }, 10000);
    browse.join();
    ASSERT_EQ(browsed.load(), 1) << w.Server().ErrorText().Text();
    ASSERT_TRUE(testsupport::WaitForEvents([&] { return w.LoginPage().LogText().FindText("End of notice.") >= 0; }));
    EXPECT_GE(w.LoginPage().LogText().FindText("] Your client issued a server based browse command.\n"), 0);
    EXPECT_EQ(w.ChatWindows().Count(), 0) << "no chat with oneself";

    // A 205 under the server's name is a notice too; a real user's is a chat.
    ASSERT_TRUE(server.SendTo("ann", MsgPrivMessage, "127.0.0.1 maintenance at noon"));
    ASSERT_TRUE(server.SendTo("ann", MsgPrivMessage, "carl hi"));
    ASSERT_TRUE(testsupport::WaitForEvents([&] { return w.ChatWindows().Find("carl") != nullptr; }));
    EXPECT_GE(w.LoginPage().LogText().FindText("] maintenance at noon\n"), 0);
    EXPECT_EQ(w.ChatWindows().Count(), 1);

    // Making a channel brings the operator notice: in the log and the window.
    w.ChatPage().OpenChannel("newroom");
    PMChannelWindow* room = w.ChannelWindows().Find("#newroom");
    ASSERT_NE(room, nullptr);
    ASSERT_TRUE(testsupport::WaitForEvents([&] {
        return PMQueryWindowText(room->conversation.hwnd).FindText("set you as operator on channel #newroom") >= 0;
    }));
    EXPECT_GE(w.LoginPage().LogText().FindText("Server 127.0.0.1 set you as operator on channel #newroom"), 0);

    ASSERT_TRUE(server.SendTo("ann", MsgStats, "7 100 2"));
    EXPECT_TRUE(testsupport::WaitForEvents([&] { return w.StatusCell(CellStats) == "Users: 7, files: 100, 2 GB"; }));
    EXPECT_TRUE(PMTakeMessageBoxRecords().empty());
}
