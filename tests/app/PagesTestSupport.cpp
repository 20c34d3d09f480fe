// Test support for the pages: a scripted sharer and a main window with accounts.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "PagesTestSupport.h"
#include "ScreenshotCheck.h"

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <filesystem>
#include <memory>

#include "app/settings/ProcessSettings.h"
#include "library/Digest.h"
#include "library/FileSignature.h"
#include "toolkit/PMHelp.h"
#include "toolkit/PMMenu.h"
#include "toolkit/PMMessageBox.h"
#include "toolkit/PMScreenshot.h"
#include "toolkit/PMWin.h"
#include "toolkit/internal/HandleTable.h"

namespace pagestest {

// Supplies what the page tests run on: fake MP3 content, a peer that serves a file, timed steps,
// and a fixture that joins a main window to a local test server. A test opens the window with
// OpenPages first, since the login, menu and help helpers use it through main. Those helpers act
// on the window and then run the event loop until a condition holds or a time limit passes. The
// peer's handler shares its request line and finished flag with the test through a mutex and an
// atomic.
std::string Mp3Bytes(size_t size, unsigned seed)
{
    // The quotient is about 417.96 and is cut to 417, the length of a frame without a padding
    // byte.
    const size_t frame = 417;  // 144 * 128000 / 44100
    std::string bytes = xfertest::Content(size, seed);
    // A header is written only where all four bytes fit: with size 418 the second frame would
    // start at 417 and need 421 bytes, so the loop ends after the first.
    for (size_t at = 0; at + 4 <= size; at += frame) {
        bytes[at] = char(0xFF);
        bytes[at + 1] = char(0xFB);
        bytes[at + 2] = char(0x90);
        bytes[at + 3] = char(0x64);
    }
    return bytes;
}

// Hashes the file through FileSignature and appends its size on disk, so the file must exist with
// its final content before the call.
std::string SignatureField(const std::string& path)
{
    StdFile file(path.c_str(), 1, 0);
    Digest digest = {};
    FileSignature(file, digest);
    return std::string(DigestText(digest).Text()) + "-" + std::to_string(std::filesystem::file_size(path));
}

// The timer's callback holds this, so the object has to stay where it was built; the timer is a
// member, and the ticks end with it.
Steps::Steps(std::vector<std::function<bool()>> list) : steps(std::move(list))
{
    QObject::connect(&timer, &QTimer::timeout, [this] {
        // Tested before the list is indexed, so an empty list stops at the first tick without
        // touching an element.
        if (Done()) {
            timer.stop();
            return;
        }
        // At most one step runs per tick, and a step that returns false is tried again about 20 ms
        // later.
        if (steps[next]())
            ++next;
    });
    timer.start(20);
}

Sharer::Sharer(std::string data, int chunkSize, int pause) : content(std::move(data)), chunk(chunkSize), pauseMs(pause)
{
    sharer = std::make_unique<xfertest::ScriptedSharer>([this](NetTcpSocket& peer) {
        xfertest::SendBytes(peer, "1");
        std::string get = xfertest::Receive(peer, 3);
        std::string line = xfertest::Receive(peer);
        {
            // RequestLine may be called by the test while this handler writes; the inner block
            // releases the lock before the slow sending starts.
            std::lock_guard<std::mutex> hold(lock);
            request = get + "|" + line;
        }
        // The offset is whatever follows the last space: a line ending in " 300" starts the file
        // at byte 300. A text there that is no number makes stoul throw.
        size_t offset = std::stoul(line.substr(line.rfind(' ') + 1));
        xfertest::SendBytes(peer, std::to_string(content.size()));
        // The size and the data in packets of their own, as real sharers send them.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        // With 1000 bytes, chunk 400 and offset 300 this sends bytes 300 to 699, then 700 to 999,
        // as substr cuts the last piece short. An offset at or past the end sends no data. The
        // chunk must be above zero, or the loop would not advance.
        for (size_t at = offset; at < content.size(); at += size_t(chunk)) {
            if (!xfertest::SendBytes(peer, content.substr(at, size_t(chunk))))
                break;
            if (pauseMs > 0)  // a slow sharer, for the tests that watch a download run
                std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
        }
        // Also reached after a failed send, so the flag says that the handler has ended, not that
        // the whole file went out.
        finished = true;
    });
}

// The sharer member is declared last and so destroyed first, while the content, lock and request
// its handler uses still exist.
Sharer::~Sharer() = default;

std::string Sharer::RequestLine() const
{
    std::lock_guard<std::mutex> hold(lock);
    return request;
}

}  // namespace pagestest

