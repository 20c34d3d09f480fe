// The Transfers page watching real downloads from peers the test plays:
// the states in order, the figures, a resumed "*" file, Kill, Clear and the
// status bar's counts. Also the screenshots of the pages with content.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <QRegularExpression>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "PagesTestSupport.h"
#include "app/accounts/AccountEditDlg.h"
#include "app/accounts/AccountsDlg.h"
#include "foundation/StdFile.h"
#include "library/FileAttributes.h"
#include "protocol/NapsterMessage.h"
#include "protocol/RemoteFile.h"
#include "toolkit/PMMenu.h"
#include "toolkit/PMMessageBox.h"
#include "toolkit/PMNotify.h"
#include "toolkit/PMShell.h"
#include "toolkit/PMWin.h"
#include "toolkit/internal/GuiThread.h"
#include "transfer/DownloadQueue.h"
#include "transfer/TransferFigures.h"
#include "transfer/TransferManager.h"

using namespace pagestest;

namespace {

class TransfersPageTest : public PagesTest {
protected:
    // A virtual user sharing one file that the sharer serves.
    void Share(const char* nick, const char* fileName, const std::string& content, const Sharer& sharer)
    {
        // Only the port is taken from sharer. The user exists on the server alone, while the bytes
        // come from whatever listens on that port, so the caller keeps the sharer alive until the
        // transfer has ended.
        napstertest::VirtualUser user;
        user.nick = nick;
        user.dataPort = sharer.Port();
        // 7 is the code that the user information dialog shows as Cable.
        user.linkSpeed = 7;
        napstertest::SharedFile f;
        f.fileName = fileName;
        f.md5 = Md5Field(content);
        f.size = (long long)content.size();
        f.bitRate = 128;
        f.frequency = 44100;
        f.length = 20;
        user.files = {f};
        server.AddVirtualUser(user);
    }
    // The digest comes from the length alone, so contents of equal length share one: 300000 bytes,
    // 493e0 in hex, give 000493e0000000010000000200000003-300000. Files to be told apart by digest
    // need different lengths. The buffer holds exactly 32 digits and the closing zero.
    static std::string Md5Field(const std::string& content)
    {
        // Any 32 digits will do for the server; a partial file records them.
        char digits[33];
        std::snprintf(digits, sizeof digits, "%08x%08x%08x%08x", unsigned(content.size()), 1u, 2u, 3u);
        return std::string(digits) + "-" + std::to_string(content.size());
    }

    // Searches and double-clicks the result with that name.
    void Download(const char* words, const char* shownName)
    {
        // An ASSERT in a helper leaves the helper, not the test that called it: the failure is
        // recorded and the test goes on with its next line.
        CSearchPage& page = main->SearchPage();
        page.songEntry.SetText(words);
        apptest::Click(page, IdSearchButton);
        ASSERT_TRUE(WaitReady());
        // -1 stands for not found. If several results have the name, the last one wins.
        LONG key = -1;
        for (LONG k : page.results.ShownKeys())
            if (page.results.ShownText(k, SearchColFileName) == shownName)
                key = k;
        ASSERT_GE(key, 0) << shownName;
        record.key = key;
        enter.pRecord = &record;
        // Sent, not posted, so the handler has run when the status is checked: InitiatingDownload
        // shows that the request was started, and the wait after it lets the request finish.
        WinSendMsg(page.hwnd, WM_CONTROL, MPFROM2SHORT(IdResultList, CN_ENTER), MPFROMP(&enter));
        EXPECT_EQ(main->Status(), InitiatingDownload);
        ASSERT_TRUE(WaitReady());
        EXPECT_EQ(main->Status(), Ready);
        // A message box at this point fails the test, so a test that expects one cannot use this
        // helper.
        for (const auto& box : PMTakeMessageBoxRecords())
            ADD_FAILURE() << box.caption << ": " << box.text;
    }

