// The Server List dialog driven as a user would: a first start opens it,
// servers are added, edited, removed and imported (with a bad line
// counted), Connect logs in to the scripted test server, with the account
// of that server or a new one, and the list and its tries survive a restart.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <fstream>

#include "PagesTestSupport.h"
#include "app/accounts/AccountEditDlg.h"
#include "app/chat/ChatWindow.h"
#include "app/chat/ChatWindowCollections.h"
#include "app/servers/ServerEditDlg.h"
#include "app/servers/ServerImportDlg.h"
#include "app/servers/ServerListDlg.h"
#include "app/session/SessionController.h"
#include "app/settings/NapsterAccount.h"
#include "app/settings/PrfProfileStore.h"
#include "app/settings/QuendrixSettings.h"
#include "app/settings/ServerList.h"
#include "toolkit/PMMessageBox.h"
#include "toolkit/PMWin.h"

using namespace pagestest;

namespace {

class ServerListDlgTest : public PagesTest {
protected:
    void SetUp() override
    {
        PagesTest::SetUp();
        PMSetMessageBoxAutoAnswer(true);
        PMTakeMessageBoxRecords();
        // A test server someone runs on this machine must not join the lists.
        bundledPort = CServerListDlg::bundledPort;
        CServerListDlg::bundledPort = 1;
    }
    void TearDown() override
    {
        PagesTest::TearDown();
        CServerListDlg::bundledPort = bundledPort;
    }

    CServerListDlg* Dlg() { return main->LoginPage().ServerList(); }
    bool Shown() { return Dlg() && Dlg()->hwnd && WinIsWindowVisible(Dlg()->hwnd); }
    CServerEditDlg* Edit() { return Dlg() && Dlg()->editing && Dlg()->editing->hwnd ? Dlg()->editing : nullptr; }
    CServerImportDlg* Import()
    {
        return Dlg() && Dlg()->importing && Dlg()->importing->hwnd ? Dlg()->importing : nullptr;
    }
    CAccountEditDlg* AccountEdit()
    {
        return Dlg() && Dlg()->accountEditing && Dlg()->accountEditing->hwnd ? Dlg()->accountEditing : nullptr;
    }
    // Presses a button of the list, as a click would.
    std::function<bool()> Press(ULONG id)
    {
        return [this, id] {
            WinPostMsg(Dlg()->hwnd, WM_COMMAND, MPFROMSHORT(id), 0);
            return true;
        };
    }
    std::function<bool()> Select(LONG key)
    {
        return [this, key] {
            Dlg()->list.SelectRecord(key);
            return true;
        };
    }
    std::function<bool()> FillServer(const char* host, const char* port, const char* name, const char* network)
    {
        return [=, this] {
            CServerEditDlg* e = Edit();
            if (!e)
                return false;
            e->hostEntry.SetText(host);
            e->portEntry.SetText(port);
            e->nameEntry.SetText(name);
            e->networkEntry.SetText(network);
            return true;
        };
    }
    // Presses a button of the dialog that `open` finds, once it is there.
    std::function<bool()> PressIn(std::function<PMDialog*()> open, ULONG id)
    {
        return [open, id] {
            PMDialog* d = open();
            if (!d)
                return false;
            WinPostMsg(d->hwnd, WM_COMMAND, MPFROMSHORT(id), 0);
            return true;
        };
    }
    std::function<bool()> Closed(std::function<PMDialog*()> open)
    {
        return [open] { return open() == nullptr; };
    }
    // Runs the steps from the event loop, inside the dialogs' modal loops too.
    bool Run(std::vector<std::function<bool()>> steps, int timeoutMs = 10000)
    {
        Steps script(std::move(steps));
        return testsupport::WaitForEvents([&] { return script.Done(); }, timeoutMs);
    }
    int bundledPort = 0;
    std::vector<std::string> Addresses()
    {
        std::vector<std::string> out;
        for (const CServerEntry& e : main->Servers().Entries())
            out.push_back(e.Address().Text());
        return out;
    }
    void OpenList()
    {
        main->LoginPage().TurnToPage();
        apptest::Click(main->LoginPage(), IdServersButton);
        ASSERT_TRUE(testsupport::WaitForEvents([&] { return Shown(); }, 3000));
    }
    // The server entry of the test server, added through the dialog.
    void AddTestServer(const char* name)
    {
        ASSERT_TRUE(
            Run({Press(IdAddServer), FillServer("127.0.0.1", std::to_string(server.Port()).c_str(), name, "Test Net"),
                PressIn([this] { return Edit(); }, DID_OK), Closed([this] { return Edit(); })}));
    }
};

}  // namespace

