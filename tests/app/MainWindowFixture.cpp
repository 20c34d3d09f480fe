// The main window fixture of the app tests.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "MainWindowFixture.h"

#include <QAbstractButton>

#include <unistd.h>

#include <atomic>
#include <thread>

#include "app/settings/PrfProfileStore.h"
#include "tests/support/GuiEvents.h"
#include "toolkit/PMInit.h"
#include "toolkit/PMMessageBox.h"
#include "toolkit/PMWin.h"
#include "toolkit/internal/GuiThread.h"
#include "toolkit/internal/HandleTable.h"

namespace apptest {

QWidget* WidgetOf(HWND hwnd) { return pmq::Widget(hwnd); }

QWidget* ControlWidget(const PMWindow& page, ULONG id) { return WidgetOf(WinWindowFromID(page.hwnd, id)); }

void Click(const PMWindow& page, ULONG id)
{
    auto* button = qobject_cast<QAbstractButton*>(ControlWidget(page, id));
    ASSERT_NE(button, nullptr) << "control " << id;
    button->click();
}

CNapsterSettings QuickSessionSettings()
{
    CNapsterSettings s;
    s.replySeconds = 5;
    s.socketTimeoutSeconds = 5;
    s.metaServerPort = 1;  // never asked: tests name their server directly
    return s;
}

}  // namespace apptest

void MainWindowTest::SetUp()
{
    ProfileTestDir::SetUp();
    char cwd[4096];
    if (getcwd(cwd, sizeof cwd))
        oldDirectory = cwd;
    ASSERT_EQ(chdir(root.c_str()), 0);
    PMSetMessageBoxAutoAnswer(true);
    PMTakeMessageBoxRecords();
}

void MainWindowTest::TearDown()
{
    if (main)
        Close();
    PMTakeMessageBoxRecords();
    if (!oldDirectory.empty() && chdir(oldDirectory.c_str()) != 0)
        ADD_FAILURE() << "cannot go back to " << oldDirectory;
    ProfileTestDir::TearDown();
}

CQuendrixMainDlg& MainWindowTest::Open(const CNapsterSettings& session)
{
    auto profile = std::make_unique<CPrfProfileStore>(ProfilePath().c_str());
    EXPECT_TRUE(profile->IsOpen());
    main = std::make_unique<CQuendrixMainDlg>(std::move(profile), KeyPath().c_str(), session);
    // Scripted peers never answer a direct browse: the server browse follows soon.
    main->Transfers().Settings().directBrowseSeconds = 1;
    testsupport::ProcessEventsFor(30);
    return *main;
}

void MainWindowTest::Close()
{
    // A server message already on its way is let through before the
    // window goes; nothing new comes once the session is disconnected.
    main->Server().SetReceiver(nullptr);
    main->Server().Disconnect();
    testsupport::ProcessEventsFor(30);
    // As when the program quits: a worker still waiting for the window
    // thread (a box, a row) is let go instead of holding the join forever.
    PMBeginShutdown();
    main.reset();
    pmq::ResetShutdown();
    testsupport::ProcessEventsFor(10);
}

void MainWindowTest::Deliver(uint16_t type, const char* payload)
{
    std::atomic<bool> done{false};
    CNapsterMessage message(type, payload);
    CNapsterServer& session = main->Server();
    std::thread reader([&] {
        session.HandOver(message);
        done = true;
    });
    bool handled = testsupport::WaitForEvents([&] { return done.load(); }, 5000);
    reader.join();
    EXPECT_TRUE(handled) << "message " << type << " was not handed over";
    testsupport::ProcessEventsFor(10);
}
