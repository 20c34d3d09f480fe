// Program start and end: the defaults of a first run, the profile written at
// exit, the window's parts, and the window position kept between runs.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>

#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "MainWindowFixture.h"
#include "app/chat/ChannelWindow.h"
#include "app/chat/ChatWindow.h"
#include "app/resources/ResourceIds.h"
#include "app/settings/AccountStore.h"
#include "app/settings/PrfProfileStore.h"
#include "app/settings/ProcessSettings.h"
#include "app/settings/QuendrixSettings.h"
#include "app/settings/WindowPos.h"
#include "protocol/NapsterMessage.h"
#include "protocol/RemoteFile.h"
#include "toolkit/PMInit.h"
#include "toolkit/PMMessageBox.h"
#include "toolkit/PMWin.h"
#include "toolkit/internal/GuiThread.h"

namespace {

// Checks what the main window takes from its profile at start and writes back at exit, and how it
// closes and places itself. A test may first write entries through a profile store, then opens the
// window, compares pages and settings, closes it and opens the file again to read the result.
// Stores used for seeding live in a block of their own, so they are gone before the window opens
// the same file. The message box records and the shutdown flag are shared by the tests in this
// process, so a test that touches them has to put them back.
constexpr const char* App = ProfileAppSettings;

// The buffer starts as zeros, so a failed read marks the test as failed but still decodes known
// bytes instead of leftover stack contents.
CWindowPos StoredWindowPos(CProfileStore& store)
{
    uint8_t bytes[CWindowPos::StoredSize] = {};
    EXPECT_TRUE(store.ReadData(App, "WindowPos", bytes, sizeof bytes));
    return CWindowPos::Decode(bytes);
}

}  // namespace

