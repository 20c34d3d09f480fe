// The ignore list: from the user menus and the Chat page, kept per account,
// merged with the server's own list, and filtering private and channel
// messages. Pings of users: the round trip, or no answer in time.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <algorithm>

#include "ChatTestSupport.h"
#include "PagesTestSupport.h"
#include "app/chat/ChatWindowCollections.h"
#include "app/chat/UserMenuCommand.h"
#include "app/settings/SocialSettings.h"
#include "toolkit/PMWin.h"

using namespace pagestest;

namespace {

class IgnoreTest : public PagesTest {
protected:
    void LogInAnn()
    {
        OpenPages();
        server.AddUser("ann", "secret");
        ASSERT_TRUE(LoginAs("ann", "secret"));
    }

    int Received(int type, const std::string& payload) const
    {
        int n = 0;
        for (const auto& m : server.ReceivedFrom("ann"))
            n += m.type == type && m.payload == payload;
        return n;
    }

    std::string Log() const { return main->LoginPage().LogText().Text(); }

    static bool Has(const std::vector<std::string>& list, const std::string& nick)
    {
        return std::find(list.begin(), list.end(), nick) != list.end();
    }
};

}  // namespace

TEST_F(IgnoreTest, IgnoredNicksAreNotHeardInPrivateOrInChannels)
{
    LogInAnn();
    ASSERT_TRUE(RunUserMenuCommand(*main, *main, "carl", CmdIgnore));
    EXPECT_TRUE(main->Session().IsIgnored("CARL"));
    EXPECT_TRUE(server.WaitFor([&] { return Has(server.IgnoreList("ann"), "carl"); }, 3000));
    EXPECT_STREQ(main->ChatPage().ignoredList.ItemText(0).Text(), "carl");

    main->ChatPage().OpenChannel("Lobby");
    PMChannelWindow* lobby = main->ChannelWindows().Find("Lobby");
    ASSERT_NE(lobby, nullptr);
    server.SendTo("ann", 205, "carl buy my stuff");
    server.SendTo("ann", 403, "Lobby carl spam spam");
    server.SendTo("ann", 824, "Lobby Carl \"shouts\"");
    server.SendTo("ann", 205, "dave hello ann");
    server.SendTo("ann", 403, "Lobby dave hi all");
    ASSERT_TRUE(testsupport::WaitForEvents([&] { return main->ChatWindows().Find("dave") != nullptr; }, 10000));
    ASSERT_TRUE(testsupport::WaitForEvents(
        [&] { return PMQueryWindowText(lobby->conversation.hwnd).FindText("dave> hi all") >= 0; }));
    EXPECT_EQ(main->ChatWindows().Find("carl"), nullptr);
    Estring talk = PMQueryWindowText(lobby->conversation.hwnd);
    EXPECT_EQ(talk.FindText("spam"), -1);
    EXPECT_EQ(talk.FindText("shouts"), -1);

    // The list is the account's, in the profile.
    Estring stored = LoadAccountList(main->Profile(), ProfileAppIgnoreLists, "ann");
    EXPECT_STREQ(stored.Text(), "carl");

    // Unignore from the Chat page.
    apptest::Click(main->ChatPage(), IdUnignoreButton);
    EXPECT_FALSE(main->Session().IsIgnored("carl"));
    EXPECT_TRUE(server.WaitFor([&] { return !Has(server.IgnoreList("ann"), "carl"); }, 3000));
    EXPECT_EQ(main->ChatPage().ignoredList.ItemCount(), 0);
    server.SendTo("ann", 205, "carl sorry");
    EXPECT_TRUE(testsupport::WaitForEvents([&] { return main->ChatWindows().Find("carl") != nullptr; }, 10000));
}

TEST_F(IgnoreTest, TheServersListAndOursAreMergedAtLogin)
{
    OpenPages();
    server.AddUser("ann", "secret");
    server.SetIgnoreList("ann", {"eve"});
    AddAccount("ann", ServerText().c_str(), "ann", "secret");
    // Ignored before the login: kept for the account chosen.
    main->Session().IgnoreNick("mallory");
    PressLogin();
    ASSERT_EQ(main->Status(), Ready);
    EXPECT_TRUE(testsupport::WaitForEvents([&] { return main->Session().IsIgnored("eve"); }));
    // The server's answer reaches the window while it runs its events.
    EXPECT_TRUE(testsupport::WaitForEvents([&] { return Has(server.IgnoreList("ann"), "mallory"); }));
    EXPECT_EQ(Received(322, "eve"), 0) << "what the server has is not sent again";
    EXPECT_STREQ(LoadAccountList(main->Profile(), ProfileAppIgnoreLists, "ann").Text(), "mallory eve");
}

