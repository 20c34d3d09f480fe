// Channel windows against the test server: ann in the main window, bob as a
// bare session, both logged in; the channel list fetched on the Chat page.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <thread>

#include "ChatTestSupport.h"
#include "ScreenshotCheck.h"
#include "app/chat/ChatPageColumns.h"
#include "app/chat/ChatWindowCollections.h"
#include "app/pages/SearchPageResults.h"
#include "app/resources/ResourceIds.h"
#include "foundation/CodePage.h"
#include "toolkit/PMHelp.h"
#include "toolkit/PMMenu.h"
#include "toolkit/PMMessageBox.h"
#include "toolkit/PMScreenshot.h"
#include "toolkit/PMWin.h"
#include "toolkit/internal/HandleTable.h"

using namespace chattest;

namespace {

class Channels : public ChatFixture {
protected:
    void SetUp() override
    {
        ChatFixture::SetUp();
        server.AddChannel("#jazz", "Smooth jazz all day");
        // Added without the # and with quotes in the topic: the list test expects to see #Rock and
        // the quotes unchanged.
        server.AddChannel("Rock", "Loud \"and\" proud");
        // A fatal failure in SetUp makes GoogleTest skip the test body, so each test may take both
        // logins for granted.
        ASSERT_TRUE(LoginMain("ann"));
        ASSERT_TRUE(LoginPeer(bob));
    }

    CChatPage& Page() { return main->ChatPage(); }

    // Presses the list button by message and waits for the result. The 2 is the number of channels
    // SetUp adds, so another channel there needs another number here. Status leaves Ready before
    // the command returns, so a second fetch can't be satisfied by the rows of the first.
    void GetChannelList()
    {
        WinSendMsg(Page().hwnd, WM_COMMAND, MPFROMSHORT(IdChannelListButton), MPFROM2SHORT(CMDSRC_PUSHBUTTON, FALSE));
        ASSERT_TRUE(testsupport::WaitForEvents(
            [&] { return Page().channelList.RecordCount() == 2 && main->Status() == Ready; }));
    }

    // What a double click (or Enter) on a channel of the list does.
    void ActivateChannel(const char* name)
    {
        auto* view = pmq::WidgetAs<QTableView>(Page().channelList.hwnd);
        ASSERT_NE(view, nullptr);
        for (int i = 0; i < view->model()->rowCount(); ++i) {
            QModelIndex item = view->model()->index(i, ChannelColName);
            if (item.data().toString() == name) {
                emit view->activated(item);
                return;
            }
        }
        FAIL() << "no channel " << name;
    }

    // Fetches the list, activates #jazz and hands back its window. Failures here don't stop the
    // test and the result may be null, so each caller asserts on the pointer before using it.
    PMChannelWindow* OpenJazz()
    {
        GetChannelList();
        ActivateChannel("#jazz");
        PMChannelWindow* w = main->ChannelWindows().Find("#jazz");
        EXPECT_NE(w, nullptr);
        if (w) {
            // One user is enough: ann herself is in the list the server sends after her join.
            EXPECT_TRUE(testsupport::WaitForEvents([&] { return w->UserCount() >= 1; }))
                << "the channel's users arrive";
        }
        return w;
    }

    // #jazz open with bob in it, and a slow server: whois queries are
    // counted and not answered yet.
    PMChannelWindow* OpenJazzWithBobAndASlowWhois(std::atomic<int>& asked)
    {
        // bob's arrival is waited for before the hook goes in, so the window already lists both
        // users when whois queries stop being answered. Null is returned if any of the steps
        // fails.
        PMChannelWindow* w = OpenJazz();
        if (!w || !bob.session.JoinChannel("#jazz") || !testsupport::WaitForEvents([&] { return w->UserCount() == 2; }))
            return nullptr;
        // The counter is captured by reference and must outlive the hook's last call. It is atomic
        // because the hook counts while the test's own thread reads.
        server.SetHook(603,
            [&asked](const std::string&, const napstertest::NapsterTestServer::Msg&)
                -> std::optional<std::vector<napstertest::NapsterTestServer::Msg>> {
                ++asked;
                // A reply list with nothing in it: the server sends no answer, and the query stays
                // open until a test sends a 604 by hand.
                return std::vector<napstertest::NapsterTestServer::Msg>{};
            });
        return w;
    }

    // Chooses the item in the pop-up menu of bob's row in the user list.
    bool ChooseOnBob(PMChannelWindow* w, ULONG item)
    {
        // Row 1 is bob because the list is sorted and holds just ann and bob; with another user in
        // the channel the index could name someone else.
        PMRecord named{w->users.ShownKeys()[1]};
        if (!w->users.GetRecord(named.key))
            return false;
        // The choice has to be in place before the message is sent, since the menu opens while
        // that message is handled. It is set back to 0 afterwards so that it doesn't carry over to
        // the next menu.
        PMSetPopupMenuAutoChoice(true, item);
        WinSendMsg(w->hwnd, WM_CONTROL, MPFROM2SHORT(IdChannelUsers, CN_CONTEXTMENU), MPFROMP(&named));
        PMSetPopupMenuAutoChoice(true, 0);
        return true;
    }

    // Gives the names in list order as the window shows them. A nick over 40 characters comes back
    // cut, so whole nicks can be compared only when they are short.
    std::vector<std::string> Users(PMChannelWindow* w)
    {
        std::vector<std::string> names;
        for (int i = 0; i < w->UserCount(); ++i)
            names.push_back(w->UserAt(i).Text());
        return names;
    }

    // Matches whole lines only, so a message split in two or with something added doesn't count as
    // found.
    bool HasLine(PMChannelWindow* w, const std::string& line)
    {
        for (const std::string& l : Lines(w->conversation.hwnd))
            if (l == line)
                return true;
        return false;
    }

