// A search over two servers at once: both answer into one list with the
// server in a column of its own, and a result is asked for, and its user
// pinged, through the server where it was found.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "PagesTestSupport.h"
#include "app/session/SessionController.h"
#include "app/session/SessionSet.h"
#include "tests/peer/PeerTransfers.h"
#include "toolkit/PMMessageBox.h"
#include "toolkit/PMWin.h"

using namespace pagestest;

namespace {

napstertest::SharedFile File(const char* name, long long size)
{
    napstertest::SharedFile f;
    f.fileName = name;
    f.md5 = "0123456789abcdef0123456789abcdef-" + std::to_string(size);
    f.size = size;
    f.bitRate = 128;
    f.frequency = 44100;
    f.length = 200;
    return f;
}

class MultiServerSearchTest : public PagesTest {
protected:
    void SetUp() override
    {
        PagesTest::SetUp();
        ASSERT_TRUE(other.Start());
        // carol shares the same file on both servers; dave only on the second.
        napstertest::VirtualUser carol;
        carol.nick = "carol";
        carol.files = {File("C:\\mp3\\Band - Song A.mp3", 400000)};
        server.AddVirtualUser(carol);
        other.AddVirtualUser(carol);
        napstertest::VirtualUser dave;
        dave.nick = "dave";
        dave.files = {File("D:\\music\\Band - Song D.mp3", 500000)};
        other.AddVirtualUser(dave);
        OpenPages();
    }
    void TearDown() override
    {
        PagesTest::TearDown();
        other.Stop();
    }
    std::string OtherText() const { return "127.0.0.1:" + std::to_string(other.Port()); }
    void Search(const char* words)
    {
        main->SearchPage().songEntry.SetText(words);
        apptest::Click(main->SearchPage(), IdSearchButton);
        ASSERT_TRUE(WaitReady());
    }
    // The shown rows as "file|nick|server".
    std::vector<std::string> Rows()
    {
        PMContainerDetailCtrl& list = main->SearchPage().results;
        std::vector<std::string> rows;
        for (LONG key : list.ShownKeys())
            rows.push_back(std::string(list.ShownText(key, SearchColFileName).Text()) + "|"
                           + list.ShownText(key, SearchColNick).Text() + "|"
                           + list.ShownText(key, SearchColServer).Text());
        return rows;
    }
    LONG KeyOf(const std::string& row)
    {
        PMContainerDetailCtrl& list = main->SearchPage().results;
        std::vector<LONG> keys = list.ShownKeys();
        std::vector<std::string> rows = Rows();
        for (size_t i = 0; i < rows.size(); ++i)
            if (rows[i] == row)
                return keys[i];
        return -1;
    }
    int Received(napstertest::NapsterTestServer& from, const char* nick, int type, std::string* payload = nullptr)
    {
        int count = 0;
        for (const auto& m : from.ReceivedFrom(nick))
            if (m.type == type) {
                ++count;
                if (payload)
                    *payload = m.payload;
            }
        return count;
    }

    napstertest::NapsterTestServer other;
};

}  // namespace

