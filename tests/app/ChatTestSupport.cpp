// Test support for the chat windows: the GUI, a peer on the test server.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "ChatTestSupport.h"

#include "ScreenshotCheck.h"

#include "tests/support/GuiEvents.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTest>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <thread>

#include "app/resources/Resources.h"
#include "app/settings/PrfProfileStore.h"
#include "toolkit/PMInit.h"
#include "toolkit/PMMenu.h"
#include "toolkit/PMMessageBox.h"
#include "toolkit/PMWin.h"
#include "toolkit/internal/HandleTable.h"

namespace chattest {

// Lets tests drive real windows on the GUI thread while network calls that may block run on a
// worker. ChatFixture::SetUp prepares the GUI, starts the server and then builds the main window,
// whose settings need the server's port; TearDown goes the other way. RunAside pumps events while
// its worker runs, and both login helpers go through it. CPeer stores what its session receives
// behind a lock, for the test to read later.
void EnsureGui()
{
    // The last argument 0 keeps a value already set, so the tests can be run on a visible platform
    // from outside.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // The static object is made at most once and lives until the process ends; an instance made
    // elsewhere is used as it is.
    if (!PMInit::Instance()) {
        static PMInit init;
    }
    RegisterQuendrixResources();
    PMSetMessageBoxAutoAnswer(true);
    PMSetPopupMenuAutoChoice(true, 0);
}

bool RunAside(const std::function<void()>& fn, int timeoutMs)
{
    std::atomic<bool> done{false};
    // fn must not throw: an exception leaving a std::thread ends the process.
    std::thread worker([&] {
        fn();
        done = true;
    });
    bool inTime = testsupport::WaitForEvents([&] { return done.load(); }, timeoutMs);
    // Keep serving the GUI until the worker is done, whatever the time.
    testsupport::WaitForEvents([&] { return done.load(); }, 24 * 3600 * 1000);
    // fn may refer to locals of the caller, so returning before the thread ends would leave it
    // with dangling references. Joining without the wait above could hang, as fn may itself need
    // the GUI to run.
    worker.join();
    return inTime;
}

CNapsterSettings TestSessionSettings(const napstertest::NapsterTestServer& server)
{
    CNapsterSettings s;
    s.metaServerHost = "127.0.0.1";
    s.metaServerPort = server.MetaPort();
    s.replySeconds = 5;
    s.socketTimeoutSeconds = 5;
    s.listenPort = 0;
    s.firewalled = true;
    return s;
}

CPeer::CPeer(const napstertest::NapsterTestServer& testServer, const char* who, int8_t linkSpeed)
    : session(TestSessionSettings(testServer)), nick(who), server(testServer)
{
    session.SetLinkSpeed(linkSpeed);
    // Set in the body, when lock and received have been built, because NapsterMessage uses both.
    session.SetReceiver(this);
}

CPeer::~CPeer()
{
    // Taken off before disconnecting: lock and received are destroyed before session, so a late
    // message must no longer reach this object.
    session.SetReceiver(nullptr);
    session.Disconnect();
}

bool CPeer::Login()
{
    Estring where = ("127.0.0.1:" + std::to_string(server.Port())).c_str();
    return session.Connect(where) && session.Login(nick.c_str(), "secret");
}

void CPeer::NapsterMessage(const CNapsterMessage& message)
{
    std::lock_guard<std::mutex> guard(lock);
    received.push_back(message);
}

std::vector<CNapsterMessage> CPeer::Received(uint16_t type)
{
    // Returns copies in order of arrival, so the caller can look at them without the lock while
    // more messages come in.
    std::lock_guard<std::mutex> guard(lock);
    std::vector<CNapsterMessage> out;
    for (const CNapsterMessage& m : received)
        if (m.Type() == type)
            out.push_back(m);
    return out;
}

std::vector<std::string> Lines(HWND mle)
{
    std::vector<std::string> lines;
    // An empty window gives no lines at all rather than one empty line, so the size can be
    // compared with the number of lines expected.
    std::istringstream in(PMQueryWindowText(mle).Text());
    std::string line;
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}

std::string Text(HWND hwnd) { return PMQueryWindowText(hwnd).Text(); }

HWND FocusIn(HWND hwnd)
{
    QWidget* w = pmq::Widget(hwnd);
    QWidget* f = w ? w->window()->focusWidget() : nullptr;
    // The focus may sit on an inner widget that has no handle; the nearest parent with one is the
    // control the tests know. NULLHANDLE means that no such control was found.
    while (f && !pmq::HandleOf(f))
        f = f->parentWidget();
    return f ? pmq::HandleOf(f) : NULLHANDLE;
}

void Type(HWND entry, const char* text, bool enter)
{
    auto* edit = pmq::WidgetAs<QLineEdit>(entry);
    // A fatal failure here leaves only this helper; the calling test goes on.
    ASSERT_NE(edit, nullptr);
    QTest::keyClicks(edit, text);
    if (enter)
        QTest::keyClick(edit, Qt::Key_Return);
}

void PressKey(HWND control, int qtKey)
{
    QWidget* w = pmq::Widget(control);
    ASSERT_NE(w, nullptr);
    QTest::keyClick(w, static_cast<Qt::Key>(qtKey));
}

std::string ScreenshotPath(const char* name)
{
    // Beside the test program, wherever the tests were started from.
    std::filesystem::path dir =
        std::filesystem::read_symlink("/proc/self/exe").parent_path() / apptest::ScreenshotFolder();
    std::filesystem::create_directories(dir);
    return (dir / name).string();
}

void ChatFixture::SetUp()
{
    ProfileTestDir::SetUp();
    EnsureGui();
    PMTakeMessageBoxRecords();
    PMTakePopupRecords();
    // Has to run before MakeMain, which reads the server's port for the session settings.
    ASSERT_TRUE(server.Start());
    MakeMain();
}

void ChatFixture::TearDown()
{
    // The window goes while its server and its profile directory still exist.
    DestroyMain();
    server.Stop();
    PMTakeMessageBoxRecords();
    PMSetPopupMenuAutoChoice(true, 0);
    ProfileTestDir::TearDown();
}

void ChatFixture::MakeMain()
{
    auto profile = std::make_unique<CPrfProfileStore>(Path("Quendrix.ini").c_str());
    // Call DestroyMain first when a window exists: the assignment would build the new one before
    // destroying the old, with both on the same profile file.
    main =
        std::make_unique<CQuendrixMainDlg>(std::move(profile), Path("config/key").c_str(), TestSessionSettings(server));
    // The peers here never answer a direct browse: the server browse follows soon.
    main->Transfers().Settings().directBrowseSeconds = 1;
    // The lines are compared as they stand; the times have tests of their own.
    main->SocialSettings().chatTimes = false;
}

void ChatFixture::DestroyMain()
{
    // TearDown also comes here when SetUp failed before a window was made.
    if (!main)
        return;
    // Request threads touch the GUI: let them finish while it runs.
    testsupport::WaitForEvents([&] { return main->ChatPage().QueryThreads().Join(0); }, 15000);
    // Server messages on their way are handled before the window goes.
    testsupport::ProcessEventsFor(50);
    main.reset();
    testsupport::ProcessEventsFor(20);
}

bool ChatFixture::LoginMain(const char* nick)
{
    bool ok = false;
    CNapsterServer& session = main->Server();
    std::string where = "127.0.0.1:" + std::to_string(server.Port());
    // ok is written on the worker and read after RunAside has joined it, so it needs no lock. A
    // slow login still counts here, unlike in LoginPeer.
    RunAside([&] {
        Estring text = where.c_str();
        ok = session.Connect(text) && session.Login(nick, "secret");
    });
    // The session was logged in directly, so the window is told its status by hand, back on the
    // GUI thread.
    if (ok)
        main->SetStatus(Ready);
    return ok;
}

std::vector<std::string> ChatFixture::FromAnn(int type)
{
    std::vector<std::string> payloads;
    for (const auto& m : server.ReceivedFrom("ann"))
        if (m.type == type)
            payloads.push_back(m.payload);
    return payloads;
}

bool ChatFixture::LoginPeer(CPeer& peer)
{
    bool loggedIn = false;
    return RunAside([&] { loggedIn = peer.Login(); }) && loggedIn;
}

PMChatWindow* ChatFixture::WaitForWindow(const char* nick)
{
    PMChatWindow* w = nullptr;
    // The result can be dropped: after a timeout the last Find has left w null.
    testsupport::WaitForEvents([&] { return (w = main->ChatWindows().Find(nick)) != nullptr; });
    return w;
}

}  // namespace chattest