TEST_F(IgnoreTest, APingShowsTheRoundTripOrThatNoAnswerCame)
{
    LogInAnn();
    // bob is a second program: its session answers the ping itself.
    chattest::CPeer bob(server, "bob");
    server.AddUser("bob", "secret");
    ASSERT_TRUE(bob.Login());
    // A page's menu: the answer in the status bar.
    ASSERT_TRUE(RunUserMenuCommand(*main, *main, "bob", CmdPing));
    EXPECT_TRUE(testsupport::WaitForEvents(
        [&] { return main->StatusCell(CellStatus).FindText("Ping reply from bob: ") == 0; }));
    // The chat window's: in that window.
    main->OpenChatWindow("bob");
    ASSERT_TRUE(RunUserMenuCommand(*main, *main, "bob", CmdPing, CReplyPlace::InChat("bob")));
    PMChatWindow* chat = main->ChatWindows().Find("bob");
    ASSERT_NE(chat, nullptr);
    EXPECT_TRUE(testsupport::WaitForEvents(
        [&] { return PMQueryWindowText(chat->conversation.hwnd).FindText("Ping reply from bob: ") >= 0; }));

    // A user whose program never answers: given up after the time allowed.
    server.SetHook(751,
        [](const std::string&,
            const napstertest::NapsterTestMsg& m) -> std::optional<std::vector<napstertest::NapsterTestMsg>> {
            if (m.payload == "quiet")
                return std::vector<napstertest::NapsterTestMsg>{};
            return std::nullopt;
        });
    main->Session().SetPingSeconds(1);
    ASSERT_TRUE(main->Session().PingNick("quiet"));
    EXPECT_TRUE(testsupport::
            WaitForEvents([&] { return Log().find("No ping reply from quiet within 1 s") != std::string::npos; },
                5000));
    // A late pong of a ping given up is not shown as an answer.
    server.SendTo("ann", 752, "quiet");
    testsupport::ProcessEventsFor(200);
    EXPECT_EQ(Log().find("Ping reply from quiet"), std::string::npos);

    // A nick that is not online: the server's refusal is shown, never a round trip.
    ASSERT_TRUE(main->Session().PingNick("nobody"));
    EXPECT_TRUE(testsupport::
            WaitForEvents([&] { return Log().find("No ping reply from nobody within 1 s") != std::string::npos; },
                5000));
    EXPECT_NE(Log().find("ping failed, nobody is not online"), std::string::npos) << Log();
    EXPECT_EQ(Log().find("Ping reply from nobody"), std::string::npos) << Log();
}

TEST_F(IgnoreTest, TheUploadServerRefusesIgnoredNicksOnlyWhileTheOptionIsOn)
{
    LogInAnn();
    ASSERT_TRUE(RunUserMenuCommand(*main, *main, "carl", CmdIgnore));
    EXPECT_EQ(std::string(main->StatusCell(CellStatus).Text()), "carl is ignored")
        << "a page's menu answers in the bar";
    CTransferManager& transfers = main->Transfers();
    EXPECT_FALSE(transfers.RefusesNick("carl"));  // off by default

    main->SocialSettings().refuseIgnoredUploads = true;
    main->SocialSettingsChanged();
    EXPECT_TRUE(transfers.RefusesNick("Carl"));
    EXPECT_FALSE(transfers.RefusesNick("dave"));
    // The list's changes reach the upload server at once.
    ASSERT_TRUE(RunUserMenuCommand(*main, *main, "dave", CmdIgnore));
    EXPECT_TRUE(transfers.RefusesNick("dave"));
    ASSERT_TRUE(main->Session().UnignoreNick("carl"));
    EXPECT_FALSE(transfers.RefusesNick("carl"));

    main->SocialSettings().refuseIgnoredUploads = false;
    main->SocialSettingsChanged();
    EXPECT_FALSE(transfers.RefusesNick("dave"));
}

TEST_F(IgnoreTest, AnIgnoredNickIsMarkedInItsWindowsUntilUnignored)
{
    LogInAnn();
    main->ChatPage().OpenChannel("Lobby");
    PMChannelWindow* lobby = main->ChannelWindows().Find("Lobby");
    ASSERT_NE(lobby, nullptr);
    server.SendTo("ann", 406, "Lobby carl 3 0");
    server.SendTo("ann", 406, "Lobby dave 1 0");
    ASSERT_TRUE(testsupport::WaitForEvents([&] { return lobby->UserCount() == 3; }, 5000)) << lobby->UserCount();
    PMChatWindow* chat = main->OpenChatWindow("carl");
    ASSERT_NE(chat, nullptr);
    // ann herself is the first.
    auto shown = [&] { return std::vector<std::string>{lobby->UserAt(1).Text(), lobby->UserAt(2).Text()}; };

    // Asked in the channel window: said there, and marked in both windows.
    ASSERT_TRUE(RunUserMenuCommand(*main, *main, "carl", CmdIgnore, CReplyPlace::InChannel("Lobby")));
    EXPECT_GE(PMQueryWindowText(lobby->conversation.hwnd).FindText("carl is ignored"), 0);
    EXPECT_EQ(shown(), (std::vector<std::string>{"carl (ignored)", "dave"}));
    EXPECT_EQ(std::string(PMQueryWindowText(chat->hwndFrame).Text()), "Chatting with carl (ignored)");
    // A user who joins while ignored, and a window opened then, are marked too.
    server.SendTo("ann", 407, "Lobby carl 3 0");
    server.SendTo("ann", 406, "Lobby carl 3 0");
    ASSERT_TRUE(testsupport::WaitForEvents(
        [&] { return PMQueryWindowText(lobby->conversation.hwnd).FindText("# carl has joined") >= 0; }, 5000));
    EXPECT_EQ(shown(), (std::vector<std::string>{"carl (ignored)", "dave"}));
    WinSendMsg(chat->hwnd, WM_CLOSE, 0, 0);
    ASSERT_TRUE(testsupport::WaitForEvents([&] { return main->ChatWindows().Find("carl") == nullptr; }));
    chat = main->OpenChatWindow("carl");
    EXPECT_EQ(std::string(PMQueryWindowText(chat->hwndFrame).Text()), "Chatting with carl (ignored)");

    ASSERT_TRUE(RunUserMenuCommand(*main, *main, "carl", CmdUnignore, CReplyPlace::InChat("carl")));
    EXPECT_GE(PMQueryWindowText(chat->conversation.hwnd).FindText("carl is no longer ignored"), 0);
    EXPECT_EQ(shown(), (std::vector<std::string>{"carl", "dave"}));
    EXPECT_EQ(std::string(PMQueryWindowText(chat->hwndFrame).Text()), "Chatting with carl");
}