TEST_F(MultiServerSearchTest, OneServerShowsNoServerColumnAndTwoMergeWithIt)
{
    ASSERT_TRUE(LoginAs("ann"));
    Search("Band - Song");
    PMContainerDetailCtrl& list = main->SearchPage().results;
    EXPECT_EQ(Rows(), (std::vector<std::string>{"Band - Song A.mp3|carol|"}));
    EXPECT_FALSE(list.ColumnShown(SearchColServer)) << "one server: the list as it always was";

    AddAccount("other", OtherText().c_str(), "bob", "pw");
    ASSERT_TRUE(main->LoginWithAccount("other", OtherText().c_str()));
    ASSERT_TRUE(testsupport::WaitForEvents(
        [&] { return main->Sessions().Count() == 2 && main->Sessions().At(1)->Server().IsLoggedIn(); }, 8000));
    EXPECT_TRUE(main->Server().IsLoggedIn());

    Search("Band - Song");
    EXPECT_EQ(Received(server, "ann", 200), 2);
    EXPECT_EQ(Received(other, "bob", 200), 1) << "the search went to the second server too";
    // The same file of the same user on two servers stays two rows.
    EXPECT_EQ(Rows(), (std::vector<std::string>{"Band - Song A.mp3|carol|" + ServerText(),
                          "Band - Song A.mp3|carol|" + OtherText(), "Band - Song D.mp3|dave|" + OtherText()}));
    EXPECT_TRUE(list.ColumnShown(SearchColServer));

    // dave is on the second server only: his file is asked for there.
    ChooseFromMenu(main->SearchPage().hwnd, IdResultList, KeyOf("Band - Song D.mp3|dave|" + OtherText()),
        CmdDownloadResult);
    std::string payload;
    ASSERT_TRUE(testsupport::WaitForEvents([&] { return Received(other, "bob", 203, &payload) > 0; }, 5000));
    EXPECT_EQ(payload, "dave \"D:\\music\\Band - Song D.mp3\"");
    EXPECT_EQ(Received(server, "ann", 203), 0);
    // The Transfers page shows it beside the first server's, numbered apart.
    PMContainerDetailCtrl& rows = main->TransfersPage().transfers;
    LONG shown = -1;
    ASSERT_TRUE(testsupport::WaitForEvents(
        [&] {
            for (LONG key : rows.ShownKeys())
                if (rows.ShownText(key, 0) == "Band - Song D.mp3" && rows.ShownText(key, 1) == "dave")
                    shown = key;
            return shown >= 0;
        },
        5000));
    EXPECT_GE(shown, 1 << 24) << "the second session's numbers";
    // dave is firewalled: asked through the second server, he pushes to the
    // one listen port, and the download of the second session takes it.
    ASSERT_TRUE(testsupport::WaitForEvents([&] { return Received(other, "bob", 500) > 0; }, 5000));
    std::string content(500000, 'd');
    std::thread pusher([&] {
        testpeer::PushFile(listenPort, "dave", "D:\\music\\Band - Song D.mp3", content, testpeer::Shape::Together);
    });
    bool complete = testsupport::WaitForEvents([&] { return rows.ShownText(shown, 2) == "Download Complete"; }, 10000);
    pusher.join();
    EXPECT_TRUE(complete) << rows.ShownText(shown, 2).Text() << ": " << rows.ShownText(shown, 7).Text();
    std::error_code error;
    EXPECT_EQ(std::filesystem::file_size(DownloadDir() + "/Band - Song D.mp3", error), content.size())
        << error.message();
    ASSERT_TRUE(WaitReady());
    PMTakeMessageBoxRecords();

    // A ping from the menu of the first server's row goes to the first.
    main->SetStatus(Ready);
    ChooseFromMenu(main->SearchPage().hwnd, IdResultList, KeyOf("Band - Song A.mp3|carol|" + ServerText()), CmdPing);
    ASSERT_TRUE(testsupport::WaitForEvents([&] { return Received(server, "ann", 751) > 0; }, 3000));
    EXPECT_EQ(Received(other, "bob", 751), 0);
    ChooseFromMenu(main->SearchPage().hwnd, IdResultList, KeyOf("Band - Song A.mp3|carol|" + OtherText()), CmdPing);
    ASSERT_TRUE(testsupport::WaitForEvents([&] { return Received(other, "bob", 751) > 0; }, 3000));
}