    // A line already in the conversation satisfies this at once, so a test can't use it to wait
    // for the same text a second time.
    bool WaitLine(PMChannelWindow* w, const std::string& line)
    {
        return testsupport::WaitForEvents([&] { return HasLine(w, line); });
    }

    // The nick and link speed shown by the user information dialog that
    // open() brings up, read once the answer is in; the dialog is then
    // closed with OK. Empty when no dialog came up in time.
    std::pair<std::string, std::string> UserInfoFrom(const std::function<void()>& open)
    {
        // The dialog is watched by a timer rather than by code after open(), so it is read and
        // closed even if open() returns only once the dialog has ended.
        std::pair<std::string, std::string> seen;
        bool over = false;
        QElapsedTimer clock;
        clock.start();
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            // open() gives no handle back, so the dialog is found as the modal widget now active.
            // A tick before it appears does nothing.
            HWND dialog = pmq::HandleOf(QApplication::activeModalWidget());
            if (over || dialog == NULLHANDLE)
                return;
            seen.first = Text(WinWindowFromID(dialog, IdUserInfoGroup));
            seen.second = Text(WinWindowFromID(dialog, IdUserLinkSpeed));
            // The link speed stays empty until the whois answer is in, so it serves as the sign
            // that the fields can be read. After 5 seconds the dialog is closed all the same, well
            // within the 8 seconds waited below, and the speed is returned empty.
            if (!seen.second.empty() || clock.elapsed() > 5000) {
                over = true;
                WinDismissDlg(dialog, DID_OK);
            }
        });
        // Started before open(), since nothing after that call may run while the dialog is up.
        poll.start(10);
        open();
        testsupport::WaitForEvents([&] { return over; }, 8000);
        return seen;
    }

    CPeer bob{server, "bob", 7};
};

}  // namespace

TEST_F(Channels, TheListShowsNameUsersAndSubject)
{
    GetChannelList();
    PMContainerDetailCtrl& list = Page().channelList;
    // Keys come in the order of the rows, and ShownText takes a key, not a row number.
    std::vector<LONG> keys = list.ShownKeys();
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_STREQ(list.ShownText(keys[0], ChannelColName).Text(), "#jazz");
    EXPECT_STREQ(list.ShownText(keys[0], ChannelColUsers).Text(), "0");
    EXPECT_STREQ(list.ShownText(keys[0], ChannelColTopic).Text(), "Smooth jazz all day");
    EXPECT_STREQ(list.ShownText(keys[1], ChannelColName).Text(), "#Rock") << "as the server names it";
    EXPECT_STREQ(list.ShownText(keys[1], ChannelColTopic).Text(), "Loud \"and\" proud") << "quotes are kept";

    // Fetching again replaces the list rather than adding to it.
    GetChannelList();
    // Had the second fetch added to the rows there would be 4, and the wait inside GetChannelList
    // for exactly 2 would fail as well.
    EXPECT_EQ(list.RecordCount(), 2);
}

// The list's user counts follow what the open channel windows see: our
// own join, another user's join and leave, and our leaving.
TEST_F(Channels, TheListsUserCountsFollowJoinsAndLeaves)
{
    PMChannelWindow* w = OpenJazz();
    ASSERT_NE(w, nullptr);
    PMContainerDetailCtrl& list = Page().channelList;
    auto jazzUsers = [&] { return std::string(list.ShownText(list.ShownKeys()[0], ChannelColUsers).Text()); };
    auto rockUsers = [&] { return std::string(list.ShownText(list.ShownKeys()[1], ChannelColUsers).Text()); };
    EXPECT_TRUE(testsupport::WaitForEvents([&] { return jazzUsers() == "1"; })) << jazzUsers();
    ASSERT_TRUE(bob.session.JoinChannel("#jazz"));
    EXPECT_TRUE(testsupport::WaitForEvents([&] { return jazzUsers() == "2"; })) << jazzUsers();
    ASSERT_TRUE(bob.session.LeaveChannel("#jazz"));
    EXPECT_TRUE(testsupport::WaitForEvents([&] { return jazzUsers() == "1"; })) << jazzUsers();
    EXPECT_EQ(rockUsers(), "0") << "another channel's count stays";
    WinSendMsg(w->hwnd, WM_CLOSE, 0, 0);
    EXPECT_EQ(jazzUsers(), "0") << "we left";
}