void PagesTest::SetUp()
{
    MainWindowTest::SetUp();
    ASSERT_TRUE(server.Start());
    // Pop-up menus get an automatic choice for the whole test; ChooseFromMenu sets a real item for
    // one call and then returns to this 0.
    PMSetPopupMenuAutoChoice(true, 0);
    PMTakePopupRecords();
    std::filesystem::create_directories(DownloadDir());
}

// Takes things down from the user to the used: running work first, then the help instance, then
// the window, and the server last, so that the window can still reach it while closing. A test
// that never opened the window skips the first part.
void PagesTest::TearDown()
{
    if (main) {
        // The result is not needed: a login still running after three seconds is stopped by the
        // next line.
        WaitReady(3000);
        main->LoginPage().StopLogin();
        // The window lets go of the handle before the instance is destroyed below.
        main->SetHelpInstance(NULLHANDLE);
    }
    if (help)
        WinDestroyHelpInstance(help);
    help = NULLHANDLE;
    MainWindowTest::TearDown();
    PMSetPopupMenuAutoChoice(false);
    server.Stop();
}

CQuendrixMainDlg& PagesTest::OpenPages()
{
    CQuendrixMainDlg& m = Open();
    listenPort = xfertest::FreePort();
    // Port and directory go into the process settings first; ApplyProcessSettings then makes the
    // open window take them up.
    ProcessSettings().SetListenPort(listenPort);
    ProcessSettings().SetDownloadDirectory(xfertest::ProgramPath(DownloadDir()).c_str());
    m.ApplyProcessSettings();
    return m;
}

void PagesTest::AddAccount(const char* name, const char* serverText, const char* nick, const char* password)
{
    // A second login under a name keeps the account made the first time.
    auto account = std::make_unique<CNapsterAccount>(name, serverText, nick, password);
    // Zero means that the list has taken the account over, so the pointer is released; otherwise
    // the unique_ptr deletes the refused one.
    if (main->Accounts().Insert(account.get()) == 0)
        account.release();
    main->LoginPage().FillAccountList();
    // Searched by name rather than by the insert result, so an account that was already there gets
    // selected too.
    CNapsterAccountList& accounts = main->Accounts();
    for (int i = 0; i < accounts.Count(); ++i)
        if (CompareNoCase(accounts.ItemAt(i)->name, name) == 0)
            main->LoginPage().SelectAccount(i);
}

// Returns when the login thread ends or after eight seconds, and does not tell which or how the
// login went; LoginAs checks the outcome itself.
void PagesTest::PressLogin()
{
    apptest::Click(main->LoginPage(), IdLoginButton);
    testsupport::WaitForEvents([&] { return !main->LoginPage().LoginRunning(); }, 8000);
}

// The nick doubles as the account's name.
bool PagesTest::LoginAs(const char* nick, const char* password)
{
    AddAccount(nick, ServerText().c_str(), nick, password);
    PressLogin();
    return main->Status() == Ready && main->Server().IsLoggedIn();
}

bool PagesTest::WaitReady(int timeoutMs)
{
    // Goes by the running search workers and the login thread; the window's status is not looked
    // at here.
    return testsupport::
        WaitForEvents([&] { return main->SearchPage().WorkersRunning() == 0 && !main->LoginPage().LoginRunning(); },
            timeoutMs);
}

std::vector<std::string> PagesTest::ShownColumn(PMContainerDetailCtrl& list, int column) const
{
    std::vector<std::string> texts;
    for (LONG key : list.ShownKeys())
        texts.push_back(list.ShownText(key, column).Text());
    return texts;
}

LONG PagesTest::TransferKey(const char* fileName) const
{
    PMContainerDetailCtrl& list = main->TransfersPage().transfers;
    for (LONG key : list.ShownKeys())
        if (list.ShownText(key, 0) == fileName)
            return key;
    // No row has this name; callers can poll for a key other than -1.
    return -1;
}

void PagesTest::Screenshot(HWND hwnd, const char* name) const
{
    // Beside the test program, in the build tree: the test runs elsewhere.
    std::filesystem::path dir =
        std::filesystem::read_symlink("/proc/self/exe").parent_path() / apptest::ScreenshotFolder();
    std::filesystem::create_directories(dir);
    EXPECT_TRUE(apptest::Shoot(hwnd, (dir / name).string()));
}