    std::string Shown(const char* fileName, int column) const
    {
        LONG key = TransferKey(fileName);
        return key < 0 ? std::string("(none)") : main->TransfersPage().transfers.ShownText(key, column).Text();
    }
    // A rate's text in bytes a second; -1 for none.
    static double RateOf(const std::string& text)
    {
        if (text.empty())
            return -1;
        double value = std::stod(text);
        return text.find("MB/s") != std::string::npos   ? value * 1048576
               : text.find("KB/s") != std::string::npos ? value * 1024
                                                        : value;
    }
    bool WaitStatus(const char* fileName, const char* status, int timeoutMs = 10000)
    {
        return testsupport::WaitForEvents([&] { return Shown(fileName, 2) == status; }, timeoutMs);
    }

    // enter.pRecord points at record; as members both stay valid after the helper that filled them
    // has returned.
    PMRecord record;
    NOTIFYRECORDENTER enter{};
};

}  // namespace

TEST_F(TransfersPageTest, ADownloadGoesThroughItsStatesWithSensibleFigures)
{
    std::string content = Mp3Bytes(300000, 7);
    Sharer sharer(content, 16384, 150);
    Share("carol", "C:\\mp3\\Band - Song.mp3", content, sharer);
    OpenPages();
    ASSERT_TRUE(LoginAs("ann"));
    PMTakeNotifyRecords();
    Download("Song", "Band - Song.mp3");

    ASSERT_TRUE(WaitStatus("Band - Song.mp3", "Downloading")) << Shown("Band - Song.mp3", 2);
    EXPECT_EQ(Shown("Band - Song.mp3", 1), "carol");
    EXPECT_TRUE(testsupport::WaitForEvents([&] { return Cell(CellDownloads) == "Downloads: 1"; }));
    EXPECT_EQ(Cell(CellUploads), "Uploads: 0");
    ASSERT_TRUE(testsupport::WaitForEvents([&] { return RateOf(Shown("Band - Song.mp3", 4)) > 0; }, 5000));
    EXPECT_TRUE(QRegularExpression("^(\\d+ B|[\\d.]+ [KM]B)/s$").match(Shown("Band - Song.mp3", 4).c_str()).hasMatch())
        << Shown("Band - Song.mp3", 4);
    EXPECT_TRUE(QRegularExpression("^[\\d.]+ K?B / 293.0 KB$").match(Shown("Band - Song.mp3", 3).c_str()).hasMatch())
        << Shown("Band - Song.mp3", 3);
    EXPECT_TRUE(QRegularExpression("^ ?\\d+:\\d\\d:\\d\\d$").match(Shown("Band - Song.mp3", 5).c_str()).hasMatch())
        << Shown("Band - Song.mp3", 5);

    main->TransfersPage().TurnToPage();
    testsupport::ProcessEventsFor(50);
    Screenshot(main->hwndFrame, "transfers-running.png");

    ASSERT_TRUE(WaitStatus("Band - Song.mp3", "Download Complete"));
    EXPECT_EQ(Shown("Band - Song.mp3", 3), "293.0 KB / 293.0 KB");
    EXPECT_EQ(Shown("Band - Song.mp3", 6), "100%");
    EXPECT_EQ(Shown("Band - Song.mp3", 4), "") << "an ended transfer shows no rate";
    EXPECT_EQ(Shown("Band - Song.mp3", 5), "") << "nor time left";
    EXPECT_TRUE(testsupport::WaitForEvents([&] { return Cell(CellDownloads) == "Downloads: 0"; }));
    EXPECT_TRUE(xfertest::SameBytes(xfertest::ReadFile(DownloadDir() + "Band - Song.mp3"), content));
    EXPECT_EQ(sharer.RequestLine(), "GET|ann \"C:\\mp3\\Band - Song.mp3\" 0");

    // The desktop hears of it once, by the file's name without the sharer's path.
    std::vector<PMNotifyRecord> notes;
    EXPECT_TRUE(testsupport::WaitForEvents([&] {
        for (auto& n : PMTakeNotifyRecords())
            notes.push_back(n);
        return !notes.empty();
    }));
    testsupport::ProcessEventsFor(50);
    for (auto& n : PMTakeNotifyRecords())
        notes.push_back(n);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].title, "Download complete");
    EXPECT_EQ(notes[0].text, "Band - Song.mp3 from carol");
}

