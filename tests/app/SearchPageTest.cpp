// The Search page against the test server: conditions, sorting, the pop-up
// menu, browsing a user, and failures with their captions.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <thread>

#include <QHeaderView>
#include <QTableView>
#include <QTest>
#include <QWidget>

#include "PagesTestSupport.h"
#include "tests/peer/PeerServerLink.h"
#include "tests/peer/PeerTransfers.h"
#include "tests/support/SanitizerSlowdown.h"
#include "toolkit/PMMenu.h"
#include "toolkit/PMMessageBox.h"
#include "toolkit/PMNotify.h"
#include "toolkit/PMWin.h"
#include "toolkit/internal/HandleTable.h"

using namespace pagestest;

namespace {

// Drives the Search page through its controls, menus and keys while a test server answers, then
// compares the shown rows, the status and the messages the server received. The fixture gives the
// server two users with four files between them, and a test logs in as ann before it searches or
// browses. Searches and browses run on worker threads, so a test starts one, waits until the page
// is ready again and then looks at the results. Hooks and a silent mode on the server stand in for
// floods of results and for failures. The file helper fills in a shared file, with the size added
// to its md5 field.
napstertest::SharedFile File(const char* name, int bitRate, long long size = 400000)
{
    napstertest::SharedFile f;
    f.fileName = name;
    f.md5 = "0123456789abcdef0123456789abcdef-" + std::to_string(size);
    f.size = size;
    f.bitRate = bitRate;
    f.frequency = 44100;
    f.length = 200;
    return f;
}

class SearchPageTest : public PagesTest {
protected:
    void SetUp() override
    {
        // The base goes first, as the server used below belongs to it.
        PagesTest::SetUp();
        napstertest::VirtualUser carol;
        carol.nick = "carol";
        carol.linkSpeed = 6;  // "128k"
        // Upper and lower case are mixed so that a sort by plain character codes would give
        // another order than one ignoring case. The three bit rates differ, to tell the rows apart
        // when sorted.
        carol.files = {File("C:\\mp3\\band - Song B.mp3", 128), File("C:\\mp3\\Band - song a.mp3", 192),
            File("C:\\mp3\\Band - Song c.mp3", 64)};
        server.AddVirtualUser(carol);
        napstertest::VirtualUser dave;
        dave.nick = "dave";
        dave.linkSpeed = 4;  // "56k"
        // An address of his own, so that the address column can be checked.
        dave.address = "10.0.0.7";
        dave.files = {File("D:\\music\\Band - Song D.mp3", 160)};
        server.AddVirtualUser(dave);
        OpenPages();
    }

    void Search(const char* words)
    {
        // Sets the words in the entry field; the other conditions stay as the controls have them.
        main->SearchPage().songEntry.SetText(words);
        apptest::Click(main->SearchPage(), IdSearchButton);
        // The status changes during the click itself, before the worker has an answer, so it can
        // be checked without waiting.
        EXPECT_EQ(main->Status(), Searching);
        // An ASSERT leaves this helper only; the calling test goes on.
        ASSERT_TRUE(WaitReady());
        EXPECT_EQ(main->Status(), Ready);
    }

    std::string LastSearchPayload()
    {
        std::string payload;
        // Each search (type 200) overwrites the one before, so the last remains. The result is
        // empty if ann has sent none.
        for (const auto& m : server.ReceivedFrom("ann"))
            if (m.type == 200)
                payload = m.payload;
        return payload;
    }

    CSearchPage& page() { return main->SearchPage(); }
    void ExpectDownloadRequest(bool enter);
};

}  // namespace

TEST_F(SearchPageTest, ConditionsFromTheControlsReachTheServer)
{
    ASSERT_TRUE(LoginAs("ann"));
    struct {
        int quality;  // list position
        ULONG compare;
        int speed;
        const char* clauses;
    } cases[] = {
        {8, IdCompareMin, 11, "MAX_RESULTS 100 FILENAME CONTAINS \"song\""},  // "Any" twice: no condition
        {3, IdCompareMin, 11, "MAX_RESULTS 100 FILENAME CONTAINS \"song\" BITRATE \"AT LEAST\" \"128\""},
        {3, IdCompareEqual, 4,
            "MAX_RESULTS 100 FILENAME CONTAINS \"song\" BITRATE \"EQUAL TO\" \"128\" LINESPEED \"AT LEAST\" \"4\""},
        {5, IdCompareMax, 0,
            "MAX_RESULTS 100 FILENAME CONTAINS \"song\" BITRATE \"AT BEST\" \"192\" LINESPEED \"AT LEAST\" \"0\""},
        {9, IdCompareMax, 11, "MAX_RESULTS 100 FILENAME CONTAINS \"song\" BITRATE \"AT BEST\" \"320\""},
    };
    for (const auto& c : cases) {
        page().qualityList.SelectItem(c.quality);
        apptest::Click(page(), c.compare);
        page().speedList.SelectItem(c.speed);
        Search("song");
        EXPECT_EQ(LastSearchPayload(), c.clauses);
    }
    EXPECT_EQ(main->Settings().bitRateCompare, 2) << "the last button clicked";

    // At least 128 and at least "56k": carol's 64 kbit/s file is left out.
    page().qualityList.SelectItem(3);
    apptest::Click(page(), IdCompareMin);
    page().speedList.SelectItem(4);
    Search("Band - Song");
    EXPECT_EQ(ShownColumn(page().results, SearchColFileName),
        (std::vector<std::string>{"Band - song a.mp3", "band - Song B.mp3", "Band - Song D.mp3"}));
}

TEST_F(SearchPageTest, TheTypeListSearchesOtherMediaWithType)
{
    napstertest::SharedFile flac = File("C:\\mp3\\Band - Song E.flac", 0, 2000000);
    flac.type = "audio";
    flac.frequency = 0;
    flac.length = 0;
    ASSERT_TRUE(server.AddSharedFile("carol", flac));
    ASSERT_TRUE(LoginAs("ann"));
    struct {
        int kind;  // list position
        const char* tail;
        size_t found;
    } cases[] = {
        {0, "", 4},  // MP3: the search of old, without TYPE
        {1, " TYPE audio", 1},
        {4, " TYPE any", 5},
        {2, " TYPE video", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tail);
        page().mediaTypeList.SelectItem(c.kind);
        Search("song");
        EXPECT_EQ(LastSearchPayload(), std::string("MAX_RESULTS 100 FILENAME CONTAINS \"song\"") + c.tail);
        EXPECT_EQ(ShownColumn(page().results, SearchColFileName).size(), c.found);
    }
    page().mediaTypeList.SelectItem(1);
    Search("song");
    EXPECT_EQ(ShownColumn(page().results, SearchColFileName), (std::vector<std::string>{"Band - Song E.flac"}));
    EXPECT_EQ(ShownColumn(page().results, SearchColType), (std::vector<std::string>{"FLAC"}))
        << "the server gives no rate or time for it: its type shows what it is";
    page().mediaTypeList.SelectItem(0);
    Search("song");
    EXPECT_EQ(ShownColumn(page().results, SearchColType), (std::vector<std::string>(4, "MP3")));

    // A type typed among the words goes before the list's choice.
    Search("song type:audio");
    EXPECT_EQ(LastSearchPayload(), "MAX_RESULTS 100 FILENAME CONTAINS \"song\" TYPE audio");
}

