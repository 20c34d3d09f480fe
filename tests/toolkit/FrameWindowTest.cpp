// Tests: frame windows and the message loop.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <fstream>
#include <iterator>
#include <string>

#include "ToolkitTestSupport.h"
#include "toolkit/PMFrameWindow.h"
#include "toolkit/PMWin.h"
#include "toolkit/internal/GuiThread.h"

using namespace tktest;

namespace {

class TestFrame : public PMFrameWindow {
public:
    TestFrame() : PMFrameWindow(1) {}
    MRESULT WindowProc(HWND h, ULONG msg, MPARAM mp1, MPARAM mp2) override
    {
        seen.push_back(msg);
        if (msg == WM_CLOSE)
            return keepOpen ? TRUE : 0;
        if (msg == WM_USER + 1)
            return 42;
        return PMFrameWindow::WindowProc(h, msg, mp1, mp2);
    }
    bool keepOpen = false;
    std::vector<ULONG> seen;
};

// True when WM_CLOSE ended the frame's message loop before the fallback
// timer did.
bool LoopEndsAfterClose(TestFrame& frame)
{
    bool timedOut = false;
    QTimer fallback;
    fallback.setSingleShot(true);
    QObject::connect(&fallback, &QTimer::timeout, [&] {
        timedOut = true;
        WinPostMsg(frame.hwnd, WM_QUIT, 0, 0);
    });
    fallback.start(300);
    QTimer::singleShot(0, [&] { WinSendMsg(frame.hwnd, WM_CLOSE, 0, 0); });
    frame.RunMessageLoop();
    pmq::ResetShutdown();  // the end of a message loop starts the shutdown
    testsupport::ProcessEventsFor(10);
    return !timedOut;
}

}  // namespace

TEST(FrameWindow, DefaultProcessingUnlessWindowProcAnswersNonzero)
{
    TestFrame frame;
    ASSERT_NE(frame.hwnd, NULLHANDLE);
    ASSERT_NE(frame.hwndFrame, NULLHANDLE);
    EXPECT_EQ(WinSendMsg(frame.hwnd, WM_USER + 1, 0, 0), 42);

    frame.keepOpen = true;
    EXPECT_FALSE(LoopEndsAfterClose(frame)) << "a nonzero answer suppresses default processing";
    frame.keepOpen = false;
    EXPECT_TRUE(LoopEndsAfterClose(frame)) << "default WM_CLOSE ends the message loop";
}

TEST(FrameWindow, MessagesBeforeTheObjectIsStoredGetDefaultProcessing)
{
    TestFrame frame;
    WinSetWindowPtr(frame.hwnd, QWL_USER, nullptr);  // as before construction finished
    EXPECT_EQ(WinSendMsg(frame.hwnd, WM_USER + 1, 0, 0), 0);
    EXPECT_TRUE(frame.seen.empty());
    WinSetWindowPtr(frame.hwnd, QWL_USER, &frame);
    EXPECT_EQ(WinSendMsg(frame.hwnd, WM_USER + 1, 0, 0), 42);
}

TEST(FrameWindow, DestroyedWindowHandlesAreNotFound)
{
    HWND client, frameHandle;
    {
        TestFrame frame;
        client = frame.hwnd;
        frameHandle = frame.hwndFrame;
        EXPECT_TRUE(WinIsWindow(0, client));
        EXPECT_EQ(WinWindowFromID(frameHandle, FID_CLIENT), client);
    }
    EXPECT_FALSE(WinIsWindow(0, client));
    EXPECT_FALSE(WinIsWindow(0, frameHandle));
    EXPECT_EQ(WinSendMsg(client, WM_USER + 1, 0, 0), 0);
    EXPECT_FALSE(WinSetWindowText(client, "x"));
}

TEST(FrameWindow, TitleSizeAndClientResize)
{
    TestFrame frame;
    frame.SetTitle("Chatting with ann");
    EXPECT_STREQ(frame.GetText().Text(), "Chatting with ann");
    EXPECT_EQ(WidgetOf<QWidget>(frame.hwndFrame)->windowTitle().toStdString(), "Chatting with ann");

    frame.PlaceFrame(100, 100, 500, 320);
    ASSERT_TRUE(testsupport::WaitForEvents([&] { return WidgetOf<QWidget>(frame.hwnd)->isVisible(); }));
    testsupport::ProcessEventsFor(20);
    int w, h;
    frame.GetSize(w, h);
    EXPECT_EQ(w, 500);
    EXPECT_EQ(h, 320);
    bool sized = false;
    for (ULONG m : frame.seen)
        sized |= m == WM_SIZE;
    EXPECT_TRUE(sized);
    SWP swp{};
    ASSERT_TRUE(WinQueryWindowPos(frame.hwndFrame, &swp));
    EXPECT_EQ(swp.x, 100);
    EXPECT_EQ(swp.y, 100);
    EXPECT_EQ(swp.cx, 500);
}

// A frame the program never placed keeps the window manager's place when
// it is shown, but is no bigger than the screen's room: its default size can
// exceed a small or strongly scaled screen.
TEST(FrameWindow, AFrameShownWithoutAPlaceFitsTheScreen)
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    for (bool withoutFocus : {false, true}) {
        SCOPED_TRACE(withoutFocus ? "shown without the focus" : "shown");
        TestFrame frame;
        QWidget* w = WidgetOf<QWidget>(frame.hwndFrame);
        w->resize(screen.width() * 3, screen.height() * 3);  // as a default size on a tiny screen
        if (withoutFocus)
            frame.ShowWithoutFocus();
        else
            frame.Show(true);
        EXPECT_LE(w->width(), screen.width());
        EXPECT_LE(w->height(), screen.height());
        EXPECT_GT(w->width(), screen.width() / 2) << "shrunk to the room, not beyond";
        EXPECT_FALSE(w->testAttribute(Qt::WA_Moved)) << "the window manager places it";
        frame.Show(false);
    }
}

// A desktop shows the windows under the program's desktop entry, with its
// name and icon, only when the names the windows carry are the entry's.
TEST(FrameWindow, WindowsCarryTheNamesOfTheProgramsDesktopEntry)
{
    const std::string id = QGuiApplication::desktopFileName().toStdString();
    EXPECT_EQ(id, "org.quendrix.Quendrix");
    std::ifstream in(std::string(QUENDRIX_DATA_DIR) + "/" + id + ".desktop");
    ASSERT_TRUE(in) << id << ".desktop is not among the installed data";
    const std::string entry{std::istreambuf_iterator<char>(in), {}};
    const std::string program = QFileInfo(QCoreApplication::arguments().value(0)).fileName().toStdString();
    EXPECT_EQ(program, "quendrix");
    EXPECT_NE(entry.find("\nStartupWMClass=" + program + "\n"), std::string::npos) << entry;
    EXPECT_NE(entry.find("\nExec=" + program), std::string::npos) << entry;
}