TEST_F(TransfersPageTest, APartialFileIsMarkedAndResumed)
{
    std::string content = Mp3Bytes(300000, 8);
    Sharer sharer(content, 65536, 0);
    Share("carol", "C:\\mp3\\Half Done.mp3", content, sharer);
    std::string partial = DownloadDir() + "Half Done.mp3";
    xfertest::WriteFile(partial, content.substr(0, 200000));
    {
        // The attributes describe the whole file, not the 200000 bytes on disk: its full size, and
        // the same 32 digits that Share announces, without the size after the dash. The block ends
        // the life of the StdFile before the program works with the file itself.
        StdFile file(partial.c_str(), 1, 0);
        ASSERT_EQ(SetTextAttribute(file, "QMZ.Ostravel.FileSize", "300000"), 0);
        ASSERT_EQ(SetTextAttribute(file, "QMZ.Ostravel.MD5", Md5Field(content).substr(0, 32).c_str()), 0);
        ASSERT_EQ(SetTextAttribute(file, "QMZ.Ostravel.Search", "Half"), 0);
    }
    OpenPages();
    ASSERT_TRUE(LoginAs("ann"));
    Download("Half", "Half Done.mp3");
    PMContainerDetailCtrl& results = main->SearchPage().results;
    EXPECT_EQ(results.ShownText(results.ShownKeys()[0], SearchColPartial), "*");

    ASSERT_TRUE(WaitStatus("Half Done.mp3", "Download Complete")) << Shown("Half Done.mp3", 2);
    // 200000 - 128 = 199872. The last 128 bytes on disk are asked for again and must not be
    // appended twice, or the comparison below would find the file too long.
    EXPECT_EQ(sharer.RequestLine(), "GET|ann \"C:\\mp3\\Half Done.mp3\" 199872") << "128 bytes before the end";
    EXPECT_TRUE(xfertest::SameBytes(xfertest::ReadFile(partial), content));
}

TEST_F(TransfersPageTest, WithoutDigestsFromTheServerAPartialFileIsFoundByNameAndSize)
{
    // A server built without resume support sends 32 zeros as every digest;
    // the partial file was begun on such a server too, so it has none.
    server.Configure([](napstertest::WorldOptions& o) { o.zeroDigests = true; });
    std::string content = Mp3Bytes(300000, 11);
    Sharer sharer(content, 65536, 0);
    Share("carol", "C:\\mp3\\No Digest.mp3", content, sharer);
    std::string partial = DownloadDir() + "No Digest.mp3";
    xfertest::WriteFile(partial, content.substr(0, 200000));
    {
        StdFile file(partial.c_str(), 1, 0);
        ASSERT_EQ(SetTextAttribute(file, "QMZ.Ostravel.FileSize", "300000"), 0);
        ASSERT_EQ(SetTextAttribute(file, "QMZ.Ostravel.MD5", std::string(32, '0').c_str()), 0);
        ASSERT_EQ(SetTextAttribute(file, "QMZ.Ostravel.Search", "Digest"), 0);
    }
    OpenPages();
    ASSERT_TRUE(LoginAs("ann"));
    Download("Digest", "No Digest.mp3");
    PMContainerDetailCtrl& results = main->SearchPage().results;
    EXPECT_EQ(results.ShownText(results.ShownKeys()[0], SearchColPartial), "*");
    ASSERT_TRUE(WaitStatus("No Digest.mp3", "Download Complete")) << Shown("No Digest.mp3", 2);
    // An offset of 0 here would mean that the partial file was not recognised.
    EXPECT_EQ(sharer.RequestLine(), "GET|ann \"C:\\mp3\\No Digest.mp3\" 199872") << "resumed, not begun again";
    EXPECT_TRUE(xfertest::SameBytes(xfertest::ReadFile(partial), content));
}

