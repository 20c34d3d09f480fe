// Share directories changed on the Configuration page while logged in: the
// files that left are refused at once and removed at the server, those that
// came are announced.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <filesystem>

#include "PagesTestSupport.h"
#include "app/pages/ConfigurationPage.h"
#include "protocol/NapsterMessage.h"
#include "protocol/NapsterServer.h"
#include "tests/support/GuiEvents.h"
#include "toolkit/PMMessageBox.h"

using namespace pagestest;

namespace {

class ShareChangeTest : public PagesTest {
protected:
    // The path the server lists for the file whose name ends so.
    std::string Listed(const std::string& ending)
    {
        for (const auto& f : server.SharedFiles("ann"))
            if (f.fileName.size() >= ending.size()
                && f.fileName.compare(f.fileName.size() - ending.size(), ending.size(), ending) == 0)
                return f.fileName;
        return "";
    }
    // What the upload server answers a GET for the path.
    std::string Get(const std::string& path)
    {
        NetTcpSocket s;
        s.SetTimeout(5);
        if (s.Connect("127.0.0.1", main->Transfers().ListenPort()) != 0 || xfertest::Receive(s) != "1")
            return "no connection";
        xfertest::SendWordThenRequest(s, "GET", "bob \"" + path + "\" 0");
        return xfertest::ReceiveAll(s);
    }
};

TEST_F(ShareChangeTest, ARemovedDirectoryIsRefusedAtOnceAndAnAddedOneAnnounced)
{
    OpenPages();
    std::filesystem::create_directories(Path("share"));
    std::filesystem::create_directories(Path("more"));
    xfertest::WriteFile(Path("share/One.mp3"), Mp3Bytes(320000, 1));
    xfertest::WriteFile(Path("more/four.mp3"), Mp3Bytes(320000, 5));
    main->Settings().shareDirectory = (Path("share") + ";" + Path("more")).c_str();
    main->Settings().recurseSubdirs = false;
    ASSERT_TRUE(LoginAs("ann"));
    ASSERT_TRUE(server.WaitFor([&] { return server.SharedCount("ann") == 2; }, 5000));
    const std::string four = Listed("four.mp3");
    ASSERT_FALSE(four.empty());
    ASSERT_NE(Get(four), "INVALID REQUEST");

    CConfigurationPage& page = main->ConfigurationPage();
    page.TurnToPage();
    page.shareDirectory.SetFocus();
    page.shareDirectory.SetText(Path("share").c_str());
    EXPECT_FALSE(main->Server().IsShared(four.c_str())) << "refused from the moment the text changed";
    EXPECT_EQ(Get(four), "INVALID REQUEST");
    // The walk thread reaches the status bar through the window thread.
    EXPECT_TRUE(
        testsupport::WaitForEvents([&] { return server.SharedCount("ann") == 1 && Listed("four.mp3").empty(); }, 5000));
    EXPECT_TRUE(testsupport::WaitForEvents([&] { return Cell(CellShared) == "Shared: 1"; }, 5000)) << Cell(CellShared);

    page.shareDirectory.SetText((Path("share") + ";" + Path("more")).c_str());
    EXPECT_TRUE(testsupport::WaitForEvents([&] { return server.SharedCount("ann") == 2; }, 10000));
    EXPECT_TRUE(testsupport::WaitForEvents([&] { return main->Server().IsShared(four.c_str()); }, 10000));
    EXPECT_TRUE(testsupport::WaitForEvents([&] { return Cell(CellShared) == "Shared: 2"; }, 5000)) << Cell(CellShared);
    EXPECT_NE(Get(four), "INVALID REQUEST");
    int removals = 0;
    for (const auto& m : server.ReceivedFrom("ann"))
        removals += m.type == MsgRemoveFile;
    EXPECT_EQ(removals, 1);
    for (const auto& box : PMTakeMessageBoxRecords())
        ADD_FAILURE() << box.caption << ": " << box.text;
}

}  // namespace

// Logged in, the program follows its shares through the desktop's file
// notification: a file copied in is announced, one deleted withdrawn. A file
// rewritten in place gives no notice; Rescan finds it.
TEST_F(ShareChangeTest, WhileLoggedInFilesThatComeAndGoAreFollowedAndRescanLooksAgain)
{
    OpenPages();
    std::filesystem::create_directories(Path("share"));
    xfertest::WriteFile(Path("share/One.mp3"), Mp3Bytes(320000, 1));
    xfertest::WriteFile(Path("share/two.mp3"), Mp3Bytes(320000, 2));
    main->Settings().shareDirectory = Path("share").c_str();
    main->Settings().recurseSubdirs = false;
    ASSERT_TRUE(LoginAs("ann"));
    ASSERT_TRUE(server.WaitFor([&] { return server.SharedCount("ann") == 2; }, 5000));
    // The directory is watched once the window thread has taken it.
    ASSERT_TRUE(testsupport::WaitForEvents([&] { return main->FileWatcher().Count() == 1; }));

    xfertest::WriteFile(Path("share/three.mp3"), Mp3Bytes(330000, 3));
    EXPECT_TRUE(testsupport::WaitForEvents([&] { return !Listed("three.mp3").empty(); }));
    std::filesystem::remove(Path("share/One.mp3"));
    EXPECT_TRUE(testsupport::WaitForEvents([&] { return Listed("One.mp3").empty(); }));
    EXPECT_TRUE(testsupport::WaitForEvents([&] { return Cell(CellShared) == "Shared: 2"; })) << Cell(CellShared);

    // Same name, new size, written where it lies.
    xfertest::WriteFile(Path("share/two.mp3"), Mp3Bytes(340000, 4));
    CConfigurationPage& page = main->ConfigurationPage();
    page.TurnToPage();
    apptest::Click(page, IdRescanShares);
    auto sizeOfTwo = [&] {
        for (const auto& f : server.SharedFiles("ann"))
            if (f.fileName == Listed("two.mp3"))
                return f.size;
        return 0LL;
    };
    EXPECT_TRUE(testsupport::WaitForEvents([&] { return sizeOfTwo() == 340000; })) << sizeOfTwo();
    EXPECT_EQ(server.SharedCount("ann"), 2);

    apptest::Click(main->LoginPage(), IdLogoutButton);
    EXPECT_TRUE(testsupport::WaitForEvents([&] { return main->FileWatcher().Count() == 0; }));
    apptest::Click(page, IdRescanShares);
    EXPECT_EQ(Cell(CellStatus), "The shares are looked at when you log in");
    for (const auto& box : PMTakeMessageBoxRecords())
        ADD_FAILURE() << box.caption << ": " << box.text;
}