// Reads the dialog from a timer, because open may sit in the dialog's modal loop and not return
// until it closes. The timer is therefore started before open is called.
PagesTest::UserInfoSeen PagesTest::UserInfoFrom(const std::function<void()>& open, int giveUpMs)
{
    UserInfoSeen seen;
    bool over = false;
    QElapsedTimer clock;
    clock.start();
    QTimer poll;
    // Runs inside the dialog's own loop; it gives up rather than leave a
    // dialog open that would hold the test.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        // Ticks go on after the result is in; without this test they would read and close a later
        // dialog.
        if (over)
            return;
        HWND dialog = pmq::HandleOf(QApplication::activeModalWidget());
        bool late = clock.elapsed() > giveUpMs;
        if (dialog == NULLHANDLE) {
            // No dialog yet is normal at first; polling ends only once the time is up.
            over = late;
            return;
        }
        // Both texts are read anew at each tick, so the last tick before closing decides what is
        // returned.
        seen.nick = PMQueryWindowText(WinWindowFromID(dialog, IdUserInfoGroup)).Text();
        seen.linkSpeed = PMQueryWindowText(WinWindowFromID(dialog, IdUserLinkSpeed)).Text();
        if (!seen.linkSpeed.empty() || late) {
            over = true;
            WinDismissDlg(dialog, DID_OK);
        }
    });
    poll.start(10);
    open();
    // Covers an open that returns before its dialog appears. The extra three seconds let the
    // poll's own limit run out first.
    testsupport::WaitForEvents([&] { return over; }, giveUpMs + 3000);
    return seen;
}

void PagesTest::ChooseFromMenu(HWND page, ULONG listId, LONG key, ULONG item)
{
    PMRecord record;
    record.key = key;
    // Set before the message, since the menu comes up while WinSendMsg handles it; the record on
    // the stack lives through that call.
    PMSetPopupMenuAutoChoice(true, item);
    WinSendMsg(page, WM_CONTROL, MPFROM2SHORT(listId, CN_CONTEXTMENU), MPFROMP(&record));
    PMSetPopupMenuAutoChoice(true, 0);
}

void PagesTest::ExpectIgnoreAndPingFromMenu(HWND page, ULONG listId, LONG key, const std::string& nick)
{
    SCOPED_TRACE(nick);
    PMTakePopupRecords();
    ChooseFromMenu(page, listId, key, CmdIgnore);
    EXPECT_TRUE(testsupport::WaitForEvents([&] { return main->Session().IsIgnored(nick.c_str()); }, 3000));
    ChooseFromMenu(page, listId, key, CmdUnignore);
    EXPECT_TRUE(testsupport::WaitForEvents([&] { return !main->Session().IsIgnored(nick.c_str()); }, 3000));
    ChooseFromMenu(page, listId, key, CmdRemoveFriend);
    EXPECT_TRUE(testsupport::WaitForEvents([&] { return !main->IsFriend(nick.c_str()); }, 3000));
    // Each menu offers only the entry of each pair that applies then.
    std::vector<PMPopupRecord> menus = PMTakePopupRecords();
    struct {
        bool ignored;
        bool isFriend;
    } const states[] = {{false, true}, {true, true}, {false, true}};
    ASSERT_EQ(menus.size(), std::size(states));
    auto offers = [](const PMPopupRecord& menu, ULONG id) {
        return std::find(menu.items.begin(), menu.items.end(), id) != menu.items.end();
    };
    for (size_t i = 0; i < menus.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(offers(menus[i], CmdIgnore), !states[i].ignored);
        EXPECT_EQ(offers(menus[i], CmdUnignore), states[i].ignored);
        EXPECT_EQ(offers(menus[i], CmdAddFriend), !states[i].isFriend);
        EXPECT_EQ(offers(menus[i], CmdRemoveFriend), states[i].isFriend);
    }
    ChooseFromMenu(page, listId, key, CmdPing);
    // The menu's choice arrives as a posted command: the window's events run meanwhile.
    EXPECT_TRUE(testsupport::WaitForEvents(
        [&] {
            for (const auto& r : server.AllReceived())
                if (r.msg.type == 751 && r.msg.payload == nick)
                    return true;
            return false;
        },
        3000));
}

void PagesTest::OpenHelp()
{
    HELPINIT init;
    init.pszHelpWindowTitle = "Quendrix Help";
    help = WinCreateHelpInstance(1, &init);
    // On failure this leaves only OpenHelp, before the window is given a null handle.
    ASSERT_NE(help, NULLHANDLE);
    main->SetHelpInstance(help);
}

std::string PagesTest::HelpPanel() const
{
    const char* panel = help ? PMCurrentHelpPanel(help) : nullptr;
    // A std::string must not be built from a null pointer, so no instance and no panel both give
    // an empty text.
    return panel ? panel : "";
}
