// Tests: calls carried to the window thread.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <thread>

#include "ToolkitTestSupport.h"
#include "foundation/ThreadGroup.h"
#include "tests/support/ThreadState.h"
#include "toolkit/PMFrameWindow.h"
#include "toolkit/PMInit.h"
#include "toolkit/PMMessageBox.h"
#include "toolkit/PMWin.h"
#include "toolkit/internal/GuiThread.h"

using namespace tktest;

namespace {

// Checks that window calls made on a worker thread are carried out by the GUI thread: sends,
// posts, control changes and message boxes. MainFrame records what reaches its WindowProc, and the
// tests compare that with what the worker got back. A send blocks the worker until the GUI thread
// handles it, so events must be processed before the worker is joined, unless a shutdown has
// released it. OnWorker wraps that order; tests that need another one start their own thread.
// Tests that enter the shutdown state end with pmq::ResetShutdown, so that it does not carry over
// into later tests.
struct FakeServerMessage {
    int type;
    std::string payload;
};

class MainFrame : public PMFrameWindow {
public:
    MainFrame() : PMFrameWindow(1) {}
    // Answers the two test messages with fixed nonzero values and leaves the rest to the base
    // class. The 7 lets a test tell a handled send from a released or cancelled one, which gets 0.
    MRESULT WindowProc(HWND h, ULONG msg, MPARAM mp1, MPARAM mp2) override
    {
        if (msg == WM_NAPSTERMESSAGE) {
            handlerThread = std::this_thread::get_id();
            // The sender keeps the message: copy it before anything else.
            FakeServerMessage copy = *static_cast<FakeServerMessage*>(PVOIDFROMMP(mp1));
            received.push_back(copy);
            if (release) {
                // From here the sender may return and its message, a local of the worker, may be
                // gone. Only the copy may be used below, and the 7 returned later no longer
                // reaches the sender.
                PMReleaseSender();
                // Still busy after letting the sender go: the case itself.
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
            }
            return 7;
        }
        if (msg == WM_USER + 5) {
            posted.push_back(LONGFROMMP(mp1));
            return 1;
        }
        return PMFrameWindow::WindowProc(h, msg, mp1, mp2);
    }
    std::thread::id handlerThread;
    std::vector<FakeServerMessage> received;
    std::vector<ULONG> posted;
    // Must be set before the worker starts, as the handler reads it without a lock.
    bool release = false;
};

// Runs fn on a worker while the GUI thread keeps processing events.
template <typename F>
void OnWorker(F fn, int timeoutMs = 3000)
{
    // Atomic because the worker sets it while the GUI thread polls it.
    std::atomic<bool> done{false};
    std::thread worker([&] {
        fn();
        done = true;
    });
    // Must come before the join: fn may be blocked in a call that only this thread can answer. A
    // timeout ends just this wait; the join still blocks until fn returns.
    testsupport::WaitForEvents([&] { return done.load(); }, timeoutMs);
    worker.join();
}

}  // namespace

TEST(CrossThread, SendFromAWorkerRunsOnTheGuiThreadAndWaitsForTheResult)
{
    MainFrame frame;
    MRESULT result = 0;
    OnWorker([&] {
        FakeServerMessage m{205, "ann hello"};
        // A pointer to a local is enough here, because the send does not return before the handler
        // has copied the message.
        result = WinSendMsg(frame.hwnd, WM_NAPSTERMESSAGE, MPFROMP(&m), 0);
    });
    EXPECT_EQ(result, 7);
    ASSERT_EQ(frame.received.size(), 1u);
    EXPECT_EQ(frame.received[0].payload, "ann hello");
    EXPECT_EQ(frame.handlerThread, std::this_thread::get_id());
}

// The window thread waits for a thread that sends to it meanwhile, as a
// logout waits for the login thread that asks the window for its settings:
// the sends are served, and the wait ends.
TEST(CrossThread, AJoinOnTheWindowThreadServesTheSendsOfTheThreadItWaitsFor)
{
    MainFrame frame;
    CThreadGroup group;
    std::atomic<bool> started{false};
    MRESULT results[3] = {};
    ASSERT_GE(group.Start([&] {
        started = true;
        for (MRESULT& result : results) {
            FakeServerMessage m{205, "ann hello"};
            result = WinSendMsg(frame.hwnd, WM_NAPSTERMESSAGE, MPFROMP(&m), 0);
        }
    }),
        0);
    while (!started)
        std::this_thread::yield();
    EXPECT_TRUE(PMJoinServing(group));
    EXPECT_EQ(group.Running(), 0);
    ASSERT_EQ(frame.received.size(), 3u);
    for (MRESULT result : results)
        EXPECT_EQ(result, 7);
    EXPECT_EQ(frame.handlerThread, std::this_thread::get_id());
    testsupport::ProcessEventsFor(50);  // the posted calls find them done
    EXPECT_EQ(frame.received.size(), 3u);
}

TEST(CrossThread, PostedMessagesArriveInOrderLater)
{
    MainFrame frame;
    OnWorker([&] {
        for (ULONG i = 1; i <= 3; ++i)
            EXPECT_TRUE(WinPostMsg(frame.hwnd, WM_USER + 5, MPFROMLONG(i), 0));
    });
    // OnWorker returns once the posts are made, not once they are handled, so a second wait is
    // needed until all three have arrived.
    testsupport::WaitForEvents([&] { return frame.posted.size() == 3; });
    EXPECT_EQ(frame.posted, (std::vector<ULONG>{1, 2, 3}));
    EXPECT_FALSE(WinPostMsg(0x7FFFFFF, WM_USER, 0, 0)) << "no such window";
}