TEST_F(TransfersPageTest, KillStopsTheSelectedTransferAndClearKeepsRunningOnes)
{
    std::string quick = Mp3Bytes(100000, 9);
    std::string slow = Mp3Bytes(400000, 10);
    Sharer quickSharer(quick, 65536, 0);
    Sharer slowSharer(slow, 2048, 100);
    Share("carol", "C:\\mp3\\Quick One.mp3", quick, quickSharer);
    Share("dave", "C:\\mp3\\Slow One.mp3", slow, slowSharer);
    OpenPages();
    ASSERT_TRUE(LoginAs("ann"));
    Download("Quick", "Quick One.mp3");
    ASSERT_TRUE(WaitStatus("Quick One.mp3", "Download Complete"));
    EXPECT_EQ(Shown("Quick One.mp3", 4), "") << "done: no rate";
    Download("Slow", "Slow One.mp3");
    ASSERT_TRUE(WaitStatus("Slow One.mp3", "Downloading"));

    main->TransfersPage().TurnToPage();
    testsupport::ProcessEventsFor(50);
    Screenshot(main->hwndFrame, "transfers.png");
    Screenshot(main->TransfersPage().hwnd, "transfers-page.png");

    apptest::Click(main->TransfersPage(), IdClearButton);
    ASSERT_TRUE(testsupport::WaitForEvents([&] { return TransferKey("Quick One.mp3") < 0; }));
    EXPECT_EQ(Shown("Slow One.mp3", 2), "Downloading") << "Clear leaves a running transfer";

    apptest::Click(main->TransfersPage(), IdKillButton);  // nothing selected: nothing happens
    testsupport::ProcessEventsFor(200);
    EXPECT_EQ(Shown("Slow One.mp3", 2), "Downloading");
    main->TransfersPage().transfers.SelectRecord(TransferKey("Slow One.mp3"));
    apptest::Click(main->TransfersPage(), IdKillButton);
    ASSERT_TRUE(WaitStatus("Slow One.mp3", "Download Aborted"));
    EXPECT_TRUE(testsupport::WaitForEvents([&] { return Cell(CellDownloads) == "Downloads: 0"; }));

    // The pop-up menu of a transfer acts on its nick.
    PMRecord rec;
    rec.key = TransferKey("Slow One.mp3");
    PMSetPopupMenuAutoChoice(true, CmdListFiles);
    WinSendMsg(main->TransfersPage().hwnd, WM_CONTROL, MPFROM2SHORT(IdTransferList, CN_CONTEXTMENU), MPFROMP(&rec));
    testsupport::ProcessEventsFor(50);
    ASSERT_TRUE(WaitReady());
    EXPECT_EQ(main->SearchPage().contextNick, "dave");
    EXPECT_EQ(main->Notebook().TopPageId(), main->SearchPage().pageId) << "the Search page comes to the top";
    PMSetPopupMenuAutoChoice(true, 0);

    CTransfersPage& page = main->TransfersPage();
    LONG slowKey = TransferKey("Slow One.mp3");
    UserInfoSeen seen = UserInfoFrom([&] { ChooseFromMenu(page.hwnd, IdTransferList, slowKey, CmdUserInfo); });
    EXPECT_EQ(seen.nick, "dave");
    EXPECT_EQ(seen.linkSpeed, "Cable") << "the whois answer reached the dialog";
    ChooseFromMenu(page.hwnd, IdTransferList, slowKey, CmdAddFriend);
    EXPECT_TRUE(testsupport::WaitForEvents(
        [&] { return std::string(main->ChatPage().FriendsText().Text()).find("dave") != std::string::npos; }, 3000));
    ChooseFromMenu(page.hwnd, IdTransferList, slowKey, CmdChat);
    EXPECT_TRUE(testsupport::WaitForEvents([&] { return main->ChatWindows().Find("dave") != nullptr; }, 3000));
    ExpectIgnoreAndPingFromMenu(page.hwnd, IdTransferList, slowKey, "dave");

    // F1 on the list is help for the page.
    OpenHelp();
    page.TurnToPage();
    testsupport::ProcessEventsFor(10);
    WinSendMsg(page.hwnd, WM_CONTROL, MPFROM2SHORT(IdTransferList, CN_HELP), 0);
    EXPECT_EQ(HelpPanel(), "Transfers");

    apptest::Click(main->TransfersPage(), IdClearButton);
    EXPECT_TRUE(testsupport::WaitForEvents([&] { return main->TransfersPage().transfers.RecordCount() == 0; }));
    // The menu of a transfer cleared meanwhile does nothing.
    seen = UserInfoFrom([&] { ChooseFromMenu(page.hwnd, IdTransferList, slowKey, CmdUserInfo); }, 500);
    EXPECT_EQ(seen.nick, "") << "no dialog for a transfer that is gone";
}

