// The friends list of the Chat page: typing and adding nicks, the online
// mark as the server reports friends coming and going, the pop-up menu,
// and the list surviving a restart.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>

#include "ChatTestSupport.h"
#include "ScreenshotCheck.h"
#include "app/chat/ChatPageColumns.h"
#include "app/chat/ChatWindowCollections.h"
#include "app/resources/ResourceIds.h"
#include "toolkit/PMMenu.h"
#include "toolkit/PMScreenshot.h"
#include "toolkit/PMWin.h"
#include "toolkit/internal/HandleTable.h"

using namespace chattest;

namespace {

// Tests drive the page through its entry, its button and its list notifications, and read the
// result back through Shown(). Page() and Entry() are looked up afresh at each use because a test
// may destroy the main window and make another, which would leave a kept reference dangling.
class Friends : public ChatFixture {
protected:
    CChatPage& Page() { return main->ChatPage(); }
    HWND Entry() { return Page().nickEntry.hwnd; }

    void PressAdd()
    {
        auto* button = pmq::WidgetAs<QPushButton>(WinWindowFromID(Page().hwnd, IdAddFriendButton));
        // A failed ASSERT leaves only this helper, not the test that called it; the test then goes
        // on and fails at its next check of the list.
        ASSERT_NE(button, nullptr);
        button->click();
        testsupport::ProcessEventsFor(20);
    }

    // The list as shown: nick, and whether the online icon is on the row.
    std::vector<std::string> Shown()
    {
        std::vector<std::string> rows;
        PMContainerDetailCtrl& list = Page().friendList;
        for (LONG key : list.ShownKeys()) {
            // GetRecord has to come first: it fills the list's column values for this key, and the
            // online column is read from there.
            bool online = list.GetRecord(key) && list.columns[FriendColOnline].value != 0;
            // The online column holds either 0 or the page's icon; another value would mean a
            // wrong picture on the row.
            EXPECT_TRUE(!online || list.columns[FriendColOnline].value == Page().onlineIcon);
            // One string holds both facts about a row, so "+bob" is bob with the icon and "-carl"
            // is carl without it.
            rows.push_back(std::string(online ? "+" : "-") + list.ShownText(key, FriendColNick).Text());
        }
        return rows;
    }

    // The record a notification names; null when the nick has none.
    PMRecord* RecordOf(const char* nick)
    {
        int position = Page().Friends().PositionOf(nick);
        // A negative position means the nick is not in the list, and the position doubles as the
        // key of its row.
        if (position < 0 || !Page().friendList.GetRecord(position))
            return nullptr;
        named.key = position;
        return &named;
    }
    // Kept in the fixture because RecordOf hands out its address, which must outlive the call.
    // There is just one, so a second RecordOf changes what an earlier pointer names.
    PMRecord named;

    // Sends what the list itself would send its owner. WinSendMsg returns after the page has
    // handled the message, so results that need no server can be checked right away.
    void Notify(USHORT code, MPARAM mp2) { WinSendMsg(Page().hwnd, WM_CONTROL, MPFROM2SHORT(IdFriendList, code), mp2); }
};

}  // namespace