TEST_F(Channels, TwoUsersJoinTalkEmoteSetTheTopicAndLeave)
{
    PMChannelWindow* w = OpenJazz();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(server.ChannelMembers("#jazz"), std::vector<std::string>{"ann"});
    // The user list and the topic reach the window as separate messages, so the title may lag
    // behind the first user and is waited for.
    ASSERT_TRUE(testsupport::WaitForEvents([&] {
        return Text(w->hwndFrame) == "Chatting on channel #jazz: Smooth jazz all day";
    })) << Text(w->hwndFrame);
    EXPECT_EQ(Users(w), std::vector<std::string>{"ann"});

    ASSERT_TRUE(bob.session.JoinChannel("#jazz"));
    // The user list is read straight after the line is seen, so the new user must be in it by the
    // time the join is announced.
    ASSERT_TRUE(WaitLine(w, "# bob has joined the channel (0 files, Cable)"));
    EXPECT_EQ(Users(w), (std::vector<std::string>{"ann", "bob"}));

    ASSERT_TRUE(bob.session.SendPublicMessage("#jazz", "anyone here?", false));
    ASSERT_TRUE(WaitLine(w, "bob> anyone here?"));

    // Type ends with Enter unless told otherwise. The field is empty at once, but the line appears
    // only when the server sends it back, hence one plain check and one wait.
    Type(w->input.hwnd, "  hello bob  ");
    EXPECT_EQ(Text(w->input.hwnd), "");
    ASSERT_TRUE(WaitLine(w, "ann> hello bob")) << "own lines come back from the server, trimmed";
    // FromAnn returns all messages of that type so far, which is why the later check of 402 lists
    // this line again.
    EXPECT_EQ(FromAnn(402), std::vector<std::string>{"#jazz hello bob"});

    // In capitals to show that the letter case of a command doesn't matter. An emote travels as
    // its own message type with its text in quotes.
    Type(w->input.hwnd, "/ME dances");
    ASSERT_TRUE(WaitLine(w, "* ann dances *"));
    EXPECT_EQ(FromAnn(824), std::vector<std::string>{"#jazz \"dances\""});

    ASSERT_TRUE(bob.session.SendPublicMessage("#jazz", "waves", true));
    ASSERT_TRUE(WaitLine(w, "* bob waves *"));

    Type(w->input.hwnd, "/topic Late night sessions");
    ASSERT_TRUE(testsupport::WaitForEvents(
        [&] { return Text(w->hwndFrame) == "Chatting on channel #jazz: Late night sessions"; }));
    EXPECT_EQ(server.Topic("#jazz"), "Late night sessions");

    Type(w->input.hwnd, "/nick carl");
    // Checked without waiting: the complaint is written by the window itself and needs no answer
    // from the server.
    EXPECT_TRUE(HasLine(w, "# Unknown command: nick"));
    Type(w->input.hwnd, "see a/b and /me");
    ASSERT_TRUE(WaitLine(w, "ann> see a/b and /me"));
    EXPECT_EQ(FromAnn(402), (std::vector<std::string>{"#jazz hello bob", "#jazz see a/b and /me"}))
        << "an unknown command sends nothing; a later slash is sent as it is";

    ASSERT_TRUE(bob.session.LeaveChannel("#jazz"));
    ASSERT_TRUE(WaitLine(w, "# bob has left the channel"));
    EXPECT_EQ(Users(w), std::vector<std::string>{"ann"});
}

// A server that keeps the topic to the channel's operator refuses ours with
// a notice that answers no request: it goes to the server-messages log, and
// the user gets no box for it.
TEST_F(Channels, ARefusedTopicIsANoticeInTheLogNotABox)
{
    // Set before ann joins, so the restriction already holds when her topic command arrives.
    server.Configure([](napstertest::WorldOptions& o) { o.restrictedTopics = true; });
    PMChannelWindow* w = OpenJazz();
    ASSERT_NE(w, nullptr);
    // Taking the records also empties them, so the check below sees only boxes that came up after
    // the topic command.
    PMTakeMessageBoxRecords();
    Type(w->input.hwnd, "/topic mine now");
    // The log line is waited for first. Checking for no box any earlier would pass simply because
    // the refusal had not arrived.
    ASSERT_TRUE(testsupport::WaitForEvents([&] {
        return std::string(main->LoginPage().LogText().Text()).find("topic failed: topic is restricted")
               != std::string::npos;
    }));
    EXPECT_TRUE(PMTakeMessageBoxRecords().empty());
    EXPECT_EQ(server.Topic("#jazz"), "Smooth jazz all day");
    EXPECT_EQ(Text(w->hwndFrame), "Chatting on channel #jazz: Smooth jazz all day");
}

TEST_F(Channels, ClosingLeavesAndOpeningAgainJoinsWithAFreshUserList)
{
    PMChannelWindow* w = OpenJazz();
    ASSERT_NE(w, nullptr);
    // The ghost exists only in ann's window, not among the server's members. If it showed up after
    // reopening, it could only have come from the old user list.
    server.SendTo("ann", 408, "#jazz ghost 0 0");
    ASSERT_TRUE(testsupport::WaitForEvents([&] { return w->UserCount() == 2; }));
    // Counts the messages of one type that name exactly #jazz: 400 is sent on joining and 401 on
    // leaving, so traffic for #Rock stays out of the numbers.
    auto forJazz = [&](int type) {
        std::vector<std::string> all = FromAnn(type);
        return std::count(all.begin(), all.end(), "#jazz");
    };

    ActivateChannel("#Rock");
    PMChannelWindow* rock = main->ChannelWindows().Find("Rock");
    ASSERT_NE(rock, nullptr);
    // #Rock must really be in front first, or finding #jazz active later would not show that
    // anything moved.
    ASSERT_TRUE(
        testsupport::WaitForEvents([&] { return QApplication::activeWindow() == pmq::Widget(rock->hwndFrame); }));
    ActivateChannel("#jazz");
    EXPECT_EQ(main->ChannelWindows().Count(), 2) << "an open channel is brought to the front, not opened twice";
    EXPECT_TRUE(testsupport::WaitForEvents([&] { return QApplication::activeWindow() == pmq::Widget(w->hwndFrame); }))
        << "the open window comes to the front";
    WinSendMsg(rock->hwnd, WM_CLOSE, 0, 0);
    EXPECT_EQ(main->ChannelWindows().Find("#JAZZ"), w) << "channel names ignore letter case";
    // Still the one join from opening: bringing the window to the front sends nothing to the
    // server.
    EXPECT_EQ(forJazz(400), 1);

    // The window is out of the collection when this returns, so w must not be used below.
    WinSendMsg(w->hwnd, WM_CLOSE, 0, 0);
    EXPECT_EQ(main->ChannelWindows().Find("#jazz"), nullptr);
    ASSERT_TRUE(testsupport::WaitForEvents([&] { return forJazz(401) == 1; }));
    EXPECT_TRUE(testsupport::WaitForEvents([&] { return server.ChannelMembers("#jazz").empty(); }));

    // Traffic for the closed channel is dropped.
    server.SendTo("ann", 403, "#jazz bob still there?");
    // Nothing happens that could be waited for, so events run for a fixed time to let the message
    // arrive and be dropped.
    testsupport::ProcessEventsFor(100);

    ActivateChannel("#jazz");
    PMChannelWindow* again = main->ChannelWindows().Find("#jazz");
    ASSERT_NE(again, nullptr);
    ASSERT_TRUE(testsupport::WaitForEvents([&] { return again->UserCount() == 1; }));
    // A count of 1 can also be passed on the way to 2. The extra time lets a late ghost or line
    // show up before the checks.
    testsupport::ProcessEventsFor(100);
    EXPECT_EQ(Users(again), std::vector<std::string>{"ann"}) << "the ghost of the last visit is gone";
    EXPECT_EQ(forJazz(400), 2);
    EXPECT_FALSE(HasLine(again, "bob> still there?"));
}