// A failed download says why in its row (the Reason column) and at the head
// of the row's pop-up menu, with the paths as the user writes them.
TEST_F(TransfersPageTest, AFailedDownloadShowsItsReasonInTheRowAndItsMenu)
{
    std::string content = Mp3Bytes(100000, 11);
    Sharer sharer(content, 65536, 0);
    Share("carol", "C:\\mp3\\Nowhere.mp3", content, sharer);
    OpenPages();
    // A plain file stands where the download directory should be, so nothing can be created below
    // it and the download fails on this side, not at the sharer.
    const std::string plain = Path("plain-file");
    xfertest::WriteFile(plain, "not a directory");
    ProcessSettings().SetDownloadDirectory(xfertest::ProgramPath(plain).c_str());
    main->ApplyProcessSettings();
    ASSERT_TRUE(LoginAs("ann"));
    PMTakeMessageBoxRecords();  // the login's note about the directory

    // Download is not used here, as it counts a message box as a failure; the boxes are thrown
    // away instead, and the row is what is checked.
    CSearchPage& search = main->SearchPage();
    search.songEntry.SetText("Nowhere");
    apptest::Click(search, IdSearchButton);
    ASSERT_TRUE(WaitReady());
    ASSERT_EQ(search.results.ShownKeys().size(), 1u);
    record.key = search.results.ShownKeys()[0];
    enter.pRecord = &record;
    WinSendMsg(search.hwnd, WM_CONTROL, MPFROM2SHORT(IdResultList, CN_ENTER), MPFROMP(&enter));
    ASSERT_TRUE(WaitReady());
    PMTakeMessageBoxRecords();

    ASSERT_TRUE(WaitStatus("Nowhere.mp3", "Download Failed")) << Shown("Nowhere.mp3", 2);
    std::string reason = Shown("Nowhere.mp3", TransferColReason);
    EXPECT_NE(reason.find(plain + " is a file, not a directory"), std::string::npos) << reason;
    EXPECT_EQ(reason.find("C:\\"), std::string::npos) << reason;

    // Drops menus recorded earlier, so that only this one is counted. Command 0 then opens the
    // menu without choosing anything.
    PMTakePopupRecords();
    ChooseFromMenu(main->TransfersPage().hwnd, IdTransferList, TransferKey("Nowhere.mp3"), 0);
    auto menus = PMTakePopupRecords();
    ASSERT_EQ(menus.size(), 1u);
    EXPECT_EQ(menus[0].heading, reason) << "the reason heads the row's menu";
}

TEST_F(TransfersPageTest, ClosingTheWindowDuringAPushWaitEndsAtOnceAndFreesTheListenPort)
{
    // No Sharer stands behind erin, so the push does not come and the request is still waiting
    // when the window closes.
    napstertest::VirtualUser erin;
    erin.nick = "erin";
    erin.dataPort = 0;  // firewalled: the download waits for her push
    napstertest::SharedFile f;
    f.fileName = "C:\\mp3\\Far Away.mp3";
    f.md5 = Md5Field(std::string(5000, 'x'));
    f.size = 5000;
    f.bitRate = 128;
    f.frequency = 44100;
    f.length = 20;
    erin.files = {f};
    server.AddVirtualUser(erin);
    OpenPages();
    ASSERT_TRUE(LoginAs("ann"));

    CSearchPage& page = main->SearchPage();
    page.songEntry.SetText("Far");
    apptest::Click(page, IdSearchButton);
    ASSERT_TRUE(WaitReady());
    ASSERT_EQ(page.results.RecordCount(), 1);
    record.key = page.results.ShownKeys()[0];
    enter.pRecord = &record;
    WinSendMsg(page.hwnd, WM_CONTROL, MPFROM2SHORT(IdResultList, CN_ENTER), MPFROMP(&enter));
    ASSERT_TRUE(WaitStatus("Far Away.mp3", "Pending")) << Shown("Far Away.mp3", 2);

    // As the user closes the program: the frame's close ends the message
    // loop, then the window goes with the request still waiting.
    auto start = std::chrono::steady_clock::now();
    // The message is queued before the loop starts, so RunMessageLoop finds it and returns.
    ASSERT_TRUE(WinPostMsg(main->hwnd, WM_CLOSE, 0, 0));
    main->RunMessageLoop();
    // main is null from here on, so helpers that read the pages must not be called any more. The
    // time measured includes this destruction, where the waiting request has to be given up.
    main.reset();
    auto took = std::chrono::steady_clock::now() - start;
    pmq::ResetShutdown();  // later tests need calls from other threads carried again
    EXPECT_LT(took, std::chrono::seconds(2))
        << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
    NetTcpSocket next;
    EXPECT_EQ(next.Listen(listenPort), 0) << "a copy started now can serve uploads";
    PMTakeMessageBoxRecords();
}

