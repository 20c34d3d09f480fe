// The Login page against the test server: choosing nothing, failed
// connections and logins, and a login that watches the friends, announces
// the shares and starts the upload server once.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>

#include <filesystem>
#include <regex>

#include "PagesTestSupport.h"
#include "app/accounts/PasswordPromptDlg.h"
#include "app/settings/AccountStore.h"
#include "app/settings/PrfProfileStore.h"
#include "app/settings/ProcessSettings.h"
#include "net/NetTcpSocket.h"
#include "toolkit/PMMessageBox.h"
#include "toolkit/PMWin.h"

using namespace pagestest;

namespace {

// Adds nothing to the shared fixture; it gives these tests a suite name of their own.
class LoginPageTest : public PagesTest {};

}  // namespace

TEST_F(LoginPageTest, WithoutAnAccountNoLoginStarts)
{
    OpenPages();
    apptest::Click(main->LoginPage(), IdLoginButton);
    // The box is there as soon as the click returns, since no login thread is started.
    auto boxes = PMTakeMessageBoxRecords();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "An account must be selected to login");
    EXPECT_EQ(boxes[0].caption, "Error Logging In");
    EXPECT_EQ(boxes[0].owner, main->LoginPage().hwnd);
    EXPECT_FALSE(main->LoginPage().LoginRunning());
    EXPECT_EQ(main->Status(), Disconnected);
}

// An account from an older or hand-edited profile whose nick servers would
// misread ("ux ann" logs in as "ux" with the password "ann") is refused
// before anything is sent, saying what is allowed and where to change it.
TEST_F(LoginPageTest, AStoredNickServersWouldMisreadIsRefusedBeforeConnecting)
{
    OpenPages();
    for (const char* nick : {"ux ann", "", "fifty%"}) {
        SCOPED_TRACE(nick);
        // The account with the empty nick still needs a name to be listed by, so it is called "no
        // nick". For an empty string nick[0] is the closing zero, which makes the test false.
        AddAccount(nick[0] ? nick : "no nick", ServerText().c_str(), nick, "secret");
        apptest::Click(main->LoginPage(), IdLoginButton);
        auto boxes = PMTakeMessageBoxRecords();
        // Taking the records empties them on each pass, so one box here means one box for this
        // nick.
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].caption, "Error Logging In");
        EXPECT_NE(boxes[0].text.find("without spaces"), std::string::npos) << boxes[0].text;
        EXPECT_NE(boxes[0].text.find("Change it under Accounts."), std::string::npos) << boxes[0].text;
        EXPECT_FALSE(main->LoginPage().LoginRunning());
        EXPECT_EQ(main->Status(), Disconnected);
    }
    testsupport::ProcessEventsFor(100);
    EXPECT_FALSE(main->Server().IsConnected());
    // Had "ux ann" been sent, the server would have filed the login under "ux", so that is the
    // name to look for.
    EXPECT_TRUE(server.ReceivedFrom("ux").empty()) << "nothing went to the server";
}

TEST_F(LoginPageTest, FailuresShowTheirCaptionAndTheSessionsText)
{
    OpenPages();
    server.AddUser("ann", "secret");
    // The first two accounts fail before there is a connection, one because nothing listens on the
    // port and one because the address has no port. The third connects and is turned down for its
    // password, hence the different caption.
    struct {
        const char* account;
        std::string serverText;
        const char* password;
        const char* caption;
        const char* textStart;
    } cases[] = {
        {"refused", "127.0.0.1:" + std::to_string(xfertest::FreePort()), "secret", "Error Connecting",
            "Unable to open connection to server: "},
        {"no port", "127.0.0.1", "secret", "Error Connecting", "Error in response, no port specified"},
        {"wrong password", ServerText(), "bad", "Error Logging In", "Error logging in: Invalid password"},
    };
    for (const auto& c : cases) {
        main->LoginPage().ClearLog();
        // A marker line. The log is compared as a whole further down, so this shows both that a
        // login does not wipe it and that a failed one adds nothing to it.
        main->LoginPage().AppendLog("an earlier line");
        AddAccount(c.account, c.serverText.c_str(), "ann", c.password);
        PressLogin();
        auto boxes = PMTakeMessageBoxRecords();
        ASSERT_EQ(boxes.size(), 1u) << c.account;
        EXPECT_EQ(boxes[0].caption, c.caption) << c.account;
        // Only the start is compared, because what follows can be the system's own wording of the
        // error.
        EXPECT_EQ(boxes[0].text.rfind(c.textStart, 0), 0u) << boxes[0].text;
        EXPECT_TRUE(boxes[0].fromOtherThread) << "shown by the login thread";
        EXPECT_EQ(main->Status(), Disconnected) << c.account;
        EXPECT_FALSE(main->Server().IsConnected()) << c.account;
        // A refused login closes the connection on real servers: still the
        // one box, nothing about a lost connection after it.
        testsupport::ProcessEventsFor(300);
        EXPECT_TRUE(PMTakeMessageBoxRecords().empty()) << c.account;
        // The server-messages log is never wiped by a login.
        EXPECT_EQ(main->LoginPage().LogText(), "an earlier line\n") << c.account;
    }
    // Just the wrong password case got as far as a connection. The upload server is therefore made
    // once connected, whether or not the login then succeeds.
    EXPECT_EQ(main->LoginPage().UploadServerMade(), true) << "made by the one connection that succeeded";
}