TEST_F(MainWindowTest, FirstStartWithoutProfileUsesTheDefaultsAndWritesTheProfileAtExit)
{
    // A profile left behind would make the default checks meaningless, so the test stops here if
    // one exists.
    ASSERT_FALSE(std::filesystem::exists(ProfilePath()));
    CQuendrixMainDlg& w = Open();

    CProcessSettings& process = ProcessSettings();
    EXPECT_EQ(process.MaxUploads(), 5);
    EXPECT_EQ(process.ListenPort(), 6699);
    EXPECT_FALSE(process.Firewalled());
    EXPECT_EQ(process.DownloadDirectory(), "");
    // The number is a position in the list, not a bit rate: entry 8 reads "Any", just as entry 11
    // of the speed list does further down.
    EXPECT_EQ(w.SearchPage().QualitySelection(), 8);
    EXPECT_EQ(PMCtrl(&w.SearchPage(), IdQualityList).GetText(), "Any");
    EXPECT_TRUE(PMCtrl(&w.SearchPage(), IdCompareEqual).IsChecked());
    EXPECT_EQ(w.SearchPage().SpeedSelection(), 11);
    EXPECT_EQ(PMCtrl(&w.SearchPage(), IdSpeedList).GetText(), "Any");
    EXPECT_EQ(w.Settings().sortField, 1);
    EXPECT_EQ(w.LoginPage().SelectedAccount(), -1);
    EXPECT_EQ(w.ChatPage().Friends().Count(), 0);
    EXPECT_EQ(w.Status(), Disconnected);
    EXPECT_EQ(w.StatusCell(CellStatus), "Disconnected");
    std::string log = w.LoginPage().LogText().Text();
    EXPECT_NE(log.find("list of OpenNap servers"), std::string::npos)
        << "the first start says where servers are: " << log;
    Close();

    // The file is looked at after Close(), because the settings are written as the program ends.
    ASSERT_TRUE(std::filesystem::exists(ProfilePath()));
    CPrfProfileStore saved(ProfilePath().c_str());
    ASSERT_TRUE(saved.IsOpen());
    // Starts at a value no check expects, so a read that leaves it alone cannot pass for a stored
    // 5 or 6699.
    int32_t n = -1;
    EXPECT_TRUE(ReadProfileLong(saved, App, "MaxUploads", n));
    EXPECT_EQ(n, 5);
    EXPECT_TRUE(ReadProfileLong(saved, App, "ListenPort", n));
    EXPECT_EQ(n, 6699);
    EXPECT_EQ(ReadProfileInt(saved, App, "Firewalled", -1), 0);
    EXPECT_EQ(ReadProfileInt(saved, App, "BitRate", -1), 8);
    EXPECT_EQ(ReadProfileInt(saved, App, "BitRateCompare", -1), 0);
    EXPECT_EQ(ReadProfileInt(saved, App, "Speed", -1), 11);
    EXPECT_EQ(ReadProfileInt(saved, App, "SortField", -1), 1);
    // The fallback is 99 here because -1, "no account selected", is the expected stored value;
    // with -1 as fallback a missing entry would pass too.
    EXPECT_EQ(ReadProfileInt(saved, App, "SelectedAccount", 99), -1);
    // Filled beforehand, so that finding it empty shows that the read replaced the text.
    Estring text("x");
    saved.ReadString(App, "FriendList", text);
    EXPECT_EQ(text, "");
    // The decoded position is not used; the call is made for its own check that the entry exists
    // at the full stored size.
    StoredWindowPos(saved);
    // The mask keeps the nine permission bits plus set-uid, set-gid and sticky. The comparison is
    // exact, so the file must be readable and writable by its owner and open to nobody else.
    EXPECT_EQ(std::filesystem::status(ProfilePath()).permissions() & std::filesystem::perms::all,
        std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

TEST_F(MainWindowTest, TheFrameHasItsTitleSixStatusCellsAndFivePages)
{
    CQuendrixMainDlg& w = Open();
    EXPECT_EQ(PMQueryWindowText(w.hwndFrame), "Quendrix v1.0a21");
    ASSERT_NE(w.StatusBar(), nullptr);
    EXPECT_EQ(w.StatusBar()->CellCount(), 6) << "the last shows the server's statistics";
    // Stops the test on a wrong count, before the loop relies on the five pages.
    ASSERT_EQ(w.Notebook().PageCount(), 5);

    struct Page {
        PMDialog* page;
        const char* tab;
        ULONG dialog;
    };
    // The tilde stands before the mnemonic letter. Configuration uses "f", since "C" already
    // belongs to Chat.
    const Page pages[] = {
        {&w.LoginPage(), "~Login", DlgLogin},
        {&w.SearchPage(), "~Search", DlgSearch},
        {&w.TransfersPage(), "~Transfers", DlgTransfers},
        {&w.ChatPage(), "~Chat", DlgChat},
        {&w.ConfigurationPage(), "Con~figuration", DlgConfiguration},
    };
    for (const Page& p : pages) {
        SCOPED_TRACE(p.tab);
        ASSERT_NE(p.page->hwnd, NULLHANDLE);
        EXPECT_EQ(p.page->dialogId, p.dialog);
        EXPECT_EQ(p.page->notebook, &w.Notebook());
        // Turning to the page through the dialog and then asking the notebook for its top tab
        // shows that the two agree on which page is which.
        p.page->TurnToPage();
        EXPECT_EQ(w.Notebook().TopPageText(), p.tab);
    }
}

TEST_F(MainWindowTest, SavedSettingsAppearOnThePagesAndGoBackUnchanged)
{
    {
        // The values differ from those of a first start, for example 12 uploads instead of 5 and
        // port 7000 instead of 6699, so a setting that was not loaded shows up as its default.
        CPrfProfileStore store(ProfilePath().c_str());
        store.WriteString(App, "DownloadDirectory", "C:\\MP3");
        store.WriteString(App, "ShareDirectory", "D:\\Music;E:\\More");
        WriteProfileInt(store, App, "RecurseSubdirs", 1);
        WriteProfileLong(store, App, "MaxUploads", 12);
        WriteProfileByte(store, App, "LinkSpeed", 7);
        WriteProfileLong(store, App, "ListenPort", 7000);
        WriteProfileInt(store, App, "Firewalled", 1);
        // The quotes around bob are dropped on loading: the page shows "ann bob carl", and that
        // plain form is what gets saved.
        store.WriteString(App, "FriendList", "ann \"bob\" carl");
        WriteProfileInt(store, App, "BitRate", 3);
        WriteProfileInt(store, App, "BitRateCompare", 2);
        WriteProfileInt(store, App, "Speed", 4);
        WriteProfileInt(store, App, "SortField", 6);
        store.WriteString(ProfileAppAccounts, "home", "127.0.0.1:8888,ann,secret");
        store.WriteString(ProfileAppAccounts, "work", "127.0.0.1:8875,bob,other");
        // Selects by position counted from 0: "home" is 0 and "work" is 1, which is why the Login
        // page must show "work".
        WriteProfileInt(store, App, "SelectedAccount", 1);
    }
    CQuendrixMainDlg& w = Open();
    CConfigurationPage& config = w.ConfigurationPage();
    EXPECT_EQ(config.downloadDirectory.GetText(), "/MP3") << "shown as a Linux path";
    EXPECT_EQ(ProcessSettings().DownloadDirectory(), "C:\\MP3\\");
    EXPECT_EQ(w.TransferSettings().DownloadDirectory(), "C:\\MP3\\");
    EXPECT_EQ(config.shareDirectory.GetText(), "D:\\Music;E:\\More");
    EXPECT_TRUE(config.recurse.IsChecked());
    EXPECT_EQ(config.listenPort.GetText(), "7000");
    EXPECT_TRUE(config.firewalled.IsChecked());
    EXPECT_EQ(config.maxUploads.GetValue(), 12);
    // The button's distance from the first id is the link speed code, so code 7 must light the
    // button at + 7.
    EXPECT_TRUE(PMCtrl(&config, IdLinkSpeedFirst + 7).IsChecked());
    EXPECT_EQ(w.Server().LinkSpeed(), 7);
    EXPECT_EQ(w.Server().Settings().listenPort, 7000);
    EXPECT_TRUE(w.Server().Settings().firewalled);
    EXPECT_EQ(w.Server().Settings().maxUploads, 12);
    EXPECT_EQ(w.ChatPage().FriendsText(), "ann bob carl");
    EXPECT_EQ(w.SearchPage().QualitySelection(), 3);
    EXPECT_TRUE(PMCtrl(&w.SearchPage(), IdCompareMax).IsChecked());
    EXPECT_EQ(w.SearchPage().SpeedSelection(), 4);
    EXPECT_EQ(w.LoginPage().SelectedAccount(), 1);
    EXPECT_EQ(w.LoginPage().AccountText(), "work");
    Close();

    CPrfProfileStore saved(ProfilePath().c_str());
    Estring text;
    saved.ReadString(App, "DownloadDirectory", text);
    EXPECT_EQ(text, "C:\\MP3");
    saved.ReadString(App, "ShareDirectory", text);
    EXPECT_EQ(text, "D:\\Music;E:\\More");
    saved.ReadString(App, "FriendList", text);
    EXPECT_EQ(text, "ann bob carl");
    int8_t speed = -1;
    EXPECT_TRUE(ReadProfileByte(saved, App, "LinkSpeed", speed));
    EXPECT_EQ(speed, 7);
    int32_t n = 0;
    ReadProfileLong(saved, App, "MaxUploads", n);
    EXPECT_EQ(n, 12);
    ReadProfileLong(saved, App, "ListenPort", n);
    EXPECT_EQ(n, 7000);
    EXPECT_EQ(ReadProfileInt(saved, App, "RecurseSubdirs", -1), 1);
    EXPECT_EQ(ReadProfileInt(saved, App, "Firewalled", -1), 1);
    EXPECT_EQ(ReadProfileInt(saved, App, "BitRate", -1), 3);
    EXPECT_EQ(ReadProfileInt(saved, App, "BitRateCompare", -1), 2);
    EXPECT_EQ(ReadProfileInt(saved, App, "Speed", -1), 4);
    EXPECT_EQ(ReadProfileInt(saved, App, "SortField", -1), 6);
    EXPECT_EQ(ReadProfileInt(saved, App, "SelectedAccount", -1), 1);
}

TEST_F(MainWindowTest, QuittingMaximisedStoresTheNormalPositionAndTheNextStartUsesIt)
{
    CQuendrixMainDlg& w = Open();
    w.PlaceFrame(40, 60, 650, 470);
    // Lets the new place settle before the window is maximised; 40, 60, 650, 470 is the normal
    // position that has to survive.
    testsupport::ProcessEventsFor(30);
    // The zeros are no position: without the move and size flags they are ignored, and the window
    // is just maximised.
    WinSetWindowPos(w.hwndFrame, NULLHANDLE, 0, 0, 0, 0, SWP_MAXIMIZE);
    testsupport::ProcessEventsFor(50);
    SWP now{};
    ASSERT_TRUE(WinQueryWindowPos(w.hwndFrame, &now));
    // Ends the test here if the window did not maximise, because the checks on the stored position
    // would then prove nothing.
    ASSERT_TRUE(now.fl & SWP_MAXIMIZE) << "the platform does not maximise";
    Close();

    {
        CPrfProfileStore saved(ProfilePath().c_str());
        CWindowPos pos = StoredWindowPos(saved);
        // The flag records how the window ended, while the four numbers must be the place it had
        // before, not the maximised size.
        EXPECT_TRUE(pos.flags & CWindowPos::Maximized);
        EXPECT_EQ(pos.x, 40);
        EXPECT_EQ(pos.y, 60);
        EXPECT_EQ(pos.cx, 650);
        EXPECT_EQ(pos.cy, 470);
    }

    CQuendrixMainDlg& again = Open();
    SWP swp{};
    ASSERT_TRUE(WinQueryWindowPos(again.hwndFrame, &swp));
    EXPECT_EQ(swp.x, 40);
    EXPECT_EQ(swp.y, 60);
    EXPECT_EQ(swp.cx, 650);
    EXPECT_EQ(swp.cy, 470);
    // The stored flag does not carry over to the window: the next start opens at the normal place,
    // not maximised.
    EXPECT_FALSE(swp.fl & SWP_MAXIMIZE);
}

TEST_F(MainWindowTest, AProfileThatCannotBeOpenedStillGivesAWorkingWindow)
{
    // Builds the window directly, with a null profile name in place of the usual path. Settings
    // then fall back to their defaults, such as port 6699, and closing must not create a profile.
    main = std::make_unique<CQuendrixMainDlg>(nullptr, KeyPath().c_str(), apptest::QuickSessionSettings());
    EXPECT_EQ(main->Status(), Disconnected);
    EXPECT_EQ(ProcessSettings().ListenPort(), 6699);
    Close();
    EXPECT_FALSE(std::filesystem::exists(ProfilePath()));
}

TEST_F(MainWindowTest, ClosingTheFrameEndsTheMessageLoop)
{
    CQuendrixMainDlg& w = Open();
    // Posted rather than sent, so that the close waits in the queue until the message loop below
    // picks it up.
    ASSERT_TRUE(WinPostMsg(w.hwnd, WM_CLOSE, 0, 0));
    w.RunMessageLoop();  // returns once the close has become WM_QUIT
    EXPECT_TRUE(PMIsShuttingDown());
    // Later tests need calls from other threads carried again.
    pmq::ResetShutdown();
    EXPECT_FALSE(PMIsShuttingDown());
}

// Closing the window while transfers run asks first, saying how many (one
// that still connects or waits for its push counts); "No" keeps the
// program running, "Yes" quits.
TEST_F(MainWindowTest, ClosingWhileTransfersRunAsksFirstSayingHowMany)
{
    CQuendrixMainDlg& w = Open();
    CTransferList& list = w.Transfers().Transfers();
    // Puts a record with the given direction and state straight into the list, with no network
    // transfer behind it, so the test decides exactly what counts as running.
    auto add = [&](uint8_t direction, uint8_t state) {
        auto* record = new CRemoteFile(&w.Server(), CNapsterMessage(0, ""), SharedText("x"));
        record->direction = direction;
        record->state = state;
        EXPECT_TRUE(list.AddTransfer(record));
        return record;
    };
    // Transferring and pending make 2 downloads, connecting makes 1 upload. The complete and the
    // failed record must not be counted, or the question would name 3 downloads or 2 uploads.
    std::vector<CRemoteFile*> records = {add(DirectionDownload, TransferTransferring),
        add(DirectionDownload, TransferPending), add(DirectionUpload, TransferConnecting),
        add(DirectionDownload, TransferComplete), add(DirectionUpload, TransferFailed)};
    // Empties the record of earlier boxes, so that the count of exactly one below belongs to this
    // close.
    PMTakeMessageBoxRecords();
    PMSetMessageBoxAutoAnswer(true, MBID_NO);
    // Sent, so the answer is available at once: a result other than zero means the close was
    // turned down.
    EXPECT_NE(WinSendMsg(w.hwnd, WM_CLOSE, 0, 0), MRESULT(0)) << "the program goes on";
    PMSetMessageBoxAutoAnswer(true, 0);
    EXPECT_FALSE(PMIsShuttingDown());
    auto boxes = PMTakeMessageBoxRecords();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Quit Quendrix");
    // Searching backwards from position 0 can match just at the start, so this tests how the text
    // begins and leaves its ending open.
    EXPECT_EQ(boxes[0].text.rfind("2 downloads and 1 upload are running. Quit anyway?", 0), 0u) << boxes[0].text;

    // Marking the records as aborted lets RemoveFinished() clear them out. The single upload added
    // next then tests the singular wording, "1 upload is".
    for (CRemoteFile* record : records)
        record->state = TransferAborted;
    list.RemoveFinished();
    add(DirectionUpload, TransferTransferring);
    PMSetMessageBoxAutoAnswer(true, MBID_YES);
    ASSERT_TRUE(WinPostMsg(w.hwnd, WM_CLOSE, 0, 0));
    w.RunMessageLoop();  // returns once the close has become WM_QUIT
    PMSetMessageBoxAutoAnswer(true, 0);
    EXPECT_TRUE(PMIsShuttingDown());
    pmq::ResetShutdown();
    boxes = PMTakeMessageBoxRecords();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text.rfind("1 upload is running.", 0), 0u) << boxes[0].text;
    // The last upload still counts as running. Aborting and removing it keeps a later close from
    // asking about it.
    for (int i = 0; i < list.Count(); ++i)
        list.ItemAt(i)->state = TransferAborted;
    list.RemoveFinished();
}

namespace {

// The window, title bar included, lies on a screen.
::testing::AssertionResult WhollyOnAScreen(HWND frame)
{
    QWidget* w = apptest::WidgetOf(frame);
    if (!w)
        return ::testing::AssertionFailure() << "no window";
    QRect g = w->geometry();
    for (QScreen* s : QGuiApplication::screens()) {
        QRect room = s->availableGeometry();
        if (room.contains(g))
            return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "at " << g.x() << "," << g.y() << " size " << g.width() << "x" << g.height()
                                         << " on a screen of "
                                         << QGuiApplication::primaryScreen()->availableGeometry().width() << "x"
                                         << QGuiApplication::primaryScreen()->availableGeometry().height();
}

}  // namespace

// On a first start and with a position saved on another screen layout, the
// main window opens wholly on the screen, and so do the chat and channel
// windows.
TEST_F(MainWindowTest, WindowsOpenWhollyOnTheScreen)
{
    {
        CQuendrixMainDlg& w = Open();
        EXPECT_TRUE(WhollyOnAScreen(w.hwndFrame)) << "first start";
        PMChannelWindow* channel = new PMChannelWindow(w, w, w, w, "Quendrix");
        w.ChannelWindows().Insert(channel);
        EXPECT_TRUE(WhollyOnAScreen(channel->hwndFrame)) << "channel window";
        EXPECT_TRUE(WhollyOnAScreen(w.OpenChatWindow("bob")->hwndFrame)) << "chat window";
        // The last chat and channel windows' places, kept from another
        // screen layout.
        w.SocialSettings().chatWindowPlace = "-3000 -5000 420 300";
        EXPECT_TRUE(WhollyOnAScreen(w.OpenChatWindow("carl")->hwndFrame)) << "chat window at a saved place";
        w.SocialSettings().channelWindowPlace = "5000 4000 560 340";
        PMChannelWindow* far = new PMChannelWindow(w, w, w, w, "Far");
        w.ChannelWindows().Insert(far);
        EXPECT_TRUE(WhollyOnAScreen(far->hwndFrame)) << "channel window at a saved place";
        Close();
    }
    struct Case {
        int x, y, cx, cy;
    } cases[] = {{-3000, -5000, 700, 500}, {40, 4000, 700, 500}, {5000, 100, 700, 500}, {0, 0, 4000, 3000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        {
            CPrfProfileStore store(ProfilePath().c_str());
            CWindowPos pos;
            pos.x = c.x;
            pos.y = c.y;
            pos.cx = c.cx;
            pos.cy = c.cy;
            uint8_t bytes[CWindowPos::StoredSize];
            pos.Encode(bytes);
            store.WriteData(App, "WindowPos", bytes, sizeof bytes);
        }
        CQuendrixMainDlg& w = Open();
        EXPECT_TRUE(WhollyOnAScreen(w.hwndFrame));
        Close();
    }
}

namespace {

// Runs this test in a copy of the test program at another desktop scale, in
// the role given; true when the copy's checks held.
bool RunAtScale(const char* scale, const char* role, const std::string& profile)
{
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        std::string entry = *e;
        if (entry.rfind("QT_SCALE_FACTOR=", 0) != 0 && entry.rfind("QUENDRIX_PLACEMENT", 0) != 0)
            env.push_back(entry);
    }
    env.push_back(std::string("QT_SCALE_FACTOR=") + scale);
    env.push_back(std::string("QUENDRIX_PLACEMENT=") + role);
    env.push_back("QUENDRIX_PLACEMENT_PROFILE=" + profile);
    const ::testing::TestInfo* self = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string filter = std::string("--gtest_filter=") + self->test_suite_name() + "." + self->name();
    std::string program = std::filesystem::read_symlink("/proc/self/exe").string();
    std::vector<char*> argv{program.data(), filter.data(), nullptr};
    std::vector<char*> envp;
    for (std::string& entry : env)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    pid_t child = 0;
    if (posix_spawn(&child, program.c_str(), nullptr, nullptr, argv.data(), envp.data()) != 0)
        return false;
    int status = 0;
    if (waitpid(child, &status, 0) != child)
        return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

// A window placed in the far corner of the screen at 2x and opened again at
// 1x opens on screen, and the other way round: each run is a program of its
// own, as the scale is the desktop's, sharing one profile.
TEST_F(MainWindowTest, AWindowPlacedAtOneScaleOpensOnScreenAtTheOther)
{
    const char* role = std::getenv("QUENDRIX_PLACEMENT");
    const char* shared = std::getenv("QUENDRIX_PLACEMENT_PROFILE");
    if (role && shared && std::string(role) == "place") {
        CQuendrixMainDlg& w = Open();
        QWidget* frame = apptest::WidgetOf(w.hwndFrame);
        ASSERT_NE(frame, nullptr);
        QRect room = frame->screen()->availableGeometry();
        frame->move(room.right() - frame->frameGeometry().width() + 1,
            room.bottom() - frame->frameGeometry().height() + 1);
        testsupport::ProcessEventsFor(30);
        ASSERT_TRUE(WhollyOnAScreen(w.hwndFrame)) << "placed in the corner";
        Close();
        std::filesystem::copy_file(ProfilePath(), shared, std::filesystem::copy_options::overwrite_existing);
        return;
    }
    if (role && shared && std::string(role) == "open") {
        std::filesystem::copy_file(shared, ProfilePath(), std::filesystem::copy_options::overwrite_existing);
        CQuendrixMainDlg& w = Open();
        EXPECT_TRUE(WhollyOnAScreen(w.hwndFrame));
        Close();
        return;
    }
    const std::string profile = Path("placed.ini");
    const struct {
        const char* placedAt;
        const char* openedAt;
    } runs[] = {{"2", "1"}, {"1", "2"}};
    for (const auto& run : runs) {
        SCOPED_TRACE(std::string("placed at ") + run.placedAt + "x, opened at " + run.openedAt + "x");
        std::filesystem::remove(profile);
        ASSERT_TRUE(RunAtScale(run.placedAt, "place", profile));
        ASSERT_TRUE(std::filesystem::exists(profile)) << "the placing run kept its place";
        EXPECT_TRUE(RunAtScale(run.openedAt, "open", profile));
    }
}
