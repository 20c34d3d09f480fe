// The status table, help for each page, the layout of the client and the
// pages, and the Configuration page's controls.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QSpinBox>
#include <QTest>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <thread>

#include "MainWindowFixture.h"
#include "app/pages/PageLayout.h"
#include "app/resources/ResourceIds.h"
#include "app/resources/Resources.h"
#include "app/settings/PrfProfileStore.h"
#include "app/settings/ProcessSettings.h"
#include "tests/transfer/TransferTestSupport.h"
#include "toolkit/PMHelp.h"
#include "toolkit/PMWin.h"

using apptest::Click;
using apptest::ControlWidget;

namespace {

// Drives the main window's controls as a user would and checks that the page, the process settings
// and the server session agree afterwards. Changes go in through key presses, clicks or a
// control's text, and results are read back from the settings objects or the window itself. Much
// of the work happens in the event loop, so tests let it run after turning a page, resizing or
// starting a worker thread. The tables of cases run on one window, so a row can depend on the
// value the row before it left behind.
bool Enabled(const PMWindow& page, ULONG id) { return WinIsWindowEnabled(WinWindowFromID(page.hwnd, id)) != 0; }

}  // namespace

TEST_F(MainWindowTest, EachStatusSetsItsTextAndTheFourButtons)
{
    CQuendrixMainDlg& w = Open();
    struct Row {
        uint8_t code;
        const char* text;
        bool login, logout, search, channels;
    };
    // Ready opens everything but login, Disconnected opens login alone, and the three busy states
    // disable all four buttons, so no second request can be started from them.
    const Row rows[] = {
        {Ready, "Ready", false, true, true, true},
        {LoggingIn, "Logging in...", false, false, false, false},
        {Searching, "Searching...", false, false, false, false},
        {Disconnected, "Disconnected", true, false, false, false},
        {InitiatingDownload, "Initiating Download", false, false, false, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.text);
        w.SetStatus(r.code);
        EXPECT_EQ(w.Status(), r.code);
        EXPECT_EQ(w.StatusCell(CellStatus), r.text);
        EXPECT_EQ(Enabled(w.LoginPage(), IdLoginButton), r.login);
        EXPECT_EQ(Enabled(w.LoginPage(), IdLogoutButton), r.logout);
        EXPECT_EQ(Enabled(w.SearchPage(), IdSearchButton), r.search);
        EXPECT_EQ(Enabled(w.ChatPage(), IdChannelListButton), r.channels);
    }

    // A code beyond the table is kept, changes no text and disables all four.
    w.SetStatus(Ready);
    w.SetStatus(7);
    EXPECT_EQ(w.Status(), 7);
    EXPECT_EQ(w.StatusCell(CellStatus), "Ready");
    EXPECT_FALSE(Enabled(w.LoginPage(), IdLogoutButton));
    EXPECT_FALSE(Enabled(w.SearchPage(), IdSearchButton));

    // Disconnected empties the shared count, the server and the nick.
    w.sharedCount = 12;
    w.SetStatusCell(CellShared, "Shared: 12");
    w.SetStatusCell(CellServer, "Server: 127.0.0.1:8888");
    w.ShowLoggedInNick("ann");
    EXPECT_EQ(PMQueryWindowText(w.hwndFrame), "Quendrix v1.0a21 - ann");
    w.SetStatus(Disconnected);
    EXPECT_EQ(w.sharedCount.load(), 0);
    EXPECT_EQ(w.StatusCell(CellShared), "");
    EXPECT_EQ(w.StatusCell(CellServer), "");
    EXPECT_EQ(PMQueryWindowText(w.hwndFrame), "Quendrix v1.0a21");
}