// The conditions typed among the words and the number of results set on the
// Configuration page join the page's own; the server leaves out what they
// exclude.
TEST_F(SearchPageTest, TypedConditionsAndTheResultsSettingReachTheServer)
{
    ASSERT_TRUE(LoginAs("ann"));
    PMCtrl(&main->ConfigurationPage(), IdSearchResults).SetValue(3);
    ASSERT_EQ(main->Settings().searchResults, 3);
    page().qualityList.SelectItem(3);
    apptest::Click(page(), IdCompareMin);
    Search("Band - Song -d len<=200 size>=390k");
    EXPECT_EQ(LastSearchPayload(),
        "FILENAME CONTAINS \"Band\" MAX_RESULTS 3 FILENAME CONTAINS \"Song\" BITRATE \"AT LEAST\" \"128\" DURATION "
        "\"AT BEST\" \"200\" SIZE \"AT LEAST\" \"399360\" FILENAME EXCLUDES \"d\"");
    EXPECT_EQ(ShownColumn(page().results, SearchColFileName),
        (std::vector<std::string>{"Band - song a.mp3", "band - Song B.mp3"}));

    // Asked for 3, the server sends 3 of the four.
    page().qualityList.SelectItem(8);
    Search("band song");
    EXPECT_EQ(LastSearchPayload(), "MAX_RESULTS 3 FILENAME CONTAINS \"band song\"");
    EXPECT_EQ(page().results.RecordCount(), 3);
}

TEST_F(SearchPageTest, ResultsShowTheirColumnsAndSortByTheChosenField)
{
    ASSERT_TRUE(LoginAs("ann"));
    Search("Band - Song");
    PMContainerDetailCtrl& list = page().results;
    ASSERT_EQ(list.RecordCount(), 4);
    EXPECT_EQ(ShownColumn(list, SearchColFileName),
        (std::vector<std::string>{"Band - song a.mp3", "band - Song B.mp3", "Band - Song c.mp3", "Band - Song D.mp3"}))
        << "by name, ignoring case";

    LONG d = list.ShownKeys()[3];
    EXPECT_EQ(list.ShownText(d, SearchColPartial), "");
    EXPECT_EQ(list.ShownText(d, SearchColSize), "390.6 KB");
    EXPECT_EQ(list.ShownText(d, SearchColSpeed), "56k");
    EXPECT_EQ(list.ShownText(d, SearchColBitRate), "160");
    EXPECT_EQ(list.ShownText(d, SearchColSeconds), "200");
    EXPECT_EQ(list.ShownText(d, SearchColNick), "dave");
    EXPECT_EQ(list.ShownText(d, SearchColAddress), "10.0.0.7");
    EXPECT_EQ(list.ShownText(d, SearchColMd5), "0123456789abcdef0123456789abcdef");

    // Line speed sorts by code: "56k" (4) before "128k" (6).
    WinPostMsg(page().hwnd, WM_COMMAND, MPFROMSHORT(CmdSortBySpeed), MPFROM2SHORT(CMDSRC_MENU, FALSE));
    testsupport::WaitForEvents([&] { return main->Settings().sortField == 3; });
    EXPECT_EQ(ShownColumn(list, SearchColSpeed), (std::vector<std::string>{"56k", "128k", "128k", "128k"}));
    WinSendMsg(page().hwnd, WM_COMMAND, MPFROMSHORT(CmdSortByBitRate), 0);
    EXPECT_EQ(ShownColumn(list, SearchColBitRate), (std::vector<std::string>{"64", "128", "160", "192"}));
    WinSendMsg(page().hwnd, WM_COMMAND, MPFROMSHORT(CmdSortByNick), 0);
    EXPECT_EQ(ShownColumn(list, SearchColNick).back(), "dave");
    EXPECT_EQ(main->Settings().sortField, 6);

    // The pop-up menu names the record's nick and checks the current sort.
    PMRecord record;
    record.key = list.ShownKeys()[0];
    PMTakePopupRecords();
    WinSendMsg(page().hwnd, WM_CONTROL, MPFROM2SHORT(IdResultList, CN_CONTEXTMENU), MPFROMP(&record));
    auto menus = PMTakePopupRecords();
    ASSERT_EQ(menus.size(), 1u);
    EXPECT_EQ(menus[0].menuId, MenuSearchResult);
    EXPECT_EQ(menus[0].checked, (std::vector<ULONG>{CmdSortByNick}));
    EXPECT_EQ(page().contextNick, "carol");
    EXPECT_EQ(list.SelectedKey(), record.key);

    // A header click sorts too, either way, and the menu follows it.
    auto* view = pmq::WidgetAs<QTableView>(list.hwnd);
    ASSERT_NE(view, nullptr);
    const struct {
        int column;
        std::vector<std::string> bitRates;
        ULONG checked;
    } clicks[] = {
        {SearchColBitRate, {"64", "128", "160", "192"}, CmdSortByBitRate},
        {SearchColBitRate, {"192", "160", "128", "64"}, CmdSortByBitRate},
        {SearchColSize, {"192", "160", "128", "64"}, CmdSortBySize},  // equal sizes keep their order
    };
    for (const auto& c : clicks) {
        emit view->horizontalHeader()->sectionClicked(c.column);
        EXPECT_EQ(ShownColumn(list, SearchColBitRate), c.bitRates) << c.column;
        EXPECT_EQ(main->Settings().sortField, c.column);
        WinSendMsg(page().hwnd, WM_CONTROL, MPFROM2SHORT(IdResultList, CN_CONTEXTMENU), MPFROMP(&record));
        menus = PMTakePopupRecords();
        ASSERT_EQ(menus.size(), 1u);
        EXPECT_EQ(menus[0].checked, (std::vector<ULONG>{c.checked}));
    }
    // The menu sorts smallest first again, and the header shows it.
    WinSendMsg(page().hwnd, WM_COMMAND, MPFROMSHORT(CmdSortByBitRate), 0);
    EXPECT_EQ(ShownColumn(list, SearchColBitRate), (std::vector<std::string>{"64", "128", "160", "192"}));
    EXPECT_EQ(view->horizontalHeader()->sortIndicatorSection(), SearchColBitRate);
    EXPECT_EQ(view->horizontalHeader()->sortIndicatorOrder(), Qt::AscendingOrder);
}