TEST_F(ServerListDlgTest, AFirstStartWithoutAccountsOpensTheListWithItsExplanation)
{
    CServerListDlg::bundledPort = server.Port();  // the bundled server answers there
    OpenPages();
    CServerListDlg::bundledPort = 1;
    ASSERT_TRUE(Shown()) << "the list opens by itself";
    std::string intro = Dlg()->intro.GetText().Text();
    EXPECT_NE(intro.find("OpenNap servers"), std::string::npos) << intro;
    EXPECT_NE(intro.find("quendrix-test-server"), std::string::npos) << intro;
    EXPECT_EQ(Addresses(), std::vector<std::string>{ServerText()}) << "the bundled server is offered when it answers";
    EXPECT_EQ(main->Servers().Entries()[0].name, "Bundled test server");
    EXPECT_TRUE(PMTakeMessageBoxRecords().empty()) << "no login failure greets a newcomer";
    EXPECT_EQ(main->Status(), Disconnected);
    std::string log = main->LoginPage().LogText().Text();
    EXPECT_NE(log.find("open Servers"), std::string::npos) << log;
    Close();

    // With an account the program starts as before: no list in the way.
    {
        CPrfProfileStore store(ProfilePath().c_str());
        store.WriteString(ProfileAppAccounts, "home", (ServerText() + ",ann,secret").c_str());
    }
    OpenPages();
    EXPECT_EQ(Dlg(), nullptr);
}

TEST_F(ServerListDlgTest, AddEditAndRemoveAServerAsTheUserWould)
{
    OpenPages();
    OpenList();
    ASSERT_TRUE(Run({
        Press(IdAddServer),
        FillServer("opennap.example.org", "99999", "Example", "Example Net"),
        PressIn([this] { return Edit(); }, DID_OK),
        [this] { return Edit() != nullptr; },  // a bad port keeps the dialog open
        FillServer("opennap.example.org", "8888", "Example", "Example Net"),
        PressIn([this] { return Edit(); }, DID_OK),
        Closed([this] { return Edit(); }),
    }));
    auto boxes = PMTakeMessageBoxRecords();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].text.find("a port from 1 to 65535"), std::string::npos) << boxes[0].text;
    EXPECT_EQ(Addresses(), std::vector<std::string>{"opennap.example.org:8888"});
    EXPECT_EQ(Dlg()->list.ShownText(0, 0), "Example");
    EXPECT_EQ(Dlg()->list.ShownText(0, 2), "Example Net");

    // A second server on the first one's address is refused.
    ASSERT_TRUE(Run({Press(IdAddServer), FillServer("OPENNAP.example.org", "8888", "Again", ""),
        PressIn([this] { return Edit(); }, DID_OK), [this] { return Edit() != nullptr; },
        PressIn([this] { return Edit(); }, DID_CANCEL), Closed([this] { return Edit(); })}));
    boxes = PMTakeMessageBoxRecords();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].text.find("in the list already"), std::string::npos) << boxes[0].text;
    EXPECT_EQ(main->Servers().Count(), 1);

    ASSERT_TRUE(Run({Select(0), Press(IdEditServer), FillServer("opennap.example.org", "7777", "Renamed", "Other"),
        PressIn([this] { return Edit(); }, DID_OK), Closed([this] { return Edit(); })}));
    EXPECT_EQ(Addresses(), std::vector<std::string>{"opennap.example.org:7777"});
    EXPECT_EQ(main->Servers().Entries()[0].name, "Renamed");
    CServerList stored;
    stored.Load(main->Profile());
    ASSERT_EQ(stored.Count(), 1) << "every change reaches the profile";
    EXPECT_EQ(stored.Entries()[0].network, "Other");

    ASSERT_TRUE(Run({Select(0), Press(IdRemoveServer), [this] { return main->Servers().Count() == 0; }}));
    stored.Load(main->Profile());
    EXPECT_EQ(stored.Count(), 0);
    EXPECT_EQ(Dlg()->list.RecordCount(), 0);
}