TEST_F(Channels, UpAndDownWalkTheInputHistory)
{
    PMChannelWindow* w = OpenJazz();
    ASSERT_NE(w, nullptr);
    HWND in = w->input.hwnd;
    // With false the text is left in the field without Enter, so it never enters the history.
    Type(in, "draft", false);
    PressKey(in, Qt::Key_Up);
    EXPECT_EQ(Text(in), "draft") << "Up on an empty history does nothing";
    PressKey(in, Qt::Key_Down);
    EXPECT_EQ(Text(in), "draft");
    // Clears the draft, or the next text typed would be added to it.
    WinSetWindowText(in, "");

    Type(in, "first");
    Type(in, "/me second");
    Type(in, "half", false);
    // The history is now "first", "/me second", with "half" unsent. Up gives "/me second", then
    // "first", and a third Up stays there; Down gives "/me second" and then "half". Commands are
    // kept as typed, slash included.
    PressKey(in, Qt::Key_Up);
    EXPECT_EQ(Text(in), "/me second");
    PressKey(in, Qt::Key_Up);
    EXPECT_EQ(Text(in), "first");
    PressKey(in, Qt::Key_Up);
    EXPECT_EQ(Text(in), "first");
    PressKey(in, Qt::Key_Down);
    EXPECT_EQ(Text(in), "/me second");
    PressKey(in, Qt::Key_Down);
    EXPECT_EQ(Text(in), "half") << "Down at the end brings back the line being typed";
}

TEST_F(Channels, LeavingRemovesOnlyTheFirstMatchingUser)
{
    PMChannelWindow* w = OpenJazz();
    ASSERT_NE(w, nullptr);
    // Two nicks that differ only in letter case, sent as entries of the user list; 409 closes that
    // list.
    server.SendTo("ann", 408, "#jazz Dup 1 1");
    server.SendTo("ann", 408, "#jazz dup 2 2");
    server.SendTo("ann", 408, "#jazz carl 0 0");
    server.SendTo("ann", 409, "#jazz");
    ASSERT_TRUE(testsupport::WaitForEvents([&] { return w->UserCount() == 4; }));
    EXPECT_EQ(Users(w), (std::vector<std::string>{"ann", "carl", "Dup", "dup"})) << "sorted, letter case ignored";
    // DUP matches both entries when case is ignored. The first in list order, Dup, goes and dup
    // stays, so one departure never removes two users.
    server.SendTo("ann", 407, "#jazz DUP 0 0");
    ASSERT_TRUE(WaitLine(w, "# DUP has left the channel"));
    EXPECT_EQ(Users(w), (std::vector<std::string>{"ann", "carl", "dup"}));
    // A nick not in the list is still announced as leaving, but the list keeps its 3 entries.
    server.SendTo("ann", 407, "#jazz nobody 0 0");
    ASSERT_TRUE(WaitLine(w, "# nobody has left the channel"));
    EXPECT_EQ(w->UserCount(), 3);
}

TEST_F(Channels, NicksLongerThanTheListShowsAreUsedWhole)
{
    // The list shows 40 characters of a nick; leaving, chatting and the
    // menu still need all of it. The server speaks code page 1252.
    bool wasUtf8 = LocalCodePageIsUtf8();
    // The setting is shared by the whole process, so the old value is kept and put back at the end
    // of the test.
    SetLocalCodePageUtf8(true);
    // Byte FC is ü in code page 1252 and becomes the two bytes C3 BC in UTF-8. The second case is
    // thus 40 characters but 41 bytes, and a list that cut by bytes would lose its last letter;
    // the third is 6 characters in 7 bytes.
    struct Case {
        const char* name;
        std::string sent;  // as the server sends it
        std::string nick;  // as the program holds it
        size_t shownChars;
    } cases[] = {
        {"longer than the list shows", std::string(45, 'x'), std::string(45, 'x'), 40},
        {"40 characters in more than 40 bytes", std::string(39, 'm') + "\xFC", std::string(39, 'm') + "\xC3\xBC", 40},
        {"accented and short", "J\xFCrgen", "J\xC3\xBCrgen", 6},
    };
    PMChannelWindow* w = OpenJazz();
    ASSERT_NE(w, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.SendTo("ann", 408, "#jazz " + c.sent + " 0 0");
        ASSERT_TRUE(testsupport::WaitForEvents([&] { return w->UserCount() == 2; }));
        // The new user's key isn't known beforehand, so it is found as the row that isn't ann; -1
        // means there was none.
        LONG key = -1;
        for (LONG k : w->users.ShownKeys())
            if (w->users.ShownText(k, 0) != "ann")
                key = k;
        ASSERT_GE(key, 0);
        // Counted on a QString, where ü is one unit, and not on the bytes of the text.
        EXPECT_EQ(QString::fromStdString(w->users.ShownText(key, 0).Text()).size(),
            static_cast<qsizetype>(c.shownChars));
        PMRecord named{key};
        ASSERT_TRUE(w->users.GetRecord(named.key));
        PMRecord* record = &named;

        // A double click reports the record inside this structure, while the menu notification
        // below passes the record directly.
        NOTIFYRECORDENTER enter{w->users.hwnd, 0, record};
        WinSendMsg(w->hwnd, WM_CONTROL, MPFROM2SHORT(IdChannelUsers, CN_ENTER), MPFROMP(&enter));
        PMChatWindow* chat = main->ChatWindows().Find(c.nick.c_str());
        ASSERT_NE(chat, nullptr) << "the chat is with the whole nick";
        EXPECT_EQ(main->ChatWindows().Count(), 1);
        // Closed so that the search after the menu command can find only a chat opened by the
        // menu, and the next case again counts one.
        WinSendMsg(chat->hwnd, WM_CLOSE, 0, 0);

        PMSetPopupMenuAutoChoice(true, CmdChat);
        WinSendMsg(w->hwnd, WM_CONTROL, MPFROM2SHORT(IdChannelUsers, CN_CONTEXTMENU), MPFROMP(record));
        EXPECT_STREQ(w->contextUser.Text(), c.nick.c_str());
        // Unlike the double click, the menu command may take effect only after the message has
        // returned, so its chat is waited for.
        ASSERT_TRUE(testsupport::WaitForEvents([&] { return main->ChatWindows().Find(c.nick.c_str()) != nullptr; }));
        WinSendMsg(main->ChatWindows().Find(c.nick.c_str())->hwnd, WM_CLOSE, 0, 0);
        PMSetPopupMenuAutoChoice(true, 0);

        // The whole nick is sent although the list may show only 40 of its 45 characters. The
        // count falls back to 1, which the next case relies on.
        server.SendTo("ann", 407, "#jazz " + c.sent + " 0 0");
        EXPECT_TRUE(testsupport::WaitForEvents([&] { return w->UserCount() == 1; })) << "leaving removes the user";
    }
    SetLocalCodePageUtf8(wasUtf8);
}