TEST_F(SearchPageTest, ResultsBeyondTheMaximumAreDroppedAndCountedInTheStatus)
{
    ASSERT_TRUE(LoginAs("ann"));
    // The hook answers searches (type 200) in place of the server's own index, so any number of
    // results can be sent.
    server.SetHook(200, [](const std::string&, const napstertest::NapsterTestMsg&) {
        std::vector<napstertest::NapsterTestMsg> answer;
        for (int i = 0; i < SearchMaxResults + 250; ++i)
            answer.push_back({201, "\"C:\\a" + std::to_string(i) + ".mp3\" 00 1 128 44100 1 bob 0 3"});
        // Type 202 ends the results; without it the page would go on waiting.
        answer.push_back({202, ""});
        return answer;
    });
    Search("a");
    // The list stops at the maximum; the surplus of 250 must show up in the status.
    EXPECT_EQ(page().results.RecordCount(), SearchMaxResults);
    EXPECT_TRUE(testsupport::WaitForEvents([&] { return Cell(CellStatus) == "Ready, 250 results dropped"; }))
        << Cell(CellStatus);
    // From here the server searches its users' files again.
    server.ClearHook(200);
    Search("Band - Song");
    EXPECT_EQ(page().results.RecordCount(), 4);
    // The count of dropped results belongs to one search and is not carried into the next.
    EXPECT_EQ(Cell(CellStatus), "Ready");
}

TEST_F(SearchPageTest, ListUsersFilesShowsTheirFilesWithTheirAddress)
{
    ASSERT_TRUE(LoginAs("ann"));
    main->ListUserFiles("dave");
    // Set before the call returns, as for a search.
    EXPECT_EQ(main->Status(), Searching);
    ASSERT_TRUE(WaitReady());
    EXPECT_EQ(main->Status(), Ready);
    PMContainerDetailCtrl& list = page().results;
    ASSERT_EQ(list.RecordCount(), 1);
    LONG key = list.ShownKeys()[0];
    EXPECT_EQ(list.ShownText(key, SearchColFileName), "Band - Song D.mp3");
    EXPECT_EQ(list.ShownText(key, SearchColAddress), "10.0.0.7");
    EXPECT_EQ(list.ShownText(key, SearchColSpeed), "N/A") << "browse results carry no link speed";

    // From the pop-up menu of a result.
    PMRecord record;
    record.key = key;
    // Stands in for the user: the next menu is answered with this command at once.
    PMSetPopupMenuAutoChoice(true, CmdListFiles);
    WinSendMsg(page().hwnd, WM_CONTROL, MPFROM2SHORT(IdResultList, CN_CONTEXTMENU), MPFROMP(&record));
    // Lets the chosen command start its browse. Waiting for Ready straight away could be satisfied
    // by the end of the first one.
    testsupport::ProcessEventsFor(50);
    ASSERT_TRUE(WaitReady());
    EXPECT_EQ(list.RecordCount(), 1);
    // The last message ann sent is a browse request (type 211), so the menu did start a second
    // browse.
    EXPECT_EQ(server.ReceivedFrom("ann").back().type, 211);
}

// A client that takes direct browses gives its list straight to the page;
// the server is not asked for it.
TEST_F(SearchPageTest, ListUsersFilesBrowsesDirectlyWhereThePeerAllowsIt)
{
    ASSERT_TRUE(LoginAs("ann"));
    server.AddUser("eve", "evesecret");
    testpeer::PeerListener data;
    testpeer::PeerServerLink eve;
    // The login announces the port of the listener, which is where the list is served from.
    ASSERT_TRUE(eve.Login(server.Port(), "eve", "evesecret", data.Port()));
    const std::vector<std::string> lines =
        {"\"C:\\eve\\Band - Song E.mp3\" 0123456789abcdef0123456789abcdef-1000 1000 128 44100 200",
            "\"C:\\eve\\Band - Song F.mp3\" 0123456789abcdef0123456789abcdef-2000 2000 192 44100 210"};
    // Both flags are written by the peer thread and read after join(), so they need no lock.
    bool asked = false;
    bool served = false;
    // The peer has to answer while this thread runs the window's events, hence a thread of its
    // own.
    std::thread peer([&] {
        testpeer::ServerMessage request;
        // Each step depends on the one before: the request (640) must arrive and name ann before
        // it is accepted with 641, and the list is served only after that.
        asked = eve.Wait(640, request, 8000) && request.payload == "ann" && eve.Send(641, "ann");
        served = asked && testpeer::ServeList(data, "eve", lines, 8000);
    });
    main->ListUserFiles("eve");
    ASSERT_TRUE(WaitReady());
    peer.join();
    EXPECT_TRUE(asked);
    EXPECT_TRUE(served);
    PMContainerDetailCtrl& list = page().results;
    ASSERT_EQ(list.RecordCount(), 2);
    std::vector<std::string> names;
    for (LONG key : list.ShownKeys()) {
        names.push_back(list.ShownText(key, SearchColFileName).Text());
        EXPECT_EQ(list.ShownText(key, SearchColNick), "eve");
        // The peer runs on this machine, so the address is the local one.
        EXPECT_EQ(list.ShownText(key, SearchColAddress), "127.0.0.1");
    }
    // Sorted here, so that the check does not depend on the order of the rows.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Band - Song E.mp3", "Band - Song F.mp3"}));
    // Type 211 would be a browse through the server, so it must not appear among anything ann
    // sent.
    for (const auto& m : server.ReceivedFrom("ann"))
        EXPECT_NE(m.type, 211) << "browsed through the server";
    EXPECT_TRUE(PMTakeMessageBoxRecords().empty());
}