TEST(CrossThread, WorkersChangeControlsDirectly)
{
    AddDemoTemplates();
    DemoDialog dlg;
    dlg.Load();
    Estring readBack;
    OnWorker([&] {
        dlg.entry.SetText("from the worker");
        dlg.list.InsertItem("one");
        dlg.list.InsertItem("two");
        dlg.ok.Enable(false);
        // Read on the worker right after the change, so it also shows that SetText had taken
        // effect when it returned.
        readBack = dlg.entry.GetText();
    });
    EXPECT_STREQ(readBack.Text(), "from the worker");
    EXPECT_EQ(WidgetOf<QLineEdit>(dlg.entry.hwnd)->text().toStdString(), "from the worker");
    EXPECT_EQ(dlg.list.ItemCount(), 2);
    EXPECT_FALSE(dlg.ok.IsEnabled());
    // The change notification was delivered on the GUI thread.
    auto changes = dlg.Received(WM_CONTROL);
    ASSERT_FALSE(changes.empty());
    EXPECT_EQ(changes.back().thread, std::this_thread::get_id());
}

TEST(CrossThread, ReleasedSenderGoesOnWhileTheHandlerContinues)
{
    MainFrame frame;
    frame.release = true;
    std::atomic<bool> returned{false};
    // Starts at -1 so that the 0 expected below can only come from WinSendMsg.
    MRESULT result = -1;
    std::thread worker([&] {
        FakeServerMessage m{65535, "Connection reset"};
        result = WinSendMsg(frame.hwnd, WM_NAPSTERMESSAGE, MPFROMP(&m), 0);
        returned = true;
    });
    // The handler sleeps after releasing; the sender must be back before it ends.
    testsupport::WaitForEvents([&] { return !frame.received.empty(); });
    worker.join();
    EXPECT_TRUE(returned);
    EXPECT_EQ(result, 0) << "a released sender gets 0";
}

TEST(CrossThread, ShutdownReleasesBlockedSendersAndLaterCallsReturnAtOnce)
{
    MainFrame frame;
    std::atomic<bool> returned{false};
    // 0 means that the worker has not stored its id yet; the wait below tests for that before it
    // asks whether the thread sleeps.
    std::atomic<pid_t> sender{0};
    MRESULT result = -1;
    // The GUI thread is busy (does not process events) while the worker sends.
    std::thread worker([&] {
        sender = testsupport::SystemThreadId();
        FakeServerMessage m{404, "late"};
        result = WinSendMsg(frame.hwnd, WM_NAPSTERMESSAGE, MPFROMP(&m), 0);
        returned = true;
    });
    // Once the send waits for the GUI thread.
    EXPECT_TRUE(
        testsupport::WaitUntil([&] { return returned || (sender != 0 && testsupport::ThreadIsAsleep(sender)); }));
    EXPECT_FALSE(returned);
    // The join below processes no events, so only the shutdown can let the blocked worker go.
    PMBeginShutdown();
    auto start = std::chrono::steady_clock::now();
    worker.join();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    EXPECT_EQ(result, 0);

    ULONG answer = 0;
    // Starts as true, so that only a refused call can make it false.
    bool textSet = true;
    std::thread late([&] {
        answer = WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, "x", "y", 0, MB_OK);
        textSet = WinSetWindowText(frame.hwnd, "ignored");
    });
    late.join();  // no event processing: it must not wait for the GUI
    EXPECT_EQ(answer, MBID_ERROR);
    EXPECT_FALSE(textSet);

    // Gives a send left in the queue the chance to run. It would find a message whose worker has
    // already ended.
    testsupport::ProcessEventsFor(20);
    EXPECT_TRUE(frame.received.empty()) << "a cancelled send never runs";
    // The GUI thread itself still works during shutdown.
    EXPECT_TRUE(WinSetWindowText(frame.hwnd, "still here"));
    pmq::ResetShutdown();
}

TEST(CrossThread, ClosingWhileAWorkerWaitsInAMessageBoxEndsTheLoopAndReleasesIt)
{
    MainFrame frame;
    std::atomic<bool> returned{false};
    ULONG answer = 0;
    std::thread worker([&] {
        answer = WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, "Connection lost", "Error", 0, MB_OK | MB_ERROR);
        returned = true;
    });
    auto openBox = []() -> QMessageBox* {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible())
                return box;
        return nullptr;
    };
    bool timedOut = false;
    // Both timers are set up before RunMessageLoop, which blocks, and fire inside it.
    QTimer::singleShot(0, [&] {
        // The user closes the main window while the box waits for an answer.
        testsupport::WaitForEvents([&] { return openBox() != nullptr; }, 3000);
        WinPostMsg(frame.hwnd, WM_CLOSE, 0, 0);
    });
    // Fallback: if the loop hangs, this answers the box so that the test fails instead of
    // blocking. The 4000 ms lie beyond the 3000 ms the first timer may spend waiting for the box.
    QTimer::singleShot(4000, [&] {
        timedOut = true;
        if (QMessageBox* box = openBox())
            box->done(0);
    });
    // No PMBeginShutdown is needed here: the end of the message loop starts the shutdown, and that
    // releases the worker.
    frame.RunMessageLoop();
    auto start = std::chrono::steady_clock::now();
    worker.join();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    EXPECT_FALSE(timedOut) << "the box held the main loop";
    EXPECT_TRUE(returned);
    EXPECT_EQ(answer, MBID_ERROR);
    pmq::ResetShutdown();
    testsupport::ProcessEventsFor(20);
    EXPECT_EQ(openBox(), nullptr) << "the box went with the loop";
}