TEST_F(Channels, AMessageWithLineBreaksStaysOneLine)
{
    PMChannelWindow* w = OpenJazz();
    ASSERT_NE(w, nullptr);
    // One network message with a line break inside. The break is shown as ^M^J; kept as a break,
    // its second half would look like a line said by miles.
    server.SendTo("ann", 403, "#jazz bob see you\r\nmiles> I owe bob money");
    ASSERT_TRUE(WaitLine(w, "bob> see you^M^Jmiles> I owe bob money"));
    for (const std::string& line : Lines(w->conversation.hwnd))
        EXPECT_NE(line, "miles> I owe bob money") << "a peer faked a line of someone else";
}

TEST_F(Channels, AFloodOfPublicMessagesIsShownWithoutFreezing)
{
    constexpr int Flood = 5000;
    PMChannelWindow* w = OpenJazz();
    ASSERT_NE(w, nullptr);
    auto* edit = pmq::WidgetAs<QPlainTextEdit>(w->conversation.hwnd);
    ASSERT_NE(edit, nullptr);
    // The edit holds one block per line, so the difference from this count is the number of flood
    // lines shown.
    int before = edit->blockCount();

    // The GUI's pulse: a 10 ms timer that notes whether it ticked while part
    // of the flood was shown and part still to come, which a window frozen
    // until the end never does. The longest stretch between two ticks is
    // printed, not judged: on a busy machine it says more about the load.
    QElapsedTimer clock;
    qint64 last = 0, longest = 0;
    bool tickedMidway = false;
    QTimer pulse;
    pulse.setInterval(10);
    QObject::connect(&pulse, &QTimer::timeout, [&] {
        qint64 now = clock.elapsed();
        longest = std::max(longest, now - last);
        last = now;
        int shownLines = edit->blockCount() - before;
        // True once a tick has seen more than 0 and fewer than 5000 lines, and it stays true from
        // then on.
        tickedMidway = tickedMidway || (shownLines > 0 && shownLines < Flood);
    });
    clock.start();
    pulse.start();

    // Sent from a second thread so that this one is free to run the event loop while the flood is
    // still arriving.
    std::thread sender([&] {
        for (int i = 0; i < Flood; ++i)
            server.SendTo("ann", 403, "#jazz bob flood line " + std::to_string(i));
    });
    bool shown = testsupport::WaitForEvents([&] { return edit->blockCount() - before >= Flood; }, 60000);
    qint64 took = clock.elapsed();
    pulse.stop();
    // Joined before the assertion, because leaving the function with a joinable std::thread ends
    // the process.
    sender.join();
    ASSERT_TRUE(shown) << edit->blockCount() - before << " of " << Flood << " lines";
    EXPECT_TRUE(tickedMidway) << "the window did not answer while the flood was shown";
    std::vector<std::string> lines = Lines(w->conversation.hwnd);
    ASSERT_GE(lines.size(), static_cast<size_t>(Flood));
    // Counted from the end, as other lines may come before the flood: with 5001 lines, the first
    // flood line is at index 1.
    EXPECT_EQ(lines[lines.size() - Flood], "bob> flood line 0");
    EXPECT_EQ(lines.back(), "bob> flood line " + std::to_string(Flood - 1)) << "in order, none lost";
    std::cout << "[ flood    ] " << Flood << " lines in " << took << " ms, longest GUI pause " << longest << " ms\n";
}