TEST_F(LoginPageTest, LoginWatchesFriendsAnnouncesSharesAndStartsTheUploadServerOnce)
{
    OpenPages();
    std::filesystem::create_directories(Path("share/sub"));
    std::filesystem::create_directories(Path("more"));
    xfertest::WriteFile(Path("share/One.mp3"), Mp3Bytes(320000, 1));
    xfertest::WriteFile(Path("share/two.MP3"), Mp3Bytes(330000, 2));
    xfertest::WriteFile(Path("share/small.mp3"), Mp3Bytes(1000, 3));
    xfertest::WriteFile(Path("share/sub/three.mp3"), Mp3Bytes(320000, 4));
    xfertest::WriteFile(Path("more/four.mp3"), Mp3Bytes(320000, 5));
    main->Settings().shareDirectory = (" " + Path("share") + " ; " + Path("more") + ";").c_str();
    main->Settings().recurseSubdirs = false;
    main->ChatPage().AddFriend("bob");

    ASSERT_TRUE(LoginAs("ann"));
    for (const auto& box : PMTakeMessageBoxRecords())
        ADD_FAILURE() << box.caption << ": " << box.text;
    EXPECT_EQ(Cell(CellServer), "Server: " + ServerText());
    EXPECT_EQ(Cell(CellStatus), "Ready");
    // After the first start's note (no accounts yet), the server's welcome,
    // then what the walk left out.
    ASSERT_TRUE(server.WaitFor([&] { return server.SharedCount("ann") == 3; }, 5000))
        << server.SharedCount("ann") << " " << Cell(CellShared);
    EXPECT_TRUE(testsupport::WaitForEvents([&] { return Cell(CellShared) == "Shared: 3"; })) << Cell(CellShared);
    const std::string note = "1 MP3 file under 310,000 bytes was not shared in " + Path("share");
    EXPECT_TRUE(std::regex_search(main->LoginPage().LogText().Text(),
        std::regex(R"(\n\[\d\d:\d\d:\d\d\] Welcome to the Quendrix test server\n\[\d\d:\d\d:\d\d\] )" + note + "\n$")))
        << main->LoginPage().LogText().Text();
    ASSERT_EQ(server.Watches("ann").size(), 1u);
    EXPECT_EQ(CompareNoCase(server.Watches("ann")[0].c_str(), "bob"), 0);
    EXPECT_EQ(main->Transfers().ListenPort(), listenPort);

    // A second login after a logout keeps the one upload server, which
    // moves to a port set meanwhile (as if typed with the field still in
    // focus): the port announced is the one listened on.
    apptest::Click(main->LoginPage(), IdLogoutButton);
    EXPECT_EQ(main->Status(), Disconnected);
    EXPECT_EQ(Cell(CellShared), "");
    EXPECT_TRUE(
        std::regex_search(main->LoginPage().LogText().Text(), std::regex(R"(\] Logged out from 127\.0\.0\.1:\d+\n$)")))
        << "the logout is in the log as the login is: " << main->LoginPage().LogText().Text();
    int typed = xfertest::FreePort();
    ProcessSettings().SetListenPort(typed);
    main->ApplyProcessSettings();
    PressLogin();
    EXPECT_EQ(main->Status(), Ready);
    EXPECT_TRUE(main->LoginPage().UploadServerMade());
    EXPECT_EQ(main->Transfers().ListenPort(), typed);
    EXPECT_EQ(server.SettingsOf("ann").dataPort, typed);
}