TEST_F(SearchPageTest, ABrowseBeyondItsLimitSaysHowManyResultsWereDropped)
{
    ASSERT_TRUE(LoginAs("ann"));
    // The server answers with five files, so two are beyond this limit of three.
    main->Server().Settings().browseMaxResults = 3;
    server.SetHook(211, [](const std::string&, const napstertest::NapsterTestMsg&) {
        std::vector<napstertest::NapsterTestMsg> answer;
        for (int i = 0; i < 5; ++i)
            answer.push_back({212, "bob \"C:\\b" + std::to_string(i) + ".mp3\" 00 1 128 44100 1"});
        // Type 213 ends the list; bob is no user of the test server, so the hook supplies the
        // whole answer.
        answer.push_back({213, "bob 16777343"});
        return answer;
    });
    main->ListUserFiles("bob");
    ASSERT_TRUE(WaitReady());
    EXPECT_EQ(page().results.RecordCount(), 3);
    EXPECT_TRUE(testsupport::WaitForEvents([&] { return Cell(CellStatus) == "Ready, 2 results dropped"; }))
        << Cell(CellStatus);
    server.ClearHook(211);
}

TEST_F(SearchPageTest, ThePopUpMenuActsOnTheResultsNickAndHelpComesFromTheList)
{
    ASSERT_TRUE(LoginAs("ann"));
    Search("Band - Song");
    PMContainerDetailCtrl& list = page().results;
    // Found by nick and not by position, so the test does not depend on the sort order. -1 means
    // not found.
    LONG key = -1;
    for (LONG k : list.ShownKeys())
        if (list.ShownText(k, SearchColNick) == "dave")
            key = k;
    ASSERT_GE(key, 0);

    // The command runs inside the call, which collects what the user information dialog shows.
    UserInfoSeen seen = UserInfoFrom([&] { ChooseFromMenu(page().hwnd, IdResultList, key, CmdUserInfo); });
    EXPECT_EQ(seen.nick, "dave");
    EXPECT_EQ(seen.linkSpeed, "56k") << "the whois answer reached the dialog";

    ChooseFromMenu(page().hwnd, IdResultList, key, CmdAddFriend);
    // The friend list and the chat window follow the menu command with some delay, so both are
    // waited for.
    EXPECT_TRUE(testsupport::WaitForEvents(
        [&] { return std::string(main->ChatPage().FriendsText().Text()).find("dave") != std::string::npos; }, 3000))
        << main->ChatPage().FriendsText().Text();
    ChooseFromMenu(page().hwnd, IdResultList, key, CmdChat);
    EXPECT_TRUE(testsupport::WaitForEvents([&] { return main->ChatWindows().Find("dave") != nullptr; }, 3000));
    ExpectIgnoreAndPingFromMenu(page().hwnd, IdResultList, key, "dave");

    // F1 on the list is help for the page.
    OpenHelp();
    // The page has to be the one shown before help is asked for.
    page().TurnToPage();
    testsupport::ProcessEventsFor(10);
    // The notification the list sends to its page when F1 is pressed on it.
    WinSendMsg(page().hwnd, WM_CONTROL, MPFROM2SHORT(IdResultList, CN_HELP), 0);
    EXPECT_EQ(HelpPanel(), "Search");
}

TEST_F(SearchPageTest, FailuresShowTheirCaptionsAndTheStatusReturnsToReady)
{
    ASSERT_TRUE(LoginAs("ann"));
    main->ListUserFiles("nobody");
    ASSERT_TRUE(WaitReady());
    auto boxes = PMTakeMessageBoxRecords();
    // Exactly one box: the failure is reported once.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Error getting file list");
    EXPECT_EQ(boxes[0].text, "nobody is not online") << "not an empty list as if nothing were shared";
    EXPECT_EQ(main->Status(), Ready);

    // The server still receives but sends nothing, so the search ends by its own time limit.
    server.SetSilent(true);
    Search("song");
    boxes = PMTakeMessageBoxRecords();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Search Error");
    EXPECT_EQ(boxes[0].text, "Error waiting for search response: Connection timed out");
    EXPECT_EQ(main->Status(), Ready);
    // Answers are turned on again, so that the server is as it was before.
    server.SetSilent(false);
}

TEST_F(SearchPageTest, AWorkerEndingOnADeadSessionLeavesTheStatusDisconnected)
{
    // Without reconnecting by itself, which would count down instead.
    main->SocialSettings().autoReconnect = false;
    // Both cases must leave the Login button usable, which is the way back from a dead session.
    auto loginEnabled = [&] { return WinIsWindowEnabled(WinWindowFromID(main->LoginPage().hwnd, IdLoginButton)) != 0; };
    struct {
        const char* what;
        std::function<void()> start;
        const char* caption;
    } cases[] = {
        // The pop-up menus stay available after a logout.
        {"browse after a logout",
            [&] {
                // The logout comes first, so the browse starts with no connection at all.
                apptest::Click(main->LoginPage(), IdLogoutButton);
                main->ListUserFiles("dave");
            },
            "Error getting file list"},
        {"search whose connection is lost",
            [&] {
                // Without an answer the search is still running when the connection is cut.
                server.SetSilent(true);
                apptest::Click(page(), IdSearchButton);
                // The search thread reads the words through the window thread.
                ASSERT_TRUE(testsupport::WaitForEvents([&] { return LastSearchPayload().size() > 0; }, 3000));
                // Cut once the search has reached the server, so that it is the wait for results
                // that fails.
                server.Drop("ann");
            },
            "Search Error"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The search case turns answers off, and the login below needs them.
        server.SetSilent(false);
        ASSERT_TRUE(LoginAs("ann"));
        // Drops what the case before and the login recorded, so that the caption searched for
        // below comes from this case.
        PMTakeMessageBoxRecords();
        page().songEntry.SetText("song");
        c.start();
        ASSERT_TRUE(WaitReady());
        ASSERT_TRUE(testsupport::WaitForEvents([&] { return !main->Server().IsConnected(); }, 3000));
        // The result is not checked here, because the two checks that follow tell which of the
        // conditions failed.
        testsupport::WaitForEvents([&] { return main->Status() == Disconnected && loginEnabled(); }, 3000);
        EXPECT_EQ(main->Status(), Disconnected);
        EXPECT_TRUE(loginEnabled()) << "the user can log in again";
        // Other boxes may be shown as well, so it is enough that one has the expected caption.
        bool shown = false;
        for (const auto& box : PMTakeMessageBoxRecords())
            shown |= box.caption == c.caption;
        EXPECT_TRUE(shown) << c.caption;
    }
    server.SetSilent(false);
}

TEST_F(SearchPageTest, BrowsingAHundredThousandFilesKeepsTheWindowAnswering)
{
    napstertest::VirtualUser big;
    big.nick = "big";
    for (int i = 0; i < 100000; ++i)
        big.files.push_back(File(("C:\\mp3\\file " + std::to_string(i) + ".mp3").c_str(), 128));
    server.AddVirtualUser(big);
    ASSERT_TRUE(LoginAs("ann"));
    // The test server makes the whole list before its first line: under
    // ThreadSanitizer that takes longer than the shortened reply wait.
    main->Server().Settings().replySeconds *= testsupport::SanitizerSlowdown;

    auto start = std::chrono::steady_clock::now();
    main->ListUserFiles("big");
    // The window thread keeps serving its queue meanwhile: a posted message
    // is answered long before the fill ends.
    int longestGapMs = 0;
    auto last = std::chrono::steady_clock::now();
    while (page().WorkersRunning() != 0) {
        testsupport::ProcessEventsFor(5);
        auto now = std::chrono::steady_clock::now();
        int gap = int(std::chrono::duration_cast<std::chrono::milliseconds>(now - last).count());
        longestGapMs = std::max(longestGapMs, gap);
        last = now;
        ASSERT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(120));
    }
    auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    EXPECT_EQ(page().results.RecordCount(), 100000);
    std::printf("browse of 100000 files: %lld ms, longest pause of the window %d ms\n", (long long)took.count(),
        longestGapMs);
    EXPECT_LT(longestGapMs, 3000);
}