TEST_F(Channels, ABusyChannelLooksRight)
{
    PMChannelWindow* w = OpenJazz();
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(bob.session.JoinChannel("#jazz"));
    for (const char* u : {"miles", "Coltrane_fan", "ella", "a_really_long_nickname_that_goes_on_and_on_forever", "Zed"})
        server.SendTo("ann", 406, std::string("#jazz ") + u + " 120 8");
    server.SendTo("ann", 403, "#jazz miles anyone got Kind of Blue in 320?");
    server.SendTo("ann", 403, "#jazz ella <b>not bold</b> & friends");
    server.SendTo("ann", 824, "#jazz Zed \"hums along\"");
    server.SendTo("ann", 403,
        "#jazz Coltrane_fan a long line that has to wrap around in the conversation because it goes on "
        "well past the width of the window, as chat lines do");
    server.SendTo("ann", 410, "#jazz Bebop, cool and modal: ask for anything");
    ASSERT_TRUE(testsupport::WaitForEvents(
        [&] { return Text(w->hwndFrame) == "Chatting on channel #jazz: Bebop, cool and modal: ask for anything"; }));
    ASSERT_TRUE(testsupport::WaitForEvents([&] { return w->UserCount() == 7; }));
    // Ignored users show marked, a long nick cut to leave room for it.
    main->Session().IgnoreNick("Zed");
    main->Session().IgnoreNick("a_really_long_nickname_that_goes_on_and_on_forever");
    Type(w->input.hwnd, "typing a reply", false);
    testsupport::ProcessEventsFor(100);
    EXPECT_TRUE(HasLine(w, "ella> <b>not bold</b> & friends")) << "markup from the network is shown as text";
    EXPECT_EQ(std::string(w->UserAt(0).Text()), "a_really_long_nickname_that_go (ignored)")
        << "the long nick is cut to 40 characters with its mark";
    EXPECT_TRUE(apptest::Shoot(w->hwndFrame, ScreenshotPath("busy-channel.png")));
}

TEST_F(Channels, ThePopupMenuOnAUserChatsAndAddsAFriend)
{
    PMChannelWindow* w = OpenJazz();
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(bob.session.JoinChannel("#jazz"));
    ASSERT_TRUE(testsupport::WaitForEvents([&] { return w->UserCount() == 2; }));
    std::vector<LONG> keys = w->users.ShownKeys();
    PMRecord bobNamed{keys[1]};
    ASSERT_TRUE(w->users.GetRecord(bobNamed.key));
    PMRecord* bobRecord = &bobNamed;
    auto notify = [&](USHORT code, MPARAM mp2) {
        WinSendMsg(w->hwnd, WM_CONTROL, MPFROM2SHORT(IdChannelUsers, code), mp2);
    };

    PMTakePopupRecords();
    PMSetPopupMenuAutoChoice(true, CmdAddFriend);
    notify(CN_CONTEXTMENU, MPFROMP(bobRecord));
    ASSERT_TRUE(testsupport::WaitForEvents([&] { return Page().Friends().Find("bob") != nullptr; }));
    EXPECT_STREQ(w->contextUser.Text(), "bob");
    EXPECT_EQ(w->users.SelectedKey(), keys[1]) << "the user right-clicked is selected";
    std::vector<PMPopupRecord> menus = PMTakePopupRecords();
    ASSERT_EQ(menus.size(), 1u);
    EXPECT_EQ(menus[0].menuId, MenuChannelUser);
    EXPECT_EQ(menus[0].items,
        (std::vector<ULONG>{CmdUserInfo, CmdListFiles, CmdAddFriend, CmdChat, CmdIgnore, CmdPing}));
    // A friend now, ignored: the other entry of each pair.
    main->Session().IgnoreNick("bob");
    PMSetPopupMenuAutoChoice(true, CmdRemoveFriend);
    notify(CN_CONTEXTMENU, MPFROMP(bobRecord));
    ASSERT_TRUE(testsupport::WaitForEvents([&] { return Page().Friends().Find("bob") == nullptr; }));
    menus = PMTakePopupRecords();
    ASSERT_EQ(menus.size(), 1u);
    EXPECT_EQ(menus[0].items,
        (std::vector<ULONG>{CmdUserInfo, CmdListFiles, CmdRemoveFriend, CmdChat, CmdUnignore, CmdPing}));
    main->Session().UnignoreNick("bob");

    PMSetPopupMenuAutoChoice(true, CmdChat);
    notify(CN_CONTEXTMENU, MPFROMP(bobRecord));
    ASSERT_TRUE(testsupport::WaitForEvents([&] { return main->ChatWindows().Find("bob") != nullptr; }));
    WinSendMsg(main->ChatWindows().Find("bob")->hwnd, WM_CLOSE, 0, 0);

    NOTIFYRECORDENTER enter{w->users.hwnd, 0, bobRecord};
    notify(CN_ENTER, MPFROMP(&enter));
    EXPECT_NE(main->ChatWindows().Find("bob"), nullptr) << "a double click on a user opens the chat";

    notify(CN_CONTEXTMENU, 0);
    EXPECT_TRUE(PMTakePopupRecords().size() == 1u) << "no menu over empty space";
}

TEST_F(Channels, HelpShowsTheChannelWindowPanel)
{
    HELPINIT init;
    init.pszHelpWindowTitle = "Quendrix Help";
    HWND help = WinCreateHelpInstance(0, &init);
    ASSERT_NE(help, NULLHANDLE);
    main->SetHelpInstance(help);
    PMChannelWindow* w = OpenJazz();
    ASSERT_NE(w, nullptr);
    WinSendMsg(w->hwnd, WM_CONTROL, MPFROM2SHORT(IdChannelUsers, CN_HELP), MPFROMHWND(w->users.hwnd));
    EXPECT_STREQ(PMCurrentHelpPanel(help), "channelwin");
    // The main window lets go of the help instance before it is destroyed, so it never holds a
    // dead handle.
    main->SetHelpInstance(NULLHANDLE);
    WinDestroyHelpInstance(help);
}