TEST_F(ServerListDlgTest, ImportTakesAFileAndPastedTextAndCountsTheBadLines)
{
    OpenPages();
    OpenList();
    std::string file = Path("servers.txt");
    {
        std::ofstream out(file);
        out << "# OpenNap servers\nnap.one.example:8888 One\nnot a server line\n\nnap.two.example 7777 Two Net\n";
    }
    ASSERT_TRUE(Run({
        Press(IdImportServers),
        [&, this] {
            CServerImportDlg* d = Import();
            if (!d)
                return false;
            d->fileEntry.SetText(Path("missing.txt").c_str());
            return true;
        },
        PressIn([this] { return Import(); }, DID_OK),
        [this] { return Import() != nullptr; },  // an unreadable file keeps the dialog open
        [&, this] {
            Import()->fileEntry.SetText(file.c_str());
            Import()->pasted.SetText("nap.three.example:6666 Three\nnap.one.example:8888 Again\n:8888\n");
            return true;
        },
        PressIn([this] { return Import(); }, DID_OK),
        Closed([this] { return Import(); }),
    }));
    auto boxes = PMTakeMessageBoxRecords();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_NE(boxes[0].text.find("Unable to read"), std::string::npos) << boxes[0].text;
    EXPECT_EQ(boxes[1].caption, "Import Servers");
    EXPECT_EQ(boxes[1].text, "3 servers added. 2 lines named no server and were left out.");
    EXPECT_EQ(Addresses(),
        (std::vector<std::string>{"nap.one.example:8888", "nap.two.example:7777", "nap.three.example:6666"}));
    EXPECT_EQ(main->Servers().Entries()[0].name, "One") << "a listed address keeps its name";
    EXPECT_EQ(Dlg()->list.RecordCount(), 3);
    CServerList stored;
    stored.Load(main->Profile());
    EXPECT_EQ(stored.Count(), 3);
}

TEST_F(ServerListDlgTest, ConnectLogsInWithTheAccountOfThatServerAndNotesTheTry)
{
    server.AddUser("ann", "pw");
    OpenPages();
    AddAccount("elsewhere", "127.0.0.1:1", "bob", "x");
    AddAccount("test", ServerText().c_str(), "ann", "pw");
    main->LoginPage().SelectAccount(0);
    OpenList();
    AddTestServer("Test");
    ASSERT_TRUE(Run({Select(0), Press(IdConnectServer)}));
    ASSERT_TRUE(testsupport::WaitForEvents([&] { return main->Status() == Ready; }, 8000));
    EXPECT_EQ(main->LoginPage().AccountText(), "test") << "the Login page shows the account used";
    EXPECT_FALSE(server.ReceivedFrom("ann").empty());
    // The 214 after the login fills users and files.
    ASSERT_TRUE(testsupport::WaitForEvents([&] { return main->Servers().Entries()[0].users > 0; }, 5000));
    const CServerEntry& e = main->Servers().Entries()[0];
    EXPECT_GT(e.lastTried, 0);
    EXPECT_TRUE(e.reachable);
    EXPECT_GE(e.roundTripMs, 0);
    EXPECT_EQ(Dlg()->list.ShownText(0, 4), "yes");
    EXPECT_TRUE(PMTakeMessageBoxRecords().empty());

    // Connect while logged in asks first; No keeps the session.
    PMSetMessageBoxAutoAnswer(true, MBID_NO);
    ASSERT_TRUE(Run({Select(0), Press(IdConnectServer), [] { return !PMTakeMessageBoxRecords().empty(); }}));
    PMSetMessageBoxAutoAnswer(true);
    EXPECT_TRUE(main->Server().IsLoggedIn());
}