TEST_F(LoginPageTest, BehindAFirewallTheUploadServerListensNowhereForTheWholeRun)
{
    OpenPages();
    ProcessSettings().SetFirewalled(true);
    main->ApplyProcessSettings();
    ASSERT_TRUE(LoginAs("ann"));
    EXPECT_TRUE(main->LoginPage().UploadServerMade());
    EXPECT_EQ(main->Transfers().ListenPort(), 0);

    // Unset, the one upload server listens on the listen port from the
    // next login on.
    apptest::Click(main->LoginPage(), IdLogoutButton);
    ProcessSettings().SetFirewalled(false);
    main->ApplyProcessSettings();
    PressLogin();
    EXPECT_EQ(main->Status(), Ready);
    EXPECT_EQ(main->Transfers().ListenPort(), listenPort);
    EXPECT_EQ(server.SettingsOf("ann").dataPort, listenPort);
}

// The port typed meanwhile cannot be had: the upload server stays where it
// is, the user is told, and the server hears the port that is listened on.
TEST_F(LoginPageTest, APortTypedMeanwhileThatIsTakenKeepsTheListenerAndItsPortAnnounced)
{
    OpenPages();
    ASSERT_TRUE(LoginAs("ann"));
    apptest::Click(main->LoginPage(), IdLogoutButton);
    NetTcpSocket holder;
    int taken = xfertest::FreePort();
    ASSERT_EQ(holder.Listen(taken), 0);
    ProcessSettings().SetListenPort(taken);
    main->ApplyProcessSettings();
    PMTakeMessageBoxRecords();
    PressLogin();
    EXPECT_EQ(main->Status(), Ready);
    auto boxes = PMTakeMessageBoxRecords();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Error changing listen port");
    EXPECT_EQ(main->Transfers().ListenPort(), listenPort);
    EXPECT_EQ(server.SettingsOf("ann").dataPort, listenPort);
}

TEST_F(LoginPageTest, AListenPortThatReadsAsZeroMeans6699)
{
    OpenPages();
    ProcessSettings().SetListenPort(0);
    main->ApplyProcessSettings();
    AddAccount("ann", ServerText().c_str(), "ann", "pw");
    PressLogin();
    EXPECT_EQ(main->Status(), Ready);
    auto boxes = PMTakeMessageBoxRecords();
    // The port is a fixed number here, unlike the free ones picked elsewhere, so the result
    // depends on the machine. Either way the login itself has succeeded; a busy port costs only
    // the upload server.
    if (main->Transfers().ListenPort() == 6699) {
        EXPECT_TRUE(boxes.empty());
    } else {
        // Something else holds the port on this machine: the user is told so.
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].caption, "Error starting upload server");
        EXPECT_EQ(boxes[0].text.rfind("Unable to listen on port 6699: ", 0), 0u) << boxes[0].text;
    }
}