TEST_F(MainWindowTest, SetStatusFromAWorkerThreadReachesTheWindow)
{
    CQuendrixMainDlg& w = Open();
    std::atomic<bool> done{false};
    std::thread worker([&] {
        w.SetStatus(Searching);
        done = true;
    });
    // The window's thread keeps handling events while the worker runs, and joins it after done is
    // set. Joining first would block this thread, and a worker waiting for it to carry out the
    // call would never finish.
    EXPECT_TRUE(testsupport::WaitForEvents([&] { return done.load(); }));
    worker.join();
    EXPECT_EQ(w.StatusCell(CellStatus), "Searching...");
    EXPECT_FALSE(Enabled(w.SearchPage(), IdSearchButton));
}

TEST_F(MainWindowTest, HelpShowsThePanelOfThePageOnTop)
{
    CQuendrixMainDlg& w = Open();
    HELPINIT init;
    init.pszHelpWindowTitle = "Quendrix Help";
    HWND help = WinCreateHelpInstance(1, &init);
    ASSERT_NE(help, NULLHANDLE);
    w.SetHelpInstance(help);

    struct Case {
        PMDialog* page;
        const char* panel;
        // False for Chat, which has no help button; its help is asked for by message instead.
        bool hasButton;
    };
    // The second entry is the panel name that the help instance must report once help is asked for
    // on that page.
    const Case cases[] = {
        {&w.LoginPage(), "Login", true},
        {&w.SearchPage(), "Search", true},
        {&w.TransfersPage(), "Transfers", true},
        {&w.ChatPage(), "Chat", false},
        {&w.ConfigurationPage(), "Configuration", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.panel);
        // Help follows the page on top, so the page must be turned to, and its events handled,
        // before help is requested.
        c.page->TurnToPage();
        testsupport::ProcessEventsFor(10);
        if (c.hasButton)
            Click(*c.page, IdHelpButton);  // the page's "Help" button
        else
            WinSendMsg(c.page->hwnd, WM_HELP, 0, 0);  // F1 on the page
        testsupport::ProcessEventsFor(10);
        EXPECT_STREQ(PMCurrentHelpPanel(help), c.panel);
    }

    // The dialogs' and windows' panels exist too, with some text.
    for (const char* name : {"Accounts", "accountedit", "channelwin"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(w.ShowHelpPanel(name));
        EXPECT_STREQ(PMCurrentHelpPanel(help), name);
    }
    // A floor of 100 characters catches a panel that exists but is empty or a mere stub.
    for (const PMHelpPanel& panel : HelpPanels())
        EXPECT_GT(std::strlen(panel.html), 100u) << panel.name;

    // The window lets go of the handle before the instance is destroyed, so no later help request
    // can reach a dead one.
    w.SetHelpInstance(NULLHANDLE);
    WinDestroyHelpInstance(help);
    // Without a help instance, help requests do nothing.
    EXPECT_FALSE(w.ShowHelpPanel("Login"));
    // There is no result to check: the request just has to return without harm.
    WinSendMsg(w.hwnd, WM_HELP, 0, 0);
}

TEST(PageLayoutTest, ListsKeepTheirCornerAndGrowToTheEdges)
{
    struct Case {
        const char* what;
        CPageBox got;
        CPageBox want;
    };
    const Case cases[] = {
        {"both", StretchBoth(600, 350, 10, 50), {10, 50, 580, 290}},
        {"both, small page", StretchBoth(15, 40, 10, 50), {10, 50, 0, 0}},
        {"height", StretchHeight(350, 10, 50, 190), {10, 50, 190, 290}},
        {"right part", StretchRightPart(600, 350, 220, 50, 10), {220, 50, 370, 290}},
        {"bar on a list", BarAbove({10, 50, 580, 290}, 24), {10, 340, 580, 24}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.got.x, c.want.x);
        EXPECT_EQ(c.got.y, c.want.y);
        EXPECT_EQ(c.got.cx, c.want.cx);
        EXPECT_EQ(c.got.cy, c.want.cy);
    }
}

TEST_F(MainWindowTest, ResizingKeepsTheNotebookAboveTheBarAndTheListsFollowThePage)
{
    CQuendrixMainDlg& w = Open();
    // The same window goes from 700 by 500 to 900 by 640, so the second round shows that the
    // layout follows a change and is not just right at the start.
    for (int size : {0, 1}) {
        int width = size ? 900 : 700, height = size ? 640 : 500;
        SCOPED_TRACE(width);
        w.PlaceFrame(20, 20, width, height);
        testsupport::ProcessEventsFor(50);
        // Both pages are brought to the top after the resize, so that they have been laid out at
        // the new size before their lists are measured. The casts give the list one common element
        // type.
        for (PMDialog* page : {static_cast<PMDialog*>(&w.LoginPage()), static_cast<PMDialog*>(&w.ChatPage())}) {
            page->TurnToPage();
            testsupport::ProcessEventsFor(20);
        }
        int clientW = 0, clientH = 0, barW = 0, barH = 0, nbX = 0, nbY = 0, nbW = 0, nbH = 0;
        w.GetSize(clientW, clientH);
        w.StatusBar()->GetSize(barW, barH);
        w.Notebook().GetPosition(nbX, nbY);
        w.Notebook().GetSize(nbW, nbH);
        EXPECT_GT(barH, 0);
        EXPECT_EQ(barW, clientW);
        EXPECT_EQ(nbX, 0);
        // Two bar heights are kept free below the notebook, and the rest of the client is its own.
        // With a bar of 20 and a client height of 440 it sits at 40 and is 400 high.
        EXPECT_EQ(nbY, 2 * barH);
        EXPECT_EQ(nbW, clientW);
        EXPECT_EQ(nbH, clientH - 2 * barH);

        int pageW = 0, pageH = 0;
        w.Notebook().PageSize(pageW, pageH);
        SWP log{}, friends{}, channels{};
        ASSERT_TRUE(WinQueryWindowPos(WinWindowFromID(w.LoginPage().hwnd, IdLoginLog), &log));
        // The list's own x serves as the margin: it is taken off on both sides of the width, and
        // once from the height after y.
        EXPECT_EQ(log.cx, pageW - 2 * log.x);
        EXPECT_EQ(log.cy, pageH - log.y - log.x);
        ASSERT_TRUE(WinQueryWindowPos(WinWindowFromID(w.ChatPage().hwnd, IdFriendList), &friends));
        ASSERT_TRUE(WinQueryWindowPos(WinWindowFromID(w.ChatPage().hwnd, IdChannelList), &channels));
        EXPECT_EQ(friends.cy, pageH - friends.y - friends.x);
        // The channel list does not start at the page's edge, so its x is no margin; the margin
        // comes from the friend list, which does.
        EXPECT_EQ(channels.cx, pageW - channels.x - friends.x);
        EXPECT_EQ(channels.cy, pageH - channels.y - friends.x);
    }
}

// Typed key by key: each text that is a port (1-65535) is taken at once;
// any other leaves the port in use and says what is allowed, and the field
// goes back to the port in use when the focus leaves it.
TEST_F(MainWindowTest, ListenPortTakesOnlyPortsAsTheUserTypes)
{
    CQuendrixMainDlg& w = Open();
    CConfigurationPage& page = w.ConfigurationPage();
    page.TurnToPage();
    // The Qt widget behind the control is needed because the keys must arrive one at a time;
    // setting the text in one go would skip the states in between.
    auto* field = qobject_cast<QLineEdit*>(ControlWidget(page, IdListenPort));
    ASSERT_NE(field, nullptr);
    struct Case {
        const char* typed;
        int32_t port;  // in use afterwards
        bool refused;  // the last text is no port
    };
    // Rows build on each other. "99999" takes 9, 99, 999 and 9999, then refuses the fifth digit
    // because 99999 is above 65535, so 9999 stays. "0" is refused and still finds 9999. "12a34"
    // stops at 12, since no later text is a number, and a leading blank as in " 42" does no harm.
    const Case cases[] = {
        {"7000", 7000, false},
        {"6699x", 6699, true},
        {"abc", 6699, true},
        {"", 6699, true},
        {" 42", 42, false},
        {"12a34", 12, true},
        {"99999", 9999, true},
        {"0", 9999, true},
        {"65535", 65535, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        field->setFocus();
        // Clearing is itself a refused text: the port in use stays, which is all that the row with
        // the empty string tests.
        field->clear();
        QTest::keyClicks(field, c.typed);
        EXPECT_EQ(ProcessSettings().ListenPort(), c.port);
        // The session keeps its own copy of the port, which must change together with the process
        // setting.
        EXPECT_EQ(w.Server().Settings().listenPort, c.port);
        std::string notes = page.NotesText().Text();
        EXPECT_EQ(notes.find("a number from 1 to 65535") != std::string::npos, c.refused) << notes;
        if (c.refused) {
            // The note also has to name the port still in use, so the user can see what the
            // refused text left in force.
            EXPECT_NE(notes.find("The port stays " + std::to_string(c.port)), std::string::npos) << notes;
        }
    }
    // Leaving the field shows the port in use again.
    field->setFocus();
    field->clear();
    QTest::keyClicks(field, "letters");
    // Moving the focus to another field is what triggers the return: "letters" gives way to 65535
    // and the note disappears.
    PMCtrl(&page, IdShareDirectory).SetFocus();
    EXPECT_EQ(field->text().toStdString(), "65535");
    EXPECT_EQ(page.NotesText(), "");
    Close();
    CPrfProfileStore saved(ProfilePath().c_str());
    // Not a valid port, so a failed read cannot be mistaken for the saved value.
    int32_t port = -1;
    EXPECT_TRUE(ReadProfileLong(saved, ProfileAppSettings, "ListenPort", port));
    EXPECT_EQ(port, 65535);
}

TEST_F(MainWindowTest, MaxUploadsStaysWithinZeroToAThousand)
{
    CQuendrixMainDlg& w = Open();
    auto* spin = qobject_cast<QSpinBox*>(ControlWidget(w.ConfigurationPage(), IdMaxUploads));
    ASSERT_NE(spin, nullptr);
    struct Case {
        int set;
        int32_t stored;
    };
    // Values outside the range are pulled to its nearest end: 1001 becomes 1000 and -3 becomes 0.
    // The first row differs from the starting value of 5, because a spin box reports no change
    // when it is set to the value it already has.
    const Case cases[] = {{17, 17}, {0, 0}, {1000, 1000}, {1001, 1000}, {-3, 0}, {5, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.set);
        spin->setValue(c.set);
        EXPECT_EQ(ProcessSettings().MaxUploads(), c.stored);
        EXPECT_EQ(w.Server().Settings().maxUploads, c.stored);
    }
    // Typing beyond the range is refused by the field.
    spin->selectAll();
    QTest::keyClicks(spin, "5000");
    EXPECT_LE(ProcessSettings().MaxUploads(), 1000);
}

TEST_F(MainWindowTest, ConfigurationChangesTakeEffectInMemoryAtOnce)
{
    CQuendrixMainDlg& w = Open();
    CConfigurationPage& page = w.ConfigurationPage();

    struct Dir {
        const char* typed;
        const char* memory;
    };
    // A closing backslash is added if it is missing and not doubled if it is there. An empty text
    // stays empty instead of turning into a bare backslash, and a Linux path gets drive C: and
    // backslashes.
    const Dir dirs[] = {{"C:\\MP3", "C:\\MP3\\"}, {"C:\\MP3\\", "C:\\MP3\\"}, {"", ""},
        {"/home/ann/mp3", "C:\\home\\ann\\mp3\\"}};
    for (const Dir& d : dirs) {
        SCOPED_TRACE(d.typed);
        page.downloadDirectory.SetText(d.typed);
        EXPECT_EQ(ProcessSettings().DownloadDirectory(), d.memory);
        EXPECT_EQ(w.TransferSettings().DownloadDirectory(), d.memory);
    }

    page.shareDirectory.SetText("D:\\Music;E:\\More");
    EXPECT_EQ(w.Settings().shareDirectory, "D:\\Music;E:\\More");

    Click(page, IdRecurse);
    EXPECT_TRUE(w.Settings().recurseSubdirs);
    Click(page, IdRecurse);
    EXPECT_FALSE(w.Settings().recurseSubdirs);

    Click(page, IdFirewalled);
    EXPECT_TRUE(ProcessSettings().Firewalled());
    EXPECT_TRUE(w.Server().Settings().firewalled);
    Click(page, IdFirewalled);
    EXPECT_FALSE(ProcessSettings().Firewalled());

    // Link speed: the session's code, sent at the next login.
    for (int code : {7, 0, 10, 4}) {
        SCOPED_TRACE(code);
        Click(page, IdLinkSpeedFirst + code);
        EXPECT_EQ(w.Server().LinkSpeed(), code);
        // All eleven buttons are looked at, so an old choice that stayed lit would be found as
        // well as a new one that did not light.
        for (int other = 0; other <= 10; ++other)
            EXPECT_EQ(PMCtrl(&page, IdLinkSpeedFirst + other).IsChecked(), other == code);
    }

    // Enter on the page must not dismiss it.
    page.TurnToPage();
    testsupport::ProcessEventsFor(10);
    // The page has to be visible beforehand, or finding it visible after the command would say
    // nothing.
    ASSERT_TRUE(WinIsWindowVisible(page.hwnd));
    // This is the command Enter gives in a dialog. The default dialog procedure answers it by
    // dismissing the dialog, which would take the page out of the notebook, so the page has to
    // handle it itself.
    WinSendMsg(page.hwnd, WM_COMMAND, MPFROMSHORT(DID_OK), MPFROM2SHORT(CMDSRC_PUSHBUTTON, FALSE));
    testsupport::ProcessEventsFor(10);
    EXPECT_TRUE(WinIsWindowVisible(page.hwnd));
    EXPECT_NE(WinWindowFromID(page.hwnd, IdListenPort), NULLHANDLE);
}

TEST_F(MainWindowTest, DownloadThreadsNeverSeeAHalfChangedDownloadDirectory)
{
    CQuendrixMainDlg& w = Open();
    std::atomic<bool> stop{false};
    std::atomic<int> bad{0};
    std::thread reader([&] {
        // Reads without pause while the window's thread writes. It counts mismatches instead of
        // checking in place, and the total is compared after the join.
        while (!stop) {
            Estring d = w.TransferSettings().DownloadDirectory();
            // These are the complete values: empty before the first change, then the two
            // directories with their closing backslash. They differ greatly in length, so a mix of
            // old and new matches none of them.
            if (!(d == "") && !(d == "C:\\AAAAAAAAAAAAAAAAAAAAAAAAAAAAAA\\") && !(d == "C:\\B\\"))
                ++bad;
        }
    });
    // Odd rounds set the long path and even rounds the short one, so each of the 300 calls changes
    // the value.
    for (int i = 0; i < 300; ++i)
        w.ConfigurationPage().downloadDirectory.SetText(i % 2 ? "C:\\AAAAAAAAAAAAAAAAAAAAAAAAAAAAAA" : "C:\\B");
    stop = true;
    reader.join();
    EXPECT_EQ(bad.load(), 0);
}

// The Configuration page says at once what is wrong with a directory typed,
// and makes a missing download directory once the user leaves the field.
TEST_F(MainWindowTest, TheConfigurationPageChecksDirectoriesAsTheyAreSet)
{
    CQuendrixMainDlg& w = Open();
    CConfigurationPage& page = w.ConfigurationPage();
    page.TurnToPage();
    std::filesystem::create_directories(Path("music"));
    xfertest::WriteFile(Path("plain"), "x");
    // Neither fresh nor dl exists, so making the directory means making its parent too.
    const std::string fresh = Path("fresh/dl");

    // The field needs the focus first, because the directory is made when the focus leaves it.
    page.downloadDirectory.SetFocus();
    page.downloadDirectory.SetText(fresh.c_str());
    std::string notes = page.NotesText().Text();
    EXPECT_NE(notes.find("The download directory " + fresh + " does not exist yet"), std::string::npos) << notes;
    EXPECT_FALSE(std::filesystem::exists(fresh)) << "nothing is made while the path is typed";
    // Leaving the field is the moment the directory is made, and the note changes from "does not
    // exist yet" to "Made".
    page.shareDirectory.SetFocus();
    EXPECT_TRUE(std::filesystem::is_directory(fresh));
    notes = page.NotesText().Text();
    EXPECT_NE(notes.find("Made the download directory " + fresh), std::string::npos) << notes;

    // The focus is already elsewhere, so this shows that setting the text is enough for the check.
    page.downloadDirectory.SetText(Path("plain").c_str());
    notes = page.NotesText().Text();
    EXPECT_NE(notes.find(Path("plain") + " is a file, not a directory"), std::string::npos) << notes;

    // The list is split at the semicolon and its entries are judged one by one: "gone" is named in
    // the notes and "music", which exists, is not.
    page.shareDirectory.SetText((Path("music") + ";" + Path("gone")).c_str());
    notes = page.NotesText().Text();
    EXPECT_NE(notes.find("The share directory " + Path("gone") + " does not exist"), std::string::npos) << notes;
    EXPECT_EQ(notes.find("The share directory " + Path("music")), std::string::npos) << notes;

    // With both fields naming an existing directory no complaint is left, so the notes must be
    // empty rather than keep an old message.
    page.downloadDirectory.SetText(Path("music").c_str());
    page.shareDirectory.SetText(Path("music").c_str());
    EXPECT_EQ(page.NotesText(), "");
}

// Turning to the Search page puts the cursor where the search is typed.
TEST_F(MainWindowTest, TurningToTheSearchPageFocusesTheSearchWords)
{
    CQuendrixMainDlg& w = Open();
    w.ConfigurationPage().TurnToPage();
    // Puts the focus on another page's field first, so that finding it on the search words can
    // only come from turning the page.
    w.ConfigurationPage().listenPort.SetFocus();
    w.SearchPage().TurnToPage();
    // The focus may arrive through the event loop, so the test waits up to 2000 milliseconds
    // instead of looking once.
    ASSERT_TRUE(
        testsupport::WaitForEvents([&] { return WinQueryFocus(HWND_DESKTOP) == w.SearchPage().songEntry.hwnd; }, 2000))
        << "focus on " << WinQueryFocus(HWND_DESKTOP);
}

// Each status-bar cell shows the whole of the longest text it is given, at
// the size the window first opens with.
TEST_F(MainWindowTest, EveryStatusCellShowsItsWholeText)
{
    CQuendrixMainDlg& w = Open();
    const struct {
        int cell;
        const char* text;
    } longest[] = {
        {CellStatus, "Initiating Download"},
        {CellShared, "Shared: 123456"},
        {CellUploads, "Uploads: 999"},
        {CellDownloads, "Downloads: 999"},
        {CellServer, "Server: 255.255.255.255:65535"},
        {CellStats, "Users: 12345, files: 12345678, 12345 GB"},
    };
    for (const auto& c : longest)
        w.SetStatusCell(c.cell, c.text);
    testsupport::ProcessEventsFor(30);
    for (const auto& c : longest) {
        int x = 0, width = 0;
        w.StatusBar()->CellExtent(c.cell, x, width);
        EXPECT_TRUE(w.StatusBar()->CellTextFits(c.cell)) << c.text << " in " << width << " pixels at " << x;
    }
}