TEST_F(TransfersPageTest, ScreenshotsOfTheLoginAndSearchPagesAndTheAccountsDialog)
{
    napstertest::VirtualUser carol;
    carol.nick = "carol";
    carol.linkSpeed = 8;
    for (const char* name : {"Band - First Song.mp3", "Band - Second Song.mp3", "Other Band - A Song.mp3"}) {
        napstertest::SharedFile f;
        f.fileName = std::string("C:\\music\\") + name;
        f.md5 = "00112233445566778899aabbccddeeff-4500000";
        f.size = 4500000;
        f.bitRate = 128;
        f.frequency = 44100;
        f.length = 281;
        carol.files.push_back(f);
    }
    server.AddVirtualUser(carol);
    OpenPages();
    AddAccount("Home", "127.0.0.1:8875", "ann", "pw");
    AddAccount("Test server", ServerText().c_str(), "ann", "pw");
    ASSERT_TRUE(LoginAs("ann"));
    main->LoginPage().AppendLog("Broadcast message from admin: maintenance at noon");
    testsupport::ProcessEventsFor(50);
    Screenshot(main->hwndFrame, "login.png");
    Screenshot(main->LoginPage().hwnd, "login-page.png");

    main->SearchPage().TurnToPage();
    main->SearchPage().songEntry.SetText("Song");
    apptest::Click(main->SearchPage(), IdSearchButton);
    ASSERT_TRUE(WaitReady());
    testsupport::ProcessEventsFor(50);
    Screenshot(main->hwndFrame, "search.png");
    Screenshot(main->SearchPage().hwnd, "search-page.png");

    CAccountsDlg accounts(*main, *main, *main, &main->LoginPage());
    CNapsterAccount fresh("", DefaultMetaServer);
    pagestest::Steps steps({
        [&] {
            if (!accounts.hwnd)
                return false;
            testsupport::ProcessEventsFor(30);
            Screenshot(accounts.hwnd, "accounts.png");
            WinPostMsg(accounts.hwnd, WM_COMMAND, MPFROMSHORT(IdNewAccount), 0);
            return true;
        },
        [&] {
            if (!accounts.editing || !accounts.editing->hwnd)
                return false;
            testsupport::ProcessEventsFor(30);
            Screenshot(accounts.editing->hwnd, "account-edit.png");
            WinPostMsg(accounts.editing->hwnd, WM_COMMAND, MPFROMSHORT(DID_CANCEL), 0);
            return true;
        },
        [&] {
            if (accounts.editing)
                return false;
            WinPostMsg(accounts.hwnd, WM_COMMAND, MPFROMSHORT(DID_OK), 0);
            return true;
        },
    });
    EXPECT_EQ(accounts.Process(), DID_OK);
    EXPECT_TRUE(steps.Done());
}

namespace {
std::vector<std::string> openedFolders;
bool FolderOpened(const char* path)
{
    openedFolders.push_back(path);
    return true;
}
bool NoFileManager(const char*) { return false; }
}  // namespace