TEST_F(SearchPageTest, DoubleClickStartsNothingWhileAnotherRequestRuns)
{
    ASSERT_TRUE(LoginAs("ann"));
    Search("Band - Song");
    PMRecord record;
    record.key = page().results.ShownKeys()[0];
    // Built by hand, as the list would send it for a double click.
    NOTIFYRECORDENTER enter{page().results.hwnd, 0, &record};
    // The status is set directly and no request is really running, so a worker started by the
    // double click would be the only one.
    for (uint8_t busy : {uint8_t(Searching), uint8_t(InitiatingDownload), uint8_t(LoggingIn)}) {
        main->SetStatus(busy);
        WinSendMsg(page().hwnd, WM_CONTROL, MPFROM2SHORT(IdResultList, CN_ENTER), MPFROMP(&enter));
        EXPECT_EQ(page().WorkersRunning(), 0);
        // The refused double click must not touch the status of the request that is running.
        EXPECT_EQ(main->Status(), busy);
    }
    main->SetStatus(Ready);
    // Type 203 asks for a download.
    for (const auto& m : server.ReceivedFrom("ann"))
        EXPECT_NE(m.type, 203) << "no download request was sent";
}

// Enter on the selected result, or Download in its pop-up menu, sends the
// same request as a double click.
void SearchPageTest::ExpectDownloadRequest(bool enter)
{
    ASSERT_TRUE(LoginAs("ann"));
    Search("Band - Song");
    PMContainerDetailCtrl& list = page().results;
    // Found by name, since its row depends on the sort order.
    LONG key = -1;
    for (LONG k : list.ShownKeys())
        if (list.ShownText(k, SearchColFileName) == "band - Song B.mp3")
            key = k;
    ASSERT_GE(key, 0);
    if (enter) {
        list.SelectRecord(key);
        QWidget* w = pmq::Widget(list.hwnd);
        ASSERT_NE(w, nullptr);
        // The key goes to the list widget itself, so the whole way from the key press to the
        // request is covered.
        w->setFocus();
        QTest::keyClick(w, Qt::Key_Return);
    } else {
        ChooseFromMenu(page().hwnd, IdResultList, key, CmdDownloadResult);
    }
    // Filled inside the wait below, which ends as soon as a request has been seen.
    std::string payload;
    EXPECT_TRUE(testsupport::WaitForEvents(
        [&] {
            for (const auto& m : server.ReceivedFrom("ann"))
                if (m.type == 203)
                    payload = m.payload;
            return !payload.empty();
        },
        5000));
    // The request names the owner and the full path, although the list shows the base name only.
    EXPECT_EQ(payload, "carol \"C:\\mp3\\band - Song B.mp3\"");
    // Carol never pushes the file: end the wait for her.
    main->Server().Disconnect();
    // The worker must end before the test does, as it works on the page.
    EXPECT_TRUE(testsupport::WaitForEvents([&] { return page().WorkersRunning() == 0; }, 10000));
    // Boxes caused by cutting the connection are of no interest here.
    PMTakeMessageBoxRecords();
}

TEST_F(SearchPageTest, EnterDownloadsTheSelectedResult) { ExpectDownloadRequest(true); }

TEST_F(SearchPageTest, DownloadInThePopUpMenuDownloadsTheResult) { ExpectDownloadRequest(false); }

// A result downloaded whole already asks before anything starts: Cancel
// leaves it, OK downloads a second copy (where it goes: PartialFilesTest).
TEST_F(SearchPageTest, AResultDownloadedAlreadyAsksBeforeDownloadingAgain)
{
    ASSERT_TRUE(LoginAs("ann"));
    const std::string first = DownloadDir() + "/band - Song B.mp3";
    xfertest::WriteFile(first, std::string(400000, 'x'));
    Search("Band - Song");
    PMContainerDetailCtrl& list = page().results;
    LONG key = -1;
    for (LONG k : list.ShownKeys())
        if (list.ShownText(k, SearchColFileName) == "band - Song B.mp3")
            key = k;
    ASSERT_GE(key, 0);
    auto requests = [&] {
        int n = 0;
        for (const auto& m : server.ReceivedFrom("ann"))
            n += m.type == 203;
        return n;
    };
    PMTakeMessageBoxRecords();
    PMSetMessageBoxAutoAnswer(true, MBID_CANCEL);
    ChooseFromMenu(page().hwnd, IdResultList, key, CmdDownloadResult);
    ASSERT_TRUE(testsupport::WaitForEvents([&] { return page().WorkersRunning() == 0 && main->Status() == Ready; }));
    auto boxes = PMTakeMessageBoxRecords();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Downloaded already");
    EXPECT_NE(boxes[0].text.find("band - Song B.mp3 is downloaded already"), std::string::npos) << boxes[0].text;
    EXPECT_EQ(requests(), 0);
    EXPECT_EQ(main->Transfers().Transfers().Count(), 0) << "no row for it";

    PMSetMessageBoxAutoAnswer(true, MBID_OK);
    ChooseFromMenu(page().hwnd, IdResultList, key, CmdDownloadResult);
    EXPECT_TRUE(testsupport::WaitForEvents([&] { return requests() == 1; }, 5000));
    EXPECT_TRUE(PMTakeMessageBoxRecords().size() == 1u) << "asked once more, and nothing else";
    EXPECT_EQ(std::filesystem::file_size(first), 400000u) << "the first copy stays as it was";
    main->Server().Disconnect();
    EXPECT_TRUE(testsupport::WaitForEvents([&] { return page().WorkersRunning() == 0; }, 10000));
    PMSetMessageBoxAutoAnswer(true, 0);
    PMTakeMessageBoxRecords();
}

