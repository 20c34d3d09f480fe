// Pictures of the five pages (and of the Configuration page filled in) for
// looking at: written as PNG files into $QUENDRIX_SCREENSHOTS, or into
// "screenshots" beside the test program.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <QImage>

#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>

#include "MainWindowFixture.h"
#include "ScreenshotCheck.h"
#include "app/resources/ResourceIds.h"
#include "toolkit/PMScreenshot.h"
#include "toolkit/PMWin.h"

namespace {

std::filesystem::path ScreenshotDirectory()
{
    if (const char* dir = std::getenv("QUENDRIX_SCREENSHOTS"); dir && *dir)
        return dir;
    char exe[4096];
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0)
        return std::filesystem::temp_directory_path() / "quendrix-screenshots";
    exe[n] = '\0';
    return std::filesystem::path(exe).parent_path() / apptest::ScreenshotFolder();
}

}  // namespace

TEST_F(MainWindowTest, ScreenshotsOfEachPage)
{
    std::filesystem::path dir = ScreenshotDirectory();
    std::error_code error;
    std::filesystem::create_directories(dir, error);
    ASSERT_FALSE(error) << dir;

    CQuendrixMainDlg& w = Open();
    w.PlaceFrame(50, 50, 760, 540);
    w.SetStatusCell(CellServer, "Server: 127.0.0.1:8888");
    w.LoginPage().AppendLog("Welcome to the Quendrix test server");
    w.LoginPage().AppendLog("Broadcast message from admin: maintenance at midnight");
    w.ChatPage().AddFriend("ann");
    w.ChatPage().AddFriend("bob");
    w.ChatPage().SetFriendOnline("ann", true);
    testsupport::ProcessEventsFor(50);

    // Pairs a page with its file name; the number in the name follows the order of the notebook's
    // tabs.
    struct Shot {
        PMDialog* page;
        const char* file;
    };
    const Shot shots[] = {
        {&w.LoginPage(), "page-1-login.png"},
        {&w.SearchPage(), "page-2-search.png"},
        {&w.TransfersPage(), "page-3-transfers.png"},
        {&w.ChatPage(), "page-4-chat.png"},
        {&w.ConfigurationPage(), "page-5-configuration.png"},
    };
    for (const Shot& s : shots) {
        s.page->TurnToPage();
        testsupport::ProcessEventsFor(40);
        std::string path = (dir / s.file).string();
        EXPECT_TRUE(apptest::Shoot(w.hwndFrame, path));
        EXPECT_GT(std::filesystem::file_size(path, error), 1000u) << path;
    }

    CConfigurationPage& config = w.ConfigurationPage();
    config.downloadDirectory.SetText("/home/ann/Music/Downloads");
    config.shareDirectory.SetText("/home/ann/Music/mp3;/srv/share/albums");
    apptest::Click(config, IdRecurse);
    // Link speed buttons have consecutive ids, so adding 8 picks the button for code 8.
    apptest::Click(config, IdLinkSpeedFirst + 8);
    config.listenPort.SetText("7788");
    apptest::Click(config, IdFirewalled);
    config.maxUploads.SetValue(12);
    config.TurnToPage();
    testsupport::ProcessEventsFor(40);
    std::string filled = (dir / "page-5-configuration-filled.png").string();
    EXPECT_TRUE(apptest::Shoot(w.hwndFrame, filled));

    // A small window shows whether the lists shrink with it.
    w.PlaceFrame(50, 50, 560, 400);
    w.SearchPage().TurnToPage();
    testsupport::ProcessEventsFor(50);
    std::string small = (dir / "page-2-search-small.png").string();
    EXPECT_TRUE(apptest::Shoot(w.hwndFrame, small));
}