// Pause stops the download and keeps its partial file; the row shows how
// much is on disk and no rate; Resume asks the sharer for the rest from the
// file's end (less the overlap the receiver checks).
TEST_F(TransfersPageTest, PauseKeepsThePartialFileAndResumeGoesOnFromItsEnd)
{
    std::string content = Mp3Bytes(300000, 12);
    auto slow = std::make_unique<Sharer>(content, 4096, 100);
    Share("dave", "C:\\mp3\\Paused One.mp3", content, *slow);
    OpenPages();
    ASSERT_TRUE(LoginAs("ann"));
    CTransfersPage& page = main->TransfersPage();
    apptest::Click(page, IdPauseButton);
    EXPECT_EQ(Cell(CellStatus), "Select a download first");

    Download("Paused", "Paused One.mp3");
    ASSERT_TRUE(WaitStatus("Paused One.mp3", "Downloading"));
    ASSERT_TRUE(testsupport::WaitForEvents([&] { return Shown("Paused One.mp3", 3).rfind("0 B", 0) != 0; }, 5000));
    page.transfers.SelectRecord(TransferKey("Paused One.mp3"));
    apptest::Click(page, IdPauseButton);
    ASSERT_TRUE(WaitStatus("Paused One.mp3", "Paused")) << Shown("Paused One.mp3", 2);
    EXPECT_TRUE(testsupport::WaitForEvents([&] { return Cell(CellDownloads) == "Downloads: 0"; }));
    const std::string partial = DownloadDir() + "Paused One.mp3.part";
    const size_t kept = xfertest::ReadFile(partial).size();
    EXPECT_GT(kept, 0u) << "the partial file stays";
    EXPECT_LT(kept, content.size());
    EXPECT_TRUE(QRegularExpression("^[\\d.]+ KB / 293.0 KB$").match(Shown("Paused One.mp3", 3).c_str()).hasMatch())
        << "the part on disk: " << Shown("Paused One.mp3", 3);
    EXPECT_EQ(Shown("Paused One.mp3", 4), "");
    EXPECT_EQ(Shown("Paused One.mp3", 5), "");
    testsupport::ProcessEventsFor(300);
    EXPECT_EQ(Shown("Paused One.mp3", 2), "Paused") << "it waits for the user";
    Screenshot(main->hwndFrame, "transfers-paused.png");

    // Clear leaves a paused download.
    apptest::Click(page, IdClearButton);
    testsupport::ProcessEventsFor(200);
    EXPECT_EQ(Shown("Paused One.mp3", 2), "Paused");

    slow.reset();
    server.RemoveVirtualUser("dave");
    Sharer fast(content, 65536, 0);
    Share("dave", "C:\\mp3\\Paused One.mp3", content, fast);
    page.transfers.SelectRecord(TransferKey("Paused One.mp3"));
    apptest::Click(page, IdResumeButton);
    ASSERT_TRUE(WaitStatus("Paused One.mp3", "Download Complete")) << Shown("Paused One.mp3", 2);
    EXPECT_EQ(fast.RequestLine(), "GET|ann \"C:\\mp3\\Paused One.mp3\" " + std::to_string(kept - 128));
    EXPECT_TRUE(xfertest::SameBytes(xfertest::ReadFile(DownloadDir() + "Paused One.mp3"), content))
        << "the whole file under its final name";
}