TEST_F(ServerListDlgTest, ConnectWithoutAnAccountForTheServerMakesOneThenLogsIn)
{
    OpenPages();
    OpenList();
    AddTestServer("Test");
    std::string serverShown;
    ASSERT_TRUE(Run({
        Select(0),
        Press(IdConnectServer),
        [&, this] {
            CAccountEditDlg* e = AccountEdit();
            if (!e)
                return false;
            serverShown = e->serverEntry.GetText().Text();
            e->nickEntry.SetText("newbie");
            e->passwordEntry.SetText("pw");
            return true;
        },
        [this] {
            CAccountEditDlg* e = AccountEdit();
            if (!e || e->Registering())
                return false;
            WinPostMsg(e->hwnd, WM_COMMAND, MPFROMSHORT(DID_OK), 0);
            return true;
        },
        [this] { return AccountEdit() == nullptr; },
    }));
    EXPECT_EQ(serverShown, ServerText()) << "the new account is for the chosen server";
    ASSERT_TRUE(testsupport::WaitForEvents([&] { return main->Status() == Ready; }, 8000))
        << (PMTakeMessageBoxRecords().empty() ? "" : "a box came");
    CNapsterAccount* made = main->Accounts().Find("Test");
    ASSERT_NE(made, nullptr) << "named after the server";
    EXPECT_EQ(made->server, ServerText().c_str());
    EXPECT_EQ(made->nick, "newbie");
    std::vector<int> types;
    for (const auto& r : server.AllReceived())
        if (r.msg.type == 7 || r.msg.type == 6 || r.msg.type == 2)
            types.push_back(r.msg.type);
    EXPECT_EQ(types, (std::vector<int>{7, 6, 2})) << "registered, then the session's own login";
    EXPECT_TRUE(server.IsOnline("newbie"));
    EXPECT_EQ(main->LoginPage().AccountText(), "Test");
}

TEST_F(ServerListDlgTest, TheListAndItsTriesSurviveARestart)
{
    server.AddUser("ann", "pw");
    OpenPages();
    AddAccount("test", ServerText().c_str(), "ann", "pw");
    OpenList();
    AddTestServer("Test");
    ASSERT_TRUE(Run({Press(IdAddServer), FillServer("nap.example.org", "8888", "Far", "Far Net"),
        PressIn([this] { return Edit(); }, DID_OK), Closed([this] { return Edit(); })}));
    ASSERT_TRUE(Run({Select(0), Press(IdConnectServer)}));
    ASSERT_TRUE(
        testsupport::WaitForEvents([&] { return main->Status() == Ready && main->Servers().Entries()[0].users > 0; },
            8000));
    CServerEntry tried = main->Servers().Entries()[0];
    Close();

    OpenPages();
    OpenList();
    ASSERT_EQ(Addresses(), (std::vector<std::string>{ServerText(), "nap.example.org:8888"}));
    const CServerEntry& again = main->Servers().Entries()[0];
    EXPECT_EQ(again.name, "Test");
    EXPECT_EQ(again.network, "Test Net");
    EXPECT_EQ(again.lastTried, tried.lastTried);
    EXPECT_TRUE(again.reachable);
    EXPECT_EQ(again.users, tried.users);
    EXPECT_EQ(again.files, tried.files);
    EXPECT_EQ(again.roundTripMs, tried.roundTripMs);
    EXPECT_EQ(Dlg()->list.RecordCount(), 2);
    EXPECT_EQ(Dlg()->list.ShownText(1, 1), "nap.example.org:8888");
    Screenshot(Dlg()->hwnd, "server-list.png");
}