TEST_F(SearchPageTest, TheFilterNarrowsTheShownResultsAsTheUserTypes)
{
    ASSERT_TRUE(LoginAs("ann"));
    Search("Band - Song");
    PMContainerDetailCtrl& list = page().results;
    ASSERT_EQ(list.ShownKeys().size(), 4u);
    // The keys are typed into the widget behind the entry field, so the list is narrowed by the
    // field's own change events.
    QWidget* field = pmq::Widget(page().filterEntry.hwnd);
    ASSERT_NE(field, nullptr);

    // Any text column counts, in any case; the results all stay.
    QTest::keyClicks(field, "SONG D");
    EXPECT_EQ(ShownColumn(list, SearchColFileName), (std::vector<std::string>{"Band - Song D.mp3"}));
    // The filter hides rows but removes none.
    EXPECT_EQ(list.RecordCount(), 4);
    // Six characters, the length of "SONG D".
    for (int i = 0; i < 6; ++i)
        QTest::keyClick(field, Qt::Key_Backspace);
    EXPECT_EQ(list.ShownKeys().size(), 4u);
    QTest::keyClicks(field, "carol");
    EXPECT_EQ(ShownColumn(list, SearchColNick), (std::vector<std::string>{"carol", "carol", "carol"}));

    // Sorting and a new search keep the narrowing.
    WinSendMsg(page().hwnd, WM_COMMAND, MPFROMSHORT(CmdSortByBitRate), 0);
    // Dave's 160 stays hidden while the others are sorted.
    EXPECT_EQ(ShownColumn(list, SearchColBitRate), (std::vector<std::string>{"64", "128", "192"}));
    // Fills the field with the search words, not the filter, which still holds "carol".
    Search("Song");
    // All four results were taken into the list, though three are shown.
    EXPECT_EQ(list.RecordCount(), 4);
    EXPECT_EQ(ShownColumn(list, SearchColNick), (std::vector<std::string>{"carol", "carol", "carol"}));

    // A row that goes out of sight is not left selected for Enter.
    for (int i = 0; i < 5; ++i)
        QTest::keyClick(field, Qt::Key_Backspace);
    LONG dave = -1;
    for (LONG k : list.ShownKeys())
        if (list.ShownText(k, SearchColNick) == "dave")
            dave = k;
    ASSERT_GE(dave, 0);
    // Dave's row is visible now and is selected before the filter hides it.
    list.SelectRecord(dave);
    QTest::keyClicks(field, "carol");
    // -1 means that nothing is selected.
    EXPECT_EQ(list.SelectedKey(), -1);
    // Added to what is there, the filter becomes "carolzzz", which matches no row.
    QTest::keyClicks(field, "zzz");
    EXPECT_TRUE(list.ShownKeys().empty());
}

// Each search and each browse keeps its results in a tab of its own: a browse
// no longer takes a search's results away, and commands act on the tab shown.
TEST_F(SearchPageTest, EachSearchAndBrowseKeepsItsOwnTab)
{
    ASSERT_TRUE(LoginAs("ann"));
    PMContainerDetailCtrl& list = page().results;
    PMCtrl& tabs = page().resultTabs;
    auto settle = [&] { return testsupport::WaitForEvents([&] { return page().WorkersRunning() == 0; }, 5000); };
    const std::vector<std::string> songs{"Band - song a.mp3", "band - Song B.mp3", "Band - Song c.mp3",
        "Band - Song D.mp3"};

    Search("Band - Song");
    main->ListUserFiles("dave");
    ASSERT_TRUE(WaitReady());
    ASSERT_TRUE(settle());
    ASSERT_EQ(tabs.ItemCount(), 2);
    EXPECT_EQ(tabs.ItemText(0), "Band - Song (4)");
    EXPECT_EQ(tabs.ItemText(1), "dave (1)");
    EXPECT_EQ(tabs.SelectedItem(), 1) << "the new tab comes to the front";
    EXPECT_EQ(ShownColumn(list, SearchColFileName), (std::vector<std::string>{"Band - Song D.mp3"}));
    EXPECT_EQ(main->Server().Results().Count(), 0) << "the results moved to the tab";

    tabs.SelectItem(0);
    ASSERT_TRUE(settle());
    EXPECT_EQ(ShownColumn(list, SearchColFileName), songs) << "the search's results are still there";
    LONG key = -1;
    for (LONG k : list.ShownKeys())
        if (list.ShownText(k, SearchColFileName) == "band - Song B.mp3")
            key = k;
    ASSERT_GE(key, 0);
    ChooseFromMenu(page().hwnd, IdResultList, key, CmdDownloadResult);
    std::string payload;
    EXPECT_TRUE(testsupport::WaitForEvents(
        [&] {
            for (const auto& m : server.ReceivedFrom("ann"))
                if (m.type == 203)
                    payload = m.payload;
            return !payload.empty();
        },
        5000));
    EXPECT_EQ(payload, "carol \"C:\\mp3\\band - Song B.mp3\"") << "the file of the tab shown";
    // Carol never pushes the file: end the wait for her.
    main->Server().Disconnect();
    EXPECT_TRUE(testsupport::WaitForEvents([&] { return page().WorkersRunning() == 0; }, 10000));
    PMTakeMessageBoxRecords();

    // Closing the shown tab shows the one that takes its place.
    WinSendMsg(page().hwnd, WM_CONTROL, MPFROM2SHORT(IdResultTabs, TBN_CLOSE), MPFROMLONG(0));
    ASSERT_TRUE(settle());
    ASSERT_EQ(tabs.ItemCount(), 1);
    EXPECT_EQ(tabs.ItemText(0), "dave (1)");
    EXPECT_EQ(ShownColumn(list, SearchColFileName), (std::vector<std::string>{"Band - Song D.mp3"}));
}