// "Open containing folder" says in the status bar when it cannot.
TEST_F(TransfersPageTest, OpenContainingFolderSaysWhenItCannot)
{
    std::string content = Mp3Bytes(50000, 13);
    Sharer sharer(content, 65536, 0);
    Share("carol", "C:\\mp3\\Folder Song.mp3", content, sharer);
    OpenPages();
    ASSERT_TRUE(LoginAs("ann"));
    Download("Folder", "Folder Song.mp3");
    ASSERT_TRUE(WaitStatus("Folder Song.mp3", "Download Complete"));
    CTransfersPage& page = main->TransfersPage();
    LONG key = TransferKey("Folder Song.mp3");

    openedFolders.clear();
    PMSetOpenFolderHook(FolderOpened);
    ChooseFromMenu(page.hwnd, IdTransferList, key, CmdOpenFolder);
    testsupport::ProcessEventsFor(50);
    ASSERT_EQ(openedFolders.size(), 1u) << Cell(CellStatus);
    EXPECT_EQ(openedFolders[0] + "Folder Song.mp3", DownloadDir() + "Folder Song.mp3");

    PMSetOpenFolderHook(NoFileManager);
    ChooseFromMenu(page.hwnd, IdTransferList, key, CmdOpenFolder);
    testsupport::ProcessEventsFor(50);
    EXPECT_EQ(Cell(CellStatus).rfind("No file manager could open ", 0), 0u) << Cell(CellStatus);

    PMSetOpenFolderHook(FolderOpened);
    std::filesystem::rename(DownloadDir(), DownloadDir().substr(0, DownloadDir().size() - 1) + "-moved");
    ChooseFromMenu(page.hwnd, IdTransferList, key, CmdOpenFolder);
    testsupport::ProcessEventsFor(50);
    EXPECT_EQ(openedFolders.size(), 1u) << "nothing to open";
    EXPECT_EQ(Cell(CellStatus).rfind("The folder is not there: ", 0), 0u) << Cell(CellStatus);
    PMSetOpenFolderHook(nullptr);
}

// Move up and down change the order in which waiting downloads start, and
// the page shows them in that order; Clear takes the ones that gave up.
TEST_F(TransfersPageTest, MovedDownloadsShowInTheirNewOrderOfStart)
{
    OpenPages();
    ASSERT_TRUE(LoginAs("ann"));
    CTransfersPage& page = main->TransfersPage();
    CDownloadQueue& queue = main->Transfers().Queue();
    // Nobody shares them now: each waits for its next try. Asked from a
    // worker, as the Search page asks: the request waits for the server.
    std::atomic<int> queuedCount{0};
    std::thread asker([&] {
        for (const char* name : {"First", "Second", "Third"}) {
            std::string payload = std::string("\"C:\\mp3\\") + name
                                  + ".mp3\" 0123456789abcdef0123456789abcdef-1000 1000 128 44100 20 nobody 16777343 0";
            CRemoteFile result(&main->Session().Server(), CNapsterMessage(MsgFound, payload.c_str()), "x");
            if (queue.Download(result).start == DownloadQueued)
                ++queuedCount;
        }
    });
    testsupport::WaitForEvents([&] { return queuedCount.load() == 3; }, 8000);
    asker.join();
    ASSERT_EQ(queuedCount.load(), 3);
    auto shownOrder = [&] {
        std::vector<std::string> names;
        for (LONG k : page.transfers.ShownKeys())
            names.push_back(page.transfers.ShownText(k, 0).Text());
        return names;
    };
    const std::vector<std::string> queued{"First.mp3", "Second.mp3", "Third.mp3"};
    ASSERT_TRUE(testsupport::WaitForEvents([&] { return shownOrder() == queued; })) << shownOrder().size();

    page.transfers.SelectRecord(TransferKey("Third.mp3"));
    apptest::Click(page, IdMoveUpButton);
    const std::vector<std::string> moved{"First.mp3", "Third.mp3", "Second.mp3"};
    EXPECT_TRUE(testsupport::WaitForEvents([&] { return shownOrder() == moved; })) << shownOrder()[1];
    ChooseFromMenu(page.hwnd, IdTransferList, TransferKey("First.mp3"), CmdMoveDown);
    const std::vector<std::string> again{"Third.mp3", "First.mp3", "Second.mp3"};
    EXPECT_TRUE(testsupport::WaitForEvents([&] { return shownOrder() == again; })) << shownOrder()[0];
    std::vector<std::string> inQueue;
    for (const QueueRow& r : queue.Rows(TransferSeconds()))
        inQueue.push_back(r.fileName.Text());
    EXPECT_EQ(inQueue, again) << "the queue's own order, in which they start";

    // The first cannot go further up; the status bar says why nothing moved
    // only when the row is no waiting download.
    page.transfers.SelectRecord(TransferKey("Third.mp3"));
    apptest::Click(page, IdMoveUpButton);
    testsupport::ProcessEventsFor(100);
    EXPECT_EQ(shownOrder(), again);
    Screenshot(main->hwndFrame, "transfers-queued.png");
}