// While the error box waits for the user, the status already says how it
// ended: not "Logging in...", and no server of an earlier login.
TEST_F(LoginPageTest, AFailedLoginShowsDisconnectedAndNoServerWhileItsBoxIsUp)
{
    OpenPages();
    server.AddUser("ann", "secret");
    ASSERT_TRUE(LoginAs("ann", "secret"));
    EXPECT_EQ(PMQueryWindowText(main->hwndFrame), "Quendrix v1.0a21 - ann") << "the title names the nick";
    apptest::Click(main->LoginPage(), IdLogoutButton);
    EXPECT_EQ(Cell(CellServer), "") << "the server is gone after a logout";
    EXPECT_EQ(PMQueryWindowText(main->hwndFrame), "Quendrix v1.0a21");

    struct {
        const char* account;
        std::string serverText;
        const char* password;
    } cases[] = {
        {"refused", "127.0.0.1:" + std::to_string(xfertest::FreePort()), "secret"},
        {"wrong password", ServerText(), "bad"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.account);
        // Puts an old server's name into the cell. After the logout it is empty, so without this
        // the check for an empty cell would pass even if the login never cleared it.
        main->SetStatusCell(CellServer, "Server: 127.0.0.1:28888");
        AddAccount(c.account, c.serverText.c_str(), "ann", c.password);
        // The box must stay open so that the status can be read behind it. Automatic answers are
        // turned on again below, or a box in a later case would wait with nobody to close it.
        PMSetMessageBoxAutoAnswer(false);
        std::string statusWhileShown, serverWhileShown;
        bool shown = false;
        apptest::Click(main->LoginPage(), IdLoginButton);
        testsupport::WaitForEvents(
            [&] {
                // The box is looked for among Qt's top-level widgets each time the condition is
                // tried, because it appears at some moment while events run.
                for (QWidget* w : QApplication::topLevelWidgets())
                    if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
                        shown = true;
                        // Both cells are copied before the box is closed; once it is answered the
                        // login goes on and may change them.
                        statusWhileShown = Cell(CellStatus);
                        serverWhileShown = Cell(CellServer);
                        box->done(0);
                    }
                return shown;
            },
            8000);
        PMSetMessageBoxAutoAnswer(true);
        // The login is allowed to end before the assertion below, which could leave the test at
        // once with the login still running.
        testsupport::WaitForEvents([&] { return !main->LoginPage().LoginRunning(); }, 8000);
        ASSERT_TRUE(shown);
        EXPECT_EQ(statusWhileShown, "Disconnected");
        EXPECT_EQ(serverWhileShown, "");
    }
}

// At login a missing download directory is made, and what is wrong with the
// directories is said in the paths the user typed, not in drive form.
TEST_F(LoginPageTest, DirectoriesAreCheckedAtLoginAndAMissingDownloadDirectoryIsMade)
{
    OpenPages();
    xfertest::WriteFile(Path("a-file"), "x");
    // Neither "new" nor "downloads" exists, so both levels have to be made.
    const std::string download = Path("new/downloads");
    ProcessSettings().SetDownloadDirectory(download.c_str());
    main->ApplyProcessSettings();
    // One path that does not exist and one that is a plain file: two different faults, both
    // reported in the same box.
    main->Settings().shareDirectory = (Path("missing") + ";" + Path("a-file")).c_str();
    // Faulty share directories do not stop the login; they are only reported, and nothing is
    // shared.
    ASSERT_TRUE(LoginAs("ann"));
    EXPECT_TRUE(std::filesystem::is_directory(download));
    auto boxes = PMTakeMessageBoxRecords();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Directories");
    EXPECT_NE(boxes[0].text.find("The share directory " + Path("missing") + " does not exist"), std::string::npos)
        << boxes[0].text;
    EXPECT_NE(boxes[0].text.find(Path("a-file") + " is a file, not a directory"), std::string::npos) << boxes[0].text;
    // The paths are kept in drive form inside the program, so a "C:\" in the text would mean one
    // was shown without being turned back.
    EXPECT_EQ(boxes[0].text.find("C:\\"), std::string::npos) << boxes[0].text;
    EXPECT_TRUE(testsupport::WaitForEvents([&] { return Cell(CellShared) == "Shared: 0"; })) << Cell(CellShared);
}

TEST_F(LoginPageTest, TheServerCanSendTheLoginElsewhere)
{
    OpenPages();
    napstertest::NapsterTestServer other;
    ASSERT_TRUE(other.Start());
    ASSERT_TRUE(LoginAs("ann"));
    // Clears the boxes of the first login, so that the check at the end speaks only of the two
    // moves.
    PMTakeMessageBoxRecords();

    // 821: that server, at that port.
    ASSERT_TRUE(server.SendTo("ann", 821, "127.0.0.1 " + std::to_string(other.Port())));
    // Both conditions are needed. Ready alone may still be the state of the old login, and being
    // online at the other server alone may come before the new login is finished.
    ASSERT_TRUE(testsupport::WaitForEvents([&] { return other.IsOnline("ann") && main->Status() == Ready; }, 10000));
    EXPECT_EQ(Cell(CellServer), "Server: 127.0.0.1:" + std::to_string(other.Port()));
    EXPECT_TRUE(testsupport::WaitForEvents([&] { return !server.IsOnline("ann"); }, 5000))
        << "the old connection is gone";
    EXPECT_GE(main->LoginPage().LogText().FindText("The server sends you to 127.0.0.1:"), 0);

    // 822: through the meta-server named, which names the first server again.
    ASSERT_TRUE(other.SendTo("ann", 822, "127.0.0.1:" + std::to_string(server.MetaPort())));
    ASSERT_TRUE(testsupport::WaitForEvents([&] { return server.IsOnline("ann") && main->Status() == Ready; }, 10000));
    // The query count proves the way taken: the login came back by asking the meta-server and not
    // by reusing the old address.
    EXPECT_GE(server.MetaQueries(), 1);
    EXPECT_EQ(Cell(CellServer), "Server: " + ServerText());
    EXPECT_TRUE(PMTakeMessageBoxRecords().empty()) << "no box: the user asked nothing";
    other.Stop();
}