TEST_F(SearchPageTest, ASearchThatFindsNothingSaysSoInItsTab)
{
    ASSERT_TRUE(LoginAs("ann"));
    Search("no such song");
    ASSERT_EQ(page().resultTabs.ItemCount(), 1);
    EXPECT_EQ(page().resultTabs.ItemText(0), "No results for no such song");
    EXPECT_EQ(Cell(CellStatus), "Ready");
    EXPECT_EQ(page().results.RecordCount(), 0);
    // The last tab closed: an empty list, and searching goes on as before.
    WinSendMsg(page().hwnd, WM_CONTROL, MPFROM2SHORT(IdResultTabs, TBN_CLOSE), MPFROMLONG(0));
    EXPECT_EQ(page().resultTabs.ItemCount(), 0);
    Search("Band - Song");
    EXPECT_EQ(page().results.RecordCount(), 4);
    EXPECT_EQ(Cell(CellStatus), "Ready");
}

// A result the user has already (same last name part and size in the
// download directory) is marked where a partial one shows "*".
TEST_F(SearchPageTest, AResultAlreadyInTheDownloadDirectoryIsMarked)
{
    std::ofstream(DownloadDir() + "band - song a.MP3", std::ios::binary) << std::string(400000, 'x');
    std::ofstream(DownloadDir() + "Band - Song c.mp3", std::ios::binary) << std::string(399999, 'x');
    ASSERT_TRUE(LoginAs("ann"));
    Search("Band - Song");
    PMContainerDetailCtrl& list = page().results;
    ASSERT_EQ(ShownColumn(list, SearchColFileName),
        (std::vector<std::string>{"Band - song a.mp3", "band - Song B.mp3", "Band - Song c.mp3", "Band - Song D.mp3"}));
    EXPECT_EQ(ShownColumn(list, SearchColPartial),
        (std::vector<std::string>{ResultMarkText(ResultMark::Had), "", "", ""}))
        << "c differs in size";
}

// The toggle shows one row per file with its number of sources; a grouped
// row's download goes on from the next source when the first fails.
TEST_F(SearchPageTest, GroupedResultsShowOneRowPerFileAndDownloadFromTheNextSource)
{
    ASSERT_TRUE(LoginAs("ann"));
    server.SetHook(200, [](const std::string&, const napstertest::NapsterTestMsg&) {
        const char* a = "0123456789abcdef0123456789abcdef";
        return std::vector<napstertest::NapsterTestMsg>{
            {201, std::string("\"C:\\x\\One.mp3\" ") + a + " 1000 128 44100 60 gina 16777343 6"},
            {201, std::string("\"D:\\One copy.mp3\" ") + a + " 1000 128 44100 60 hank 16777343 4"},
            {201, "\"C:\\Two.mp3\" 00 2000 128 44100 60 ida 16777343 6"},
            {201, "\"E:\\two.MP3\" 00 2000 128 44100 60 jim 16777343 6"},
            {201, "\"C:\\Three.mp3\" 00 3000 128 44100 60 kim 16777343 6"},
            {202, ""},
        };
    });
    Search("one two three");
    server.ClearHook(200);
    PMContainerDetailCtrl& list = page().results;
    auto settle = [&] { return testsupport::WaitForEvents([&] { return page().WorkersRunning() == 0; }, 5000); };
    ASSERT_EQ(list.RecordCount(), 5);

    page().groupCheck.SetChecked(true);
    WinSendMsg(page().hwnd, WM_CONTROL, MPFROM2SHORT(IdGroupResults, BN_CLICKED), 0);
    ASSERT_TRUE(settle());
    EXPECT_EQ(ShownColumn(list, SearchColFileName), (std::vector<std::string>{"One.mp3", "Three.mp3", "Two.mp3"}));
    EXPECT_EQ(ShownColumn(list, SearchColNick), (std::vector<std::string>{"2 sources", "kim", "2 sources"}));

    // Neither sharer is online: the first fails, the queue goes on from the
    // second without asking the server for sources.
    LONG key = list.ShownKeys()[0];
    ChooseFromMenu(page().hwnd, IdResultList, key, CmdDownloadResult);
    std::vector<std::string> asked;
    EXPECT_TRUE(testsupport::WaitForEvents(
        [&] {
            asked.clear();
            for (const auto& m : server.ReceivedFrom("ann"))
                if (m.type == 203)
                    asked.push_back(m.payload);
            return asked.size() >= 2;
        },
        8000));
    EXPECT_EQ(asked, (std::vector<std::string>{"gina \"C:\\x\\One.mp3\"", "hank \"D:\\One copy.mp3\""}));

    page().groupCheck.SetChecked(false);
    WinSendMsg(page().hwnd, WM_CONTROL, MPFROM2SHORT(IdGroupResults, BN_CLICKED), 0);
    ASSERT_TRUE(settle());
    EXPECT_EQ(list.RecordCount(), 5) << "flat again";
    PMTakeMessageBoxRecords();
}

