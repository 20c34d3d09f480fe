// A session against the scripted test server on loopback: server traffic
// reaches the window, and a lost connection is reported while the reader
// thread is still handing its notice over.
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

using apptest::WaitFor;

namespace {

// Ends the process when a test hangs (a dead lock between the window and
// the reader thread would otherwise last until the test runner's limit).
class Watchdog {
public:
    explicit Watchdog(int seconds)
        : thread([this, seconds] {
              for (int i = 0; i < seconds * 10 && !done; ++i)
                  std::this_thread::sleep_for(std::chrono::milliseconds(100));
              if (!done) {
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
        WaitFor([&] { return result.load() >= 0; }, 10000);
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
    ASSERT_TRUE(WaitFor([&] { return w.Status() == Disconnected; }, 10000));
    EXPECT_FALSE(w.Server().IsConnected());
    EXPECT_EQ(w.StatusCell(CellStatus), "Disconnected");
    EXPECT_TRUE(WinIsWindowEnabled(WinWindowFromID(w.LoginPage().hwnd, IdLoginButton)));

    apptest::ProcessEvents(100);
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
    EXPECT_TRUE(WaitFor([&] { return w.Status() == Disconnected; }, 10000));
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
    ASSERT_TRUE(WaitFor([&] { return w.LoginPage().LogText().FindText("Second line") >= 0; }));
    EXPECT_GE(w.LoginPage().LogText().FindText("First line of the day\n"), 0);

    ASSERT_TRUE(server.SendTo("ann", MsgPrivMessage, "bob are you there?"));
    ASSERT_TRUE(WaitFor([&] { return w.ChatWindows().Find("bob") != nullptr; }));
    PMChatWindow* chat = w.ChatWindows().Find("bob");
    EXPECT_TRUE(WaitFor([&] { return PMQueryWindowText(chat->conversation.hwnd).FindText("bob> are you there?") >= 0; }));

    ASSERT_TRUE(server.SendTo("ann", MsgWall, "admin maintenance tonight"));
    EXPECT_TRUE(WaitFor([&] {
        return w.LoginPage().LogText().FindText("Broadcast message from admin: maintenance tonight") >= 0;
    }));
}