// The key file went: the stored password cannot be read. The user is told
// at start, and the login asks for the password instead of sending an
// empty one; what is typed is stored again.
TEST_F(LoginPageTest, AStoredPasswordThatCannotBeReadIsAskedForAtLogin)
{
    server.AddUser("ann", "secret");
    {
        CPrfProfileStore store(ProfilePath().c_str());
        CPasswordCipher cipher(KeyPath().c_str());
        ASSERT_TRUE(SaveAccount(store, CNapsterAccount("ann", ServerText().c_str(), "ann", "secret"), cipher));
    }
    ASSERT_TRUE(std::filesystem::remove(KeyPath()));
    OpenPages();
    std::string log = main->LoginPage().LogText().Text();
    EXPECT_NE(log.find("The stored password of 1 account could not be read. The key file"), std::string::npos) << log;
    EXPECT_NE(log.find("is missing"), std::string::npos) << log;
    main->LoginPage().SelectAccount(0);
    const CNapsterAccount* ann = main->Accounts().Find("ann");
    ASSERT_NE(ann, nullptr);
    EXPECT_TRUE(ann->passwordUnreadable);

    auto prompt = [&] { return main->LoginPage().prompting && main->LoginPage().prompting->hwnd; };
    auto press = [&](ULONG id) {
        return [&, id] {
            if (!prompt())
                return false;
            WinPostMsg(main->LoginPage().prompting->hwnd, WM_COMMAND, MPFROMSHORT(id), 0);
            return true;
        };
    };
    std::string explained;
    // Cancelled: no login starts.
    {
        pagestest::Steps steps({[&] {
                                    if (!prompt())
                                        return false;
                                    explained = main->LoginPage().prompting->text.GetText().Text();
                                    return true;
                                },
            press(DID_CANCEL)});
        PressLogin();
        EXPECT_TRUE(steps.Done());
    }
    EXPECT_NE(explained.find("could not be read"), std::string::npos) << explained;
    EXPECT_NE(explained.find("\"ann\""), std::string::npos) << explained;
    EXPECT_EQ(main->Status(), Disconnected);
    EXPECT_TRUE(server.ReceivedFrom("ann").empty());

    // An empty answer is refused where it is typed; the password then logs in.
    PMTakeMessageBoxRecords();
    {
        pagestest::Steps steps({press(DID_OK), [&] { return !PMTakeMessageBoxRecords().empty(); },
            [&] {
                if (!prompt())
                    return false;
                main->LoginPage().prompting->entry.SetText("secret");
                return true;
            },
            press(DID_OK)});
        PressLogin();
        EXPECT_TRUE(steps.Done());
    }
    EXPECT_TRUE(testsupport::WaitForEvents([&] { return main->Status() == Ready; }, 5000));
    EXPECT_TRUE(main->Server().IsLoggedIn());
    EXPECT_FALSE(main->Accounts().Find("ann")->passwordUnreadable);

    // Stored again, sealed under a new key.
    Close();
    CPrfProfileStore store(ProfilePath().c_str());
    CPasswordCipher cipher(KeyPath().c_str());
    CNapsterAccountList accounts;
    int refused = -1;
    ASSERT_EQ(LoadAccounts(store, accounts, cipher, &refused), 1);
    EXPECT_EQ(refused, 0);
    EXPECT_EQ(accounts.ItemAt(0)->password, "secret");
}