// A browse shown as the sharer's folders: a double click opens a folder,
// ".." goes back up, and "Download folder" asks for every file below it.
TEST_F(SearchPageTest, ABrowseShownAsFoldersOpensThemAndDownloadsAWholeFolder)
{
    napstertest::VirtualUser frank;
    frank.nick = "frank";
    frank.files = {File("C:\\mp3\\Rock\\A.mp3", 128), File("C:\\mp3\\Rock\\Sub\\B.mp3", 128),
        File("C:\\mp3\\Jazz\\C.mp3", 128), File("C:\\mp3\\Loose.mp3", 128)};
    server.AddVirtualUser(frank);
    ASSERT_TRUE(LoginAs("ann"));
    main->ListUserFiles("frank");
    ASSERT_TRUE(WaitReady());
    PMContainerDetailCtrl& list = page().results;
    auto settle = [&] { return testsupport::WaitForEvents([&] { return page().WorkersRunning() == 0; }, 5000); };
    auto open = [&](const char* name) {
        for (LONG k : list.ShownKeys())
            if (list.ShownText(k, SearchColFileName) == name) {
                PMRecord record{k};
                NOTIFYRECORDENTER enter{list.hwnd, 0, &record};
                WinSendMsg(page().hwnd, WM_CONTROL, MPFROM2SHORT(IdResultList, CN_ENTER), MPFROMP(&enter));
                return settle();
            }
        ADD_FAILURE() << "no row " << name;
        return false;
    };
    page().folderCheck.SetChecked(true);
    WinSendMsg(page().hwnd, WM_CONTROL, MPFROM2SHORT(IdFolderView, BN_CLICKED), 0);
    ASSERT_TRUE(settle());
    EXPECT_EQ(ShownColumn(list, SearchColFileName), (std::vector<std::string>{"C:\\"}));
    ASSERT_TRUE(open("C:\\"));
    ASSERT_TRUE(open("mp3\\"));
    EXPECT_EQ(ShownColumn(list, SearchColFileName), (std::vector<std::string>{"..", "Jazz\\", "Rock\\", "Loose.mp3"}));
    EXPECT_EQ(ShownColumn(list, SearchColNick), (std::vector<std::string>{"", "1 file", "2 files", "frank"}));
    ASSERT_TRUE(open(".."));
    EXPECT_EQ(ShownColumn(list, SearchColFileName), (std::vector<std::string>{"..", "mp3\\"}));
    ASSERT_TRUE(open("mp3\\"));

    LONG rock = -1;
    for (LONG k : list.ShownKeys())
        if (list.ShownText(k, SearchColFileName) == "Rock\\")
            rock = k;
    ASSERT_GE(rock, 0);
    ChooseFromMenu(page().hwnd, IdResultList, rock, CmdDownloadFolder);
    std::string first;
    EXPECT_TRUE(testsupport::WaitForEvents(
        [&] {
            for (const auto& m : server.ReceivedFrom("ann"))
                if (m.type == 203)
                    first = m.payload;
            return !first.empty();
        },
        8000));
    EXPECT_EQ(first, "frank \"C:\\mp3\\Rock\\A.mp3\"");
    // Frank never pushes: once the wait ends, both files of the folder wait
    // in the queue for the connection.
    main->Server().Disconnect();
    EXPECT_TRUE(testsupport::WaitForEvents([&] { return page().WorkersRunning() == 0; }, 10000));
    std::vector<std::string> queued;
    for (const QueueRow& row : main->Transfers().Queue().Rows(0))
        queued.push_back(row.fileName.Text());
    std::sort(queued.begin(), queued.end());
    EXPECT_EQ(queued, (std::vector<std::string>{"A.mp3", "B.mp3"})) << "the folder and its subfolder, not Jazz";
    PMTakeMessageBoxRecords();
}

// The tabs, the toggles and a grouped row on screen, at 1x and 2x.
TEST_F(SearchPageTest, ScreenshotOfResultTabsAndGroupedRows)
{
    ASSERT_TRUE(LoginAs("ann"));
    Search("Band - Song");
    main->ListUserFiles("dave");
    ASSERT_TRUE(WaitReady());
    page().resultTabs.SelectItem(0);
    page().groupCheck.SetChecked(true);
    WinSendMsg(page().hwnd, WM_CONTROL, MPFROM2SHORT(IdGroupResults, BN_CLICKED), 0);
    ASSERT_TRUE(testsupport::WaitForEvents([&] { return page().WorkersRunning() == 0; }, 5000));
    // The test server gives every file one signature: same size, one file.
    EXPECT_EQ(ShownColumn(page().results, SearchColNick), (std::vector<std::string>{"4 sources"}));
    page().TurnToPage();
    testsupport::ProcessEventsFor(20);
    Screenshot(main->hwndFrame, "search-tabs.png");
}

// A kept search runs again on its own (the pause shortened here): a new
// match opens a tab behind the shown one and is notified.
TEST_F(SearchPageTest, AKeptSearchRunsAgainAndShowsAndNotifiesNewMatches)
{
    ASSERT_TRUE(LoginAs("ann"));
    page().Wishlist().SetInterval(0, 0);
    page().SetWishlistTick(50);
    Search("Band - Song");
    PMContainerDetailCtrl& list = page().results;
    ChooseFromMenu(page().hwnd, IdResultList, list.ShownKeys()[0], CmdWishlist);
    ASSERT_TRUE(testsupport::WaitForEvents([&] { return page().Wishlist().Contains("Band - Song"); }, 3000));
    EXPECT_EQ(main->Settings().wishlist, "Band - Song") << "kept in the profile";
    PMTakeNotifyRecords();

    napstertest::VirtualUser erin;
    erin.nick = "erin";
    erin.files = {File("E:\\new\\Band - Song E.mp3", 128, 500000)};
    server.AddVirtualUser(erin);
    ASSERT_TRUE(testsupport::WaitForEvents([&] { return page().resultTabs.ItemCount() == 2; }, 8000));
    EXPECT_EQ(page().resultTabs.ItemText(1), "Band - Song (1)");
    EXPECT_EQ(page().resultTabs.SelectedItem(), 0) << "the tab shown stays";
    EXPECT_EQ(list.RecordCount(), 4);
    std::vector<PMNotifyRecord> notes;
    EXPECT_TRUE(testsupport::WaitForEvents([&] {
        for (auto& n : PMTakeNotifyRecords())
            notes.push_back(n);
        return !notes.empty();
    }));
    ASSERT_FALSE(notes.empty());
    EXPECT_EQ(notes[0].title, "Wishlist");
    EXPECT_EQ(notes[0].text, "1 new result for Band - Song");

    // Dropped again: no more runs.
    ChooseFromMenu(page().hwnd, IdResultList, list.ShownKeys()[0], CmdWishlist);
    EXPECT_TRUE(testsupport::WaitForEvents([&] { return !page().Wishlist().Contains("Band - Song"); }, 3000));
    EXPECT_EQ(main->Settings().wishlist, "");
}

// Kept with downloading: what the search finds anew is asked for at once.
TEST_F(SearchPageTest, AKeptSearchThatDownloadsAsksForItsNewMatches)
{
    ASSERT_TRUE(LoginAs("ann"));
    page().Wishlist().SetInterval(0, 0);
    page().SetWishlistTick(50);
    Search("Band - Song");
    ChooseFromMenu(page().hwnd, IdResultList, page().results.ShownKeys()[0], CmdWishlistDownload);
    ASSERT_TRUE(testsupport::WaitForEvents([&] { return page().Wishlist().Downloads("Band - Song"); }, 3000));
    EXPECT_EQ(main->Settings().wishlistDownload, "Band - Song");

    napstertest::VirtualUser erin;
    erin.nick = "erin";
    erin.files = {File("E:\\new\\Band - Song E.mp3", 128, 500000)};
    server.AddVirtualUser(erin);
    std::string payload;
    EXPECT_TRUE(testsupport::WaitForEvents(
        [&] {
            for (const auto& m : server.ReceivedFrom("ann"))
                if (m.type == 203)
                    payload = m.payload;
            return !payload.empty();
        },
        8000));
    EXPECT_EQ(payload, "erin \"E:\\new\\Band - Song E.mp3\"") << "only the new match";
    PMTakeNotifyRecords();
    main->Server().Disconnect();
}