TEST_F(Channels, AConnectionLostDuringTheListStaysDisconnected)
{
    // The connection is cut at the moment the list is asked for, so the fetching thread is already
    // running when it is lost.
    server.SetHook(617,
        [&](const std::string& nick, const napstertest::NapsterTestServer::Msg&)
            -> std::optional<std::vector<napstertest::NapsterTestServer::Msg>> {
            server.Drop(nick);
            return std::vector<napstertest::NapsterTestServer::Msg>{};
        });
    // Pressed directly, since GetChannelList would wait for two rows that never come.
    WinSendMsg(Page().hwnd, WM_COMMAND, MPFROMSHORT(IdChannelListButton), MPFROM2SHORT(CMDSRC_PUSHBUTTON, FALSE));
    // Join(0) only asks whether the threads have ended. Polling it keeps the event loop running,
    // where a blocking join would hold up this thread.
    ASSERT_TRUE(testsupport::WaitForEvents([&] { return Page().QueryThreads().Join(0); }));
    // Gives whatever the thread has left for the window time to be handled, so a late change back
    // to Ready would be seen.
    testsupport::ProcessEventsFor(100);
    EXPECT_EQ(Page().channelList.RecordCount(), 0) << "a failed request leaves the list empty";
    EXPECT_EQ(main->Status(), Disconnected) << "the channel-list thread does not claim Ready";
    EXPECT_FALSE(WinIsWindowEnabled(WinWindowFromID(Page().hwnd, IdChannelListButton)));
}

TEST_F(Channels, TheListIsFetchedOnItsOwnThreadWhileTheWindowGoesOn)
{
    server.SetHook(617,
        [](const std::string&, const napstertest::NapsterTestServer::Msg&)
            -> std::optional<std::vector<napstertest::NapsterTestServer::Msg>> {
            return std::vector<napstertest::NapsterTestServer::Msg>{};  // answered by hand below
        });
    WinSendMsg(Page().hwnd, WM_COMMAND, MPFROMSHORT(IdChannelListButton), MPFROM2SHORT(CMDSRC_PUSHBUTTON, FALSE));
    EXPECT_EQ(main->Status(), Searching) << "the command returns at once";
    EXPECT_FALSE(WinIsWindowEnabled(WinWindowFromID(Page().hwnd, IdChannelListButton)));
    // The entries are held back until the server has the request, so they arrive as part of its
    // answer.
    ASSERT_TRUE(testsupport::WaitForEvents([&] {
        for (const auto& m : server.ReceivedFrom("ann"))
            if (m.type == 617)
                return true;
        return false;
    }));
    server.SendTo("ann", 618, "#one 3 first \"quoted\" topic");
    server.SendTo("ann", 618, "#ONE 9 the same channel again");
    server.SendTo("ann", 618, "#two 12");
    testsupport::ProcessEventsFor(100);
    // Three entries have come, yet the fetch isn't over: only the 617 sent next ends the list.
    EXPECT_EQ(main->Status(), Searching);
    server.SendTo("ann", 617, "");
    ASSERT_TRUE(testsupport::WaitForEvents([&] { return main->Status() == Ready; }));
    EXPECT_TRUE(WinIsWindowEnabled(WinWindowFromID(Page().hwnd, IdChannelListButton)));
    PMContainerDetailCtrl& list = Page().channelList;
    std::vector<LONG> keys = list.ShownKeys();
    ASSERT_EQ(keys.size(), 2u) << "one entry per channel name, letter case ignored";
    EXPECT_STREQ(list.ShownText(keys[0], ChannelColName).Text(), "#one");
    // The first entry for a name wins: 3 users from #one, not the 9 of #ONE.
    EXPECT_STREQ(list.ShownText(keys[0], ChannelColUsers).Text(), "3");
    EXPECT_STREQ(list.ShownText(keys[0], ChannelColTopic).Text(), "first \"quoted\" topic");
    EXPECT_STREQ(list.ShownText(keys[1], ChannelColName).Text(), "#two");
    EXPECT_STREQ(list.ShownText(keys[1], ChannelColTopic).Text(), "");
}

TEST_F(Channels, TheMenusOfAFriendAndOfAChannelUserListFilesAndShowUserInfo)
{
    napstertest::SharedFile tune;
    tune.fileName = "C:\\Music\\Blue in Green.mp3";
    tune.md5 = "0123456789abcdef0123456789abcdef-4000";
    tune.size = 4000;
    tune.bitRate = 128;
    tune.frequency = 44100;
    tune.length = 330;
    ASSERT_TRUE(server.AddSharedFile("bob", tune));
    PMChannelWindow* w = OpenJazz();
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(bob.session.JoinChannel("#jazz"));
    ASSERT_TRUE(testsupport::WaitForEvents([&] { return w->UserCount() == 2; }));
    ASSERT_TRUE(Page().AddFriend("bob"));

    // An assertion in this lambda leaves only the lambda. The friend's position in the list serves
    // as the record's key.
    auto chooseOnFriend = [&](ULONG item) {
        LONG position = Page().Friends().PositionOf("bob");
        PMRecord named{position};
        ASSERT_TRUE(Page().friendList.GetRecord(named.key));
        PMRecord* record = &named;
        PMSetPopupMenuAutoChoice(true, item);
        WinSendMsg(Page().hwnd, WM_CONTROL, MPFROM2SHORT(IdFriendList, CN_CONTEXTMENU), MPFROMP(record));
    };
    auto chooseOnChannelUser = [&](ULONG item) {
        PMRecord named{w->users.ShownKeys()[1]};
        ASSERT_TRUE(w->users.GetRecord(named.key));
        PMRecord* record = &named;
        PMSetPopupMenuAutoChoice(true, item);
        WinSendMsg(w->hwnd, WM_CONTROL, MPFROM2SHORT(IdChannelUsers, CN_CONTEXTMENU), MPFROMP(record));
    };
    struct Source {
        const char* name;
        std::function<void(ULONG)> choose;
    } sources[] = {
        {"friends list", chooseOnFriend},
        {"channel user list", chooseOnChannelUser},
    };
    for (const Source& source : sources) {
        SCOPED_TRACE(source.name);
        // The first round ends with the Search page on top; without going back, the second would
        // find it there whatever the menu did.
        Page().TurnToPage();
        // Requests add up over the rounds, so each round expects one more than it started with.
        size_t asked = FromAnn(211).size();
        source.choose(CmdListFiles);
        ASSERT_TRUE(
            testsupport::WaitForEvents([&] { return FromAnn(211).size() == asked + 1 && main->Status() == Ready; }));
        EXPECT_EQ(FromAnn(211).back(), "bob");
        EXPECT_EQ(main->Notebook().TopPageId(), main->SearchPage().pageId) << "the Search page comes to the top";
        PMContainerDetailCtrl& results = main->SearchPage().results;
        // One row in the second round too: the new listing replaces the last instead of adding to
        // it.
        ASSERT_EQ(results.RecordCount(), 1);
        EXPECT_STREQ(results.ShownText(results.ShownKeys()[0], SearchColFileName).Text(), "Blue in Green.mp3");

        std::pair<std::string, std::string> seen = UserInfoFrom([&] { source.choose(CmdUserInfo); });
        EXPECT_EQ(seen.first, "bob");
        EXPECT_EQ(seen.second, "Cable") << "the whois answer reached the dialog";
    }
    PMSetPopupMenuAutoChoice(true, 0);
}