// The same file found on both servers groups into one row; its download
// asks through the first source's server for that source alone, never for
// the other server's sharer through it.
TEST_F(MultiServerSearchTest, AGroupOverTwoServersAsksOnlyTheFirstSourcesServer)
{
    auto answer = [](const char* nick) {
        return [nick](const std::string&, const napstertest::NapsterTestMsg&) {
            return std::vector<napstertest::NapsterTestMsg>{
                {201, std::string("\"C:\\Band - Song G.mp3\" 0123456789abcdef0123456789abcdef 3000 128 44100 60 ")
                          + nick + " 16777343 6"},
                {202, ""},
            };
        };
    };
    ASSERT_TRUE(LoginAs("ann"));
    AddAccount("other", OtherText().c_str(), "bob", "pw");
    ASSERT_TRUE(main->LoginWithAccount("other", OtherText().c_str()));
    ASSERT_TRUE(testsupport::WaitForEvents(
        [&] { return main->Sessions().Count() == 2 && main->Sessions().At(1)->Server().IsLoggedIn(); }, 8000));
    server.SetHook(200, answer("gina"));
    other.SetHook(200, answer("hank"));
    Search("Band - Song G");
    EXPECT_EQ(Rows(),
        (std::vector<std::string>{"Band - Song G.mp3|gina|" + ServerText(), "Band - Song G.mp3|hank|" + OtherText()}));

    CSearchPage& page = main->SearchPage();
    page.groupCheck.SetChecked(true);
    WinSendMsg(page.hwnd, WM_CONTROL, MPFROM2SHORT(IdGroupResults, BN_CLICKED), 0);
    ASSERT_TRUE(testsupport::WaitForEvents([&] { return page.WorkersRunning() == 0; }, 5000));
    EXPECT_EQ(Rows(), (std::vector<std::string>{"Band - Song G.mp3|2 sources|" + ServerText()}));

    ChooseFromMenu(page.hwnd, IdResultList, page.results.ShownKeys().at(0), CmdDownloadResult);
    std::string payload;
    ASSERT_TRUE(testsupport::WaitForEvents([&] { return Received(server, "ann", 203, &payload) > 0; }, 5000));
    EXPECT_EQ(payload, "gina \"C:\\Band - Song G.mp3\"");
    // gina is not online: hank, found on the other server, is not the
    // next source to ask of the first.
    auto askedForHank = [&] {
        for (auto* from : {&server, &other})
            for (const auto& m : from->ReceivedFrom(from == &server ? "ann" : "bob"))
                if (m.type == 203 && m.payload.rfind("hank ", 0) == 0)
                    return true;
        return false;
    };
    EXPECT_FALSE(testsupport::WaitForEvents(askedForHank, 2000));
    server.ClearHook(200);
    other.ClearHook(200);
    PMTakeMessageBoxRecords();
}

TEST_F(MultiServerSearchTest, ListFilesOfARowBrowsesThroughTheServerWhereTheUserWasFound)
{
    ASSERT_TRUE(LoginAs("ann"));
    AddAccount("other", OtherText().c_str(), "bob", "pw");
    ASSERT_TRUE(main->LoginWithAccount("other", OtherText().c_str()));
    ASSERT_TRUE(testsupport::WaitForEvents(
        [&] { return main->Sessions().Count() == 2 && main->Sessions().At(1)->Server().IsLoggedIn(); }, 8000));
    Search("Band - Song");
    ASSERT_EQ(Rows().size(), 3u);

    // dave is on the second server only: his list comes from there, and a
    // row of it downloads through it too.
    ChooseFromMenu(main->SearchPage().hwnd, IdResultList, KeyOf("Band - Song D.mp3|dave|" + OtherText()), CmdListFiles);
    ASSERT_TRUE(testsupport::WaitForEvents([&] { return Received(other, "bob", 211) > 0; }, 8000))
        << "browsed through the second server";
    ASSERT_TRUE(WaitReady());
    EXPECT_EQ(Received(server, "ann", 211), 0);
    EXPECT_EQ(Received(server, "ann", 640), 0) << "nor asked of the first directly";
    EXPECT_EQ(Rows(), (std::vector<std::string>{"Band - Song D.mp3|dave|"}));
    EXPECT_TRUE(PMTakeMessageBoxRecords().empty());
    ChooseFromMenu(main->SearchPage().hwnd, IdResultList, KeyOf("Band - Song D.mp3|dave|"), CmdDownloadResult);
    ASSERT_TRUE(testsupport::WaitForEvents([&] { return Received(other, "bob", 203) > 0; }, 5000));
    EXPECT_EQ(Received(server, "ann", 203), 0);
}