TEST_F(ServerListDlgTest, ConnectToAnotherServerWhileLoggedInOpensASessionBesideTheFirst)
{
    napstertest::NapsterTestServer other;
    ASSERT_TRUE(other.Start());
    other.AddUser("bob", "pw2");
    server.AddUser("ann", "pw");
    std::string otherText = "127.0.0.1:" + std::to_string(other.Port());
    OpenPages();
    AddAccount("test", ServerText().c_str(), "ann", "pw");
    AddAccount("other", otherText.c_str(), "bob", "pw2");
    main->LoginPage().SelectAccount(0);
    OpenList();
    AddTestServer("Test");
    ASSERT_TRUE(Run({Press(IdAddServer), FillServer("127.0.0.1", std::to_string(other.Port()).c_str(), "Other", ""),
        PressIn([this] { return Edit(); }, DID_OK), Closed([this] { return Edit(); })}));
    ASSERT_TRUE(Run({Select(0), Press(IdConnectServer)}));
    ASSERT_TRUE(testsupport::WaitForEvents([&] { return main->Status() == Ready; }, 8000));
    std::string oneServer = main->StatusCell(CellStats).Text();

    // No box asks to leave the first: the second server gets a session of its own.
    ASSERT_TRUE(Run({Select(1), Press(IdConnectServer)}));
    ASSERT_TRUE(testsupport::WaitForEvents([&] { return main->Sessions().Count() == 2; }, 3000));
    CSessionController& second = *main->Sessions().At(1);
    ASSERT_TRUE(testsupport::WaitForEvents([&] { return second.Server().IsLoggedIn(); }, 8000));
    EXPECT_TRUE(PMTakeMessageBoxRecords().empty());
    EXPECT_TRUE(main->Server().IsLoggedIn()) << "the first session stays";
    EXPECT_EQ(main->Status(), Ready);
    EXPECT_FALSE(other.ReceivedFrom("bob").empty());
    EXPECT_EQ(main->LoginPage().AccountText(), "test") << "the Login page keeps the first session's account";
    ASSERT_TRUE(testsupport::
            WaitForEvents([&] { return std::string(main->StatusCell(CellStats).Text()).find("2 servers, ") == 0; },
                5000))
        << main->StatusCell(CellStats).Text() << " (one server: " << oneServer << ")";
    ASSERT_TRUE(testsupport::WaitForEvents(
        [&] {
            return std::string(main->LoginPage().LogText().Text()).find(otherText + ": Ready") != std::string::npos;
        },
        3000))
        << main->LoginPage().LogText().Text();

    // A nick that writes through the second server is answered through it,
    // and its window says which server that is.
    ASSERT_TRUE(other.SendTo("bob", 205, "carl hello there"));
    PMChatWindow* chat = nullptr;
    ASSERT_TRUE(testsupport::WaitForEvents([&] { return (chat = main->ChatWindows().Find("carl")) != nullptr; }, 3000));
    std::string title = PMQueryWindowText(chat->hwndFrame).Text();
    EXPECT_NE(title.find("Chatting with carl on " + otherText), std::string::npos) << title;
    chat->SendText("hi carl");
    ASSERT_TRUE(other.WaitForMessage("bob", 205, 3000));
    for (const auto& m : server.ReceivedFrom("ann"))
        EXPECT_NE(m.type, 205) << "the first server hears nothing of it";

    // The second server drops us: its session alone is gone, the first stays.
    ASSERT_TRUE(other.Drop("bob"));
    ASSERT_TRUE(testsupport::WaitForEvents([&] { return !second.Server().IsLoggedIn(); }, 5000));
    testsupport::ProcessEventsFor(100);
    EXPECT_TRUE(main->Server().IsLoggedIn());
    EXPECT_EQ(main->Status(), Ready);
    PMTakeMessageBoxRecords();

    // Connect again on it logs in again; Logout then leaves both.
    ASSERT_TRUE(Run({Select(1), Press(IdConnectServer)}));
    ASSERT_TRUE(testsupport::WaitForEvents([&] { return second.Server().IsLoggedIn(); }, 8000));
    EXPECT_EQ(main->Sessions().Count(), 2);
    main->LoginPage().TurnToPage();
    apptest::Click(main->LoginPage(), IdLogoutButton);
    ASSERT_TRUE(
        testsupport::WaitForEvents([&] { return !second.Server().IsConnected() && main->Status() == Disconnected; },
            5000));
    EXPECT_FALSE(main->Server().IsConnected());
    Close();
    other.Stop();
}