TEST_F(Friends, TheNickEntryNeverKeepsTrailingBlanks)
{
    // Typed key by key, every blank is trailing when it arrives; pasted
    // text loses only the blanks at its end.
    struct Case {
        const char* text;
        bool pasted;
        const char* shown;
    } cases[] = {
        {"bob ", false, "bob"},
        {"   ", false, ""},
        {" ann", false, "ann"},
        {"a b", false, "ab"},
        {" a b  ", true, " a b"},
        {"carl \t", true, "carl \t"},
        {"   ", true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The entry is shared by all rows, so what the row before left in it has to go first.
        WinSetWindowText(Entry(), "");
        if (c.pasted)
            WinSetWindowText(Entry(), c.text);
        else
            Type(Entry(), c.text, false);
        // Typed "a b" passes through "a " on the way, loses that blank at once and ends as "ab".
        // Pasted " a b  " is trimmed once, at its end. In "carl \t" the last character is a tab,
        // which is not trimmed and so protects the blank before it.
        EXPECT_EQ(Text(Entry()), c.shown);
    }
}

TEST_F(Friends, AddTakesTheTrimmedNickOnceWhateverTheLetterCase)
{
    Type(Entry(), "   ", false);
    PressAdd();
    EXPECT_EQ(Page().Friends().Count(), 0) << "blanks only add nothing";

    Type(Entry(), "  bob", false);
    PressAdd();
    EXPECT_EQ(Text(Entry()), "");
    EXPECT_EQ(Shown(), std::vector<std::string>{"-bob"});

    Type(Entry(), "BOB", false);
    PressAdd();
    EXPECT_EQ(Text(Entry()), "") << "the entry is emptied although nothing was added";
    EXPECT_EQ(Shown(), std::vector<std::string>{"-bob"});
    // Called directly, AddFriend reports the duplicate by returning false; "Bob" and "bob" count
    // as the same nick.
    EXPECT_FALSE(Page().AddFriend("Bob"));
    EXPECT_TRUE(FromAnn(207).empty()) << "not logged in: no watch goes out";
}

TEST_F(Friends, FriendsGoingOnlineAndOfflineShowTheIcon)
{
    ASSERT_TRUE(LoginMain("ann"));
    ASSERT_TRUE(Page().AddFriend("bob"));
    ASSERT_TRUE(Page().AddFriend("carl"));
    ASSERT_TRUE(testsupport::WaitForEvents([&] { return server.Watches("ann").size() == 2; }));
    EXPECT_EQ(Shown(), (std::vector<std::string>{"-bob", "-carl"}));

    CPeer bob(server, "bob");
    bool in = false;
    ASSERT_TRUE(RunAside([&] { in = bob.Login(); }));
    ASSERT_TRUE(in);
    ASSERT_TRUE(testsupport::WaitForEvents([&] {
        return Shown() == std::vector<std::string>{"+bob", "-carl"};
    })) << Shown()[0];

    server.SendTo("ann", 209, "zed 0");
    server.SendTo("ann", 209, "BOB 0");
    testsupport::ProcessEventsFor(100);
    EXPECT_EQ(Shown(), (std::vector<std::string>{"+bob", "-carl"})) << "a report about no friend changes nothing";
    EXPECT_EQ(Page().Friends().Count(), 2);

    bob.Logout();
    ASSERT_TRUE(testsupport::WaitForEvents([&] { return Shown() == std::vector<std::string>{"-bob", "-carl"}; }));

    CPeer carl(server, "carl");
    ASSERT_TRUE(RunAside([&] { in = carl.Login(); }));
    ASSERT_TRUE(in);
    ASSERT_TRUE(testsupport::WaitForEvents([&] { return Shown() == std::vector<std::string>{"-bob", "+carl"}; }));
    main->Server().Disconnect();
    main->SetStatus(Disconnected);
    testsupport::ProcessEventsFor(100);
    EXPECT_EQ(Shown(), (std::vector<std::string>{"-bob", "-carl"})) << "disconnected, nobody is known to be online";
}

TEST_F(Friends, TheSelectionStaysAtItsPositionWhenTheListChanges)
{
    Page().AddFriend("dave");
    Page().AddFriend("erin");
    // The keys are positions: dave is 0 and erin is 1, so erin is selected. Adding carl gives carl
    // 0, dave 1, erin 2, and key 1 now means dave.
    Page().friendList.SelectRecord(1);
    ASSERT_EQ(Page().friendList.SelectedKey(), 1);
    Page().AddFriend("carl");
    EXPECT_EQ(Page().friendList.SelectedKey(), 1);
    EXPECT_STREQ(Page().friendList.ShownText(1, FriendColNick).Text(), "dave")
        << "carl sorts first, so the selection moves on to another friend";
}

TEST_F(Friends, ThePopupMenuChatsAndDeletes)
{
    ASSERT_TRUE(LoginMain("ann"));
    Page().AddFriend("bob");
    Page().AddFriend("carl");

    PMSetPopupMenuAutoChoice(true, CmdChat);
    Notify(CN_CONTEXTMENU, MPFROMP(RecordOf("carl")));
    ASSERT_TRUE(testsupport::WaitForEvents([&] { return main->ChatWindows().Find("carl") != nullptr; }));
    std::vector<PMPopupRecord> menus = PMTakePopupRecords();
    ASSERT_EQ(menus.size(), 1u);
    EXPECT_EQ(menus[0].menuId, MenuFriend);
    EXPECT_EQ(menus[0].items,
        (std::vector<ULONG>{CmdUserInfo, CmdListFiles, CmdDeleteFriend, CmdChat, CmdIgnore, CmdPing}));

    // Ignore, Unignore and Ping act on the friend right-clicked.
    PMSetPopupMenuAutoChoice(true, CmdIgnore);
    Notify(CN_CONTEXTMENU, MPFROMP(RecordOf("carl")));
    EXPECT_TRUE(testsupport::WaitForEvents([&] { return main->Session().IsIgnored("carl"); }));
    EXPECT_FALSE(main->Session().IsIgnored("bob"));
    PMSetPopupMenuAutoChoice(true, CmdUnignore);
    Notify(CN_CONTEXTMENU, MPFROMP(RecordOf("carl")));
    EXPECT_TRUE(testsupport::WaitForEvents([&] { return !main->Session().IsIgnored("carl"); }));
    PMSetPopupMenuAutoChoice(true, CmdPing);
    Notify(CN_CONTEXTMENU, MPFROMP(RecordOf("carl")));
    EXPECT_TRUE(testsupport::WaitForEvents([&] { return FromAnn(751) == std::vector<std::string>{"carl"}; }));
    PMTakePopupRecords();

    PMSetPopupMenuAutoChoice(true, CmdDeleteFriend);
    Notify(CN_CONTEXTMENU, MPFROMP(RecordOf("bob")));
    ASSERT_TRUE(testsupport::WaitForEvents([&] { return Page().Friends().Count() == 1; }));
    EXPECT_EQ(Shown(), std::vector<std::string>{"-carl"});
    ASSERT_TRUE(testsupport::WaitForEvents([&] { return FromAnn(303).size() == 1; }));
    EXPECT_EQ(FromAnn(303)[0], "bob");

    // Over empty space there is no menu.
    Notify(CN_CONTEXTMENU, 0);
    EXPECT_TRUE(PMTakePopupRecords().size() == 1u) << "only the delete's menu was shown";

    // Enter (or a double click) on a friend opens the chat.
    NOTIFYRECORDENTER enter{Page().friendList.hwnd, 0, RecordOf("carl")};
    WinSendMsg(main->ChatWindows().Find("carl")->hwnd, WM_CLOSE, 0, 0);
    Notify(CN_ENTER, MPFROMP(&enter));
    EXPECT_NE(main->ChatWindows().Find("carl"), nullptr);
    EXPECT_EQ(Page().friendList.SelectedKey(), 0);
}

TEST_F(Friends, TheListSurvivesARestart)
{
    Page().AddFriend("bob");
    Page().AddFriend("Ann_2");
    Page().AddFriend("zed");
    // Marked online before the restart, so that "-bob" afterwards shows the mark is not stored
    // with the nick.
    Page().SetFriendOnline("bob", true);
    DestroyMain();
    MakeMain();
    // The nicks went in as bob, Ann_2, zed and come back sorted, as one text with blanks between
    // them. That works because a nick in this list cannot hold a blank.
    EXPECT_STREQ(Page().FriendsText().Text(), "Ann_2 bob zed");
    EXPECT_EQ(Shown(), (std::vector<std::string>{"-Ann_2", "-bob", "-zed"})) << "everyone starts offline";
}

TEST_F(Friends, TheChatPageLooksRight)
{
    server.AddChannel("#jazz", "Smooth jazz all day");
    server.AddChannel("Rock", "Loud and proud");
    server.AddChannel("#classical", "Bach to Brahms");
    ASSERT_TRUE(LoginMain("ann"));
    for (const char* nick : {"bob", "carl", "dave_the_collector"})
        Page().AddFriend(nick);
    CPeer bob(server, "bob");
    bool in = false;
    ASSERT_TRUE(RunAside([&] { in = bob.Login(); }));
    // bob sorts before carl and dave_the_collector, so his row is the first.
    ASSERT_TRUE(testsupport::WaitForEvents([&] { return Shown()[0] == "+bob"; }));
    WinSendMsg(Page().hwnd, WM_COMMAND, MPFROMSHORT(IdChannelListButton), MPFROM2SHORT(CMDSRC_PUSHBUTTON, FALSE));
    // Waits for the three channels and also for Ready, so that the picture does not catch the
    // listing half done.
    ASSERT_TRUE(
        testsupport::WaitForEvents([&] { return Page().channelList.RecordCount() == 3 && main->Status() == Ready; }));
    Page().TurnToPage();
    // Left in the entry without being added, so that the picture shows the field with text in it.
    Type(Entry(), "erin", false);
    testsupport::ProcessEventsFor(100);
    EXPECT_TRUE(apptest::Shoot(main->hwndFrame, ScreenshotPath("chat-page.png")));
}

TEST_F(Friends, EnterInTheNickFieldPressesAdd)
{
    Page().TurnToPage();
    Type(Entry(), "dora", false);
    QWidget* field = pmq::Widget(Entry());
    ASSERT_NE(field, nullptr);
    // The key goes to the Qt widget itself, the way a real key press arrives, and not as a command
    // to the page.
    QTest::keyClick(field, Qt::Key_Return);
    // Checked without running events first: Enter must have added the nick by the time the key
    // click returns.
    EXPECT_EQ(Shown(), std::vector<std::string>{"-dora"});
    EXPECT_EQ(Text(Entry()), "");
}