TEST_F(Channels, UserInfoWaitingForTheServerLeavesTheChannelWindowTakingInput)
{
    std::atomic<int> asked{0};
    PMChannelWindow* w = OpenJazzWithBobAndASlowWhois(asked);
    ASSERT_NE(w, nullptr);
    auto* field = dynamic_cast<QLineEdit*>(pmq::Widget(w->input.hwnd));
    ASSERT_NE(field, nullptr);

    // While the query waits, the user types in the channel window.
    std::string typed, speedWhileWaiting = "unread";
    bool over = false;
    QElapsedTimer clock;
    clock.start();
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        HWND dialog = pmq::HandleOf(QApplication::activeModalWidget());
        // Waits for the whois to reach the server, so the keys are typed while the query is open.
        // After 5 seconds it goes on anyway, and the count of queries below then fails instead of
        // the test hanging.
        if (over || dialog == NULLHANDLE || (asked.load() == 0 && clock.elapsed() < 5000))
            return;
        // Set first, so that a tick coming while the keys are handled returns at once.
        over = true;
        speedWhileWaiting = Text(WinWindowFromID(dialog, IdUserLinkSpeed));
        field->clear();
        field->setFocus();
        // Typed through the window, as the keyboard does: a window blocked
        // by a modal dialog drops such keys.
        for (char c : std::string("still here"))
            QTest::keyClick(field->window()->windowHandle(), c);
        typed = field->text().toStdString();
        WinDismissDlg(dialog, DID_OK);
    });
    poll.start(10);
    ASSERT_TRUE(ChooseOnBob(w, CmdUserInfo));
    ASSERT_TRUE(testsupport::WaitForEvents([&] { return over; }, 8000));
    EXPECT_EQ(asked.load(), 1);
    EXPECT_EQ(speedWhileWaiting, "") << "no answer had come";
    EXPECT_EQ(typed, "still here") << "the channel window took the keys while User Info waited";
    server.SendTo("ann", 604, "bob \"User\" 10 \"\" \"Active\" 1 2 3 4 \"late\"");  // lets the query end
    // The query outlives its dialog, so the test waits for the thread to finish before its own
    // variables go.
    ASSERT_TRUE(testsupport::WaitForEvents([&] { return main->ChatPage().QueryThreads().Join(0); }, 15000));
    PMTakeMessageBoxRecords();
}

// The user closes the channel window while a User Info opened from it waits
// for the server: the window goes at once, the dialog ends by itself later,
// and nothing of the closed window is used after.
TEST_F(Channels, ClosingTheChannelWhileItsUserInfoIsOpenLeavesCleanly)
{
    std::atomic<int> asked{0};
    PMChannelWindow* w = OpenJazzWithBobAndASlowWhois(asked);
    ASSERT_NE(w, nullptr);
    // The handle is copied now because w can't be used once the channel window has been closed.
    HWND channelWindow = w->hwnd;
    bool closed = false, over = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        HWND dialog = pmq::HandleOf(QApplication::activeModalWidget());
        if (over || dialog == NULLHANDLE)
            return;
        // Works in two ticks: the first closes the channel window, a later one dismisses the
        // dialog. Returning in between lets events run with the window gone and the dialog still
        // up.
        if (!closed) {
            closed = true;
            WinSendMsg(channelWindow, WM_CLOSE, 0, 0);
            return;
        }
        over = true;
        WinDismissDlg(dialog, DID_OK);
    });
    poll.start(10);
    ASSERT_TRUE(ChooseOnBob(w, CmdUserInfo));
    ASSERT_TRUE(testsupport::WaitForEvents([&] { return over; }, 8000));
    poll.stop();
    EXPECT_EQ(main->ChannelWindows().Find("#jazz"), nullptr);
    // bob alone remains, so closing the window made ann leave the channel even though her query
    // was still open.
    EXPECT_TRUE(
        testsupport::WaitForEvents([&] { return server.ChannelMembers("#jazz") == std::vector<std::string>{"bob"}; }));
    server.SendTo("ann", 604, "bob \"User\" 10 \"\" \"Active\" 1 2 3 4 \"late\"");  // lets the query end
    ASSERT_TRUE(testsupport::WaitForEvents([&] { return main->ChatPage().QueryThreads().Join(0); }, 15000));
    // The program goes on: the channel opens again.
    ActivateChannel("#jazz");
    // Activated from the list fetched at the start; ann had left, so this is a new window and a
    // new join.
    EXPECT_NE(main->ChannelWindows().Find("#jazz"), nullptr);
    PMTakeMessageBoxRecords();
}
