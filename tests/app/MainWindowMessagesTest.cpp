// Server messages handed over by the session reach the window they belong
// to, on the main thread, as WM_NAPSTERMESSAGE.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QWidget>

#include <string>
#include <vector>

#include "MainWindowFixture.h"
#include "app/chat/ChatWindowCollections.h"
#include "toolkit/PMMessageBox.h"
#include "toolkit/PMWin.h"

namespace {

bool Contains(const Estring& text, const char* part) { return text.FindText(part) >= 0; }

int CountOf(const Estring& text, const char* part)
{
    std::string s(text.Text());
    int n = 0;
    for (size_t at = s.find(part); at != std::string::npos; at = s.find(part, at + 1))
        ++n;
    return n;
}

}  // namespace

TEST_F(MainWindowTest, PrivateMessagesGoToTheSendersOneChatWindow)
{
    CQuendrixMainDlg& w = Open();
    Deliver(MsgPrivMessage, "ann hello there");
    PMChatWindow* chat = w.ChatWindows().Find("ann");
    ASSERT_NE(chat, nullptr);
    EXPECT_EQ(w.ChatWindows().Count(), 1);
    EXPECT_TRUE(Contains(PMQueryWindowText(chat->conversation.hwnd), "ann> hello there"));

    // The same nick in other letters: the open window, no second one.
    Deliver(MsgPrivMessage, "ANN second line");
    EXPECT_EQ(w.ChatWindows().Count(), 1);
    EXPECT_EQ(w.ChatWindows().Find("Ann"), chat);
    EXPECT_TRUE(Contains(PMQueryWindowText(chat->conversation.hwnd), "ann> second line"));

    Deliver(MsgPrivMessage, "\"bob\" quoted nick");
    ASSERT_NE(w.ChatWindows().Find("bob"), nullptr);
    EXPECT_EQ(w.ChatWindows().Count(), 2);
    EXPECT_TRUE(Contains(PMQueryWindowText(w.ChatWindows().Find("bob")->conversation.hwnd), "bob> quoted nick"));

    // A message without a sender has no one to chat with.
    Deliver(MsgPrivMessage, "");
    Deliver(MsgPrivMessage, "\"\" text");
    EXPECT_EQ(w.ChatWindows().Count(), 2);
}

TEST_F(MainWindowTest, OpenChatWindowMakesOneWindowPerNick)
{
    CQuendrixMainDlg& w = Open();
    PMChatWindow* first = w.OpenChatWindow("carl");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(w.OpenChatWindow("CARL"), first);
    EXPECT_EQ(w.ChatWindows().Count(), 1);
    EXPECT_EQ(PMQueryWindowText(first->hwndFrame), "Chatting with carl");
}

TEST_F(MainWindowTest, FriendsAreMarkedOnlineAndOfflineAsTheServerReports)
{
    CQuendrixMainDlg& w = Open();
    w.ChatPage().AddFriend("dora");
    CFriend* dora = w.ChatPage().Friends().Find("dora");
    ASSERT_NE(dora, nullptr);
    EXPECT_FALSE(dora->online);

    Deliver(MsgUserOn, "DORA 3");
    EXPECT_TRUE(w.ChatPage().Friends().Find("dora")->online);
    Deliver(MsgUserOff, "dora");
    EXPECT_FALSE(w.ChatPage().Friends().Find("dora")->online);
    // A nick that is no friend changes nothing.
    Deliver(MsgUserOn, "stranger 0");
    EXPECT_EQ(w.ChatPage().Friends().Count(), 1);
}

TEST_F(MainWindowTest, ChannelTrafficReachesOnlyAnOpenChannelWindow)
{
    CQuendrixMainDlg& w = Open();
    auto* rock = new PMChannelWindow(w, w, w, w, "Rock");
    ASSERT_EQ(w.ChannelWindows().Insert(rock), 0);

    Deliver(MsgPublicMessage, "rock ann hi all");
    EXPECT_TRUE(Contains(PMQueryWindowText(rock->conversation.hwnd), "ann> hi all"));

    // Every channel type reaches the open window, found whatever the letter
    // case of the channel name, with the name taken off the payload.
    struct Routed {
        uint16_t type;
        const char* payload;
        const char* line;  // in the conversation, or nullptr
        int users;         // users listed afterwards
    };
    const Routed routed[] = {
        {MsgUserJoined, "ROCK dan 12 7", "# dan has joined the channel (12 files, Cable)", 1},
        {MsgChannelUser, "Rock eve 3 2", nullptr, 2},
        {MsgChannelUserEnd, "rock", nullptr, 2},
        {MsgPublicEmote, "\"rock\" eve \"waves hello\"", "* eve waves hello *", 2},
        {MsgUserLeft, "rOCK dan 12 7", "# dan has left the channel", 1},
    };
    for (const Routed& r : routed) {
        SCOPED_TRACE(r.type);
        Deliver(r.type, r.payload);
        if (r.line) {
            EXPECT_TRUE(Contains(PMQueryWindowText(rock->conversation.hwnd), r.line))
                << PMQueryWindowText(rock->conversation.hwnd).Text();
        }
        EXPECT_EQ(rock->UserCount(), r.users);
    }
    EXPECT_EQ(rock->UserAt(0), "eve");
    Deliver(MsgChannelTopic, "ROCK loud music only");
    EXPECT_EQ(PMQueryWindowText(rock->hwndFrame), "Chatting on channel Rock: loud music only");

    struct Case {
        uint16_t type;
        const char* payload;
    };
    // For channels whose window is not open: dropped, without a box.
    const Case dropped[] = {
        {MsgPublicMessage, "jazz ann hello"},
        {MsgUserJoined, "jazz bob 10 7"},
        {MsgUserLeft, "jazz bob"},
        {MsgChannelUser, "jazz bob 10 7"},
        {MsgChannelUserEnd, "jazz"},
        {MsgChannelTopic, "jazz a new topic"},
        {MsgPublicEmote, "jazz bob \"waves\""},
    };
    for (const Case& c : dropped)
        Deliver(c.type, c.payload);
    EXPECT_EQ(CountOf(PMQueryWindowText(rock->conversation.hwnd), "bob"), 0);

    // Closing the window and traffic for it afterwards.
    EXPECT_TRUE(w.ChannelWindows().Remove("ROCK"));
    EXPECT_EQ(w.ChannelWindows().Find("rock"), nullptr);
    Deliver(MsgPublicMessage, "rock ann anyone here");
    EXPECT_EQ(w.ChannelWindows().Count(), 0);
    EXPECT_TRUE(PMTakeMessageBoxRecords().empty());
}

TEST_F(MainWindowTest, MessageOfTheDayAndBroadcastsGoToTheLoginLog)
{
    CQuendrixMainDlg& w = Open();
    Deliver(MsgMotd, "Welcome to the test server   ");
    Deliver(MsgWall, "admin The server restarts at noon  ");
    Deliver(MsgWall, "\"op x\" quoted sender");
    Estring log = w.LoginPage().LogText();
    EXPECT_TRUE(Contains(log, "Welcome to the test server\n")) << log.Text();
    EXPECT_TRUE(Contains(log, "Broadcast message from admin: The server restarts at noon\n")) << log.Text();
    EXPECT_EQ(CountOf(log, "admin"), 1);
    EXPECT_TRUE(Contains(log, "Broadcast message from op x: quoted sender")) << log.Text();
}

TEST_F(MainWindowTest, ServerNoticesGoToTheServerLogNotToABox)
{
    CQuendrixMainDlg& w = Open();
    auto* x = new PMChannelWindow(w, w, w, w, "x");
    ASSERT_EQ(w.ChannelWindows().Insert(x), 0);
    PMTakeMessageBoxRecords();
    struct Case {
        uint16_t type;
        const char* payload;
        const char* logged;
    };
    const Case cases[] = {
        {MsgError, "Server 127.0.0.1 set you as operator on channel #x",
            "Server 127.0.0.1 set you as operator on channel #x"},
        {MsgError, "topic failed: topic is restricted", "topic failed: topic is restricted"},
        {MsgLoginError, "you are sending too fast", "Warning: you are sending too fast"},
        {MsgServerDisconnecting, "", "The server is disconnecting you"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.payload);
        Deliver(c.type, c.payload);
        EXPECT_TRUE(PMTakeMessageBoxRecords().empty()) << "the user asked nothing";
        Estring log = w.LoginPage().LogText();
        EXPECT_TRUE(Contains(log, (Estring("] ") + c.logged + "\n").Text())) << log.Text();
    }
    // The notice that names the open channel shows there too, once.
    EXPECT_EQ(CountOf(PMQueryWindowText(x->conversation.hwnd), "set you as operator"), 1);
    EXPECT_EQ(CountOf(PMQueryWindowText(x->conversation.hwnd), "topic failed"), 0);
    EXPECT_EQ(w.Status(), Disconnected);
    EXPECT_EQ(w.ChatWindows().Count(), 0);
}

TEST_F(MainWindowTest, PrivateMessagesFromTheServerOrOneselfAreNotices)
{
    CQuendrixMainDlg& w = Open();
    // Not logged in, the server has no name and we no nick: only a real
    // sender opens a window. The logged-in cases run against the server in
    // MainWindowConnectionTest.
    Deliver(MsgPrivMessage, "dora hello");
    EXPECT_EQ(w.ChatWindows().Count(), 1);
}

TEST_F(MainWindowTest, StatisticsShowInTheLastStatusCell)
{
    CQuendrixMainDlg& w = Open();
    Deliver(MsgStats, "12 3400 15");
    EXPECT_EQ(w.StatusCell(CellStats), "Users: 12, files: 3400, 15 GB");
    Deliver(MsgStats, "");
    EXPECT_EQ(w.StatusCell(CellStats), "Users: 12, files: 3400, 15 GB") << "an empty report changes nothing";
}

TEST_F(MainWindowTest, OtherMessageTypesAreIgnored)
{
    CQuendrixMainDlg& w = Open();
    PMTakeMessageBoxRecords();
    w.LoginPage().ClearLog();  // the first start's note
    for (uint16_t type : {uint16_t(MsgStats), uint16_t(999), uint16_t(MsgChannel), uint16_t(MsgWhoisAnswer)})
        Deliver(type, "ann something");
    EXPECT_TRUE(PMTakeMessageBoxRecords().empty());
    EXPECT_EQ(w.ChatWindows().Count(), 0);
    EXPECT_EQ(w.LoginPage().LogText(), "");
}

// A private message while the user types elsewhere: its new window must not
// take the keys (it asks the window system to show it without activating
// it, which the headless test platform does not honour), and it says in its
// title (and to the taskbar) that there is news until it is looked at.
TEST_F(MainWindowTest, ANewPrivateMessageWindowIsMarkedInsteadOfTakingTheFocus)
{
    CQuendrixMainDlg& w = Open();
    Deliver(MsgPrivMessage, "bob are you there?");
    PMChatWindow* chat = w.ChatWindows().Find("bob");
    ASSERT_NE(chat, nullptr);
    QWidget* input = apptest::WidgetOf(chat->input.hwnd);
    ASSERT_NE(input, nullptr);
    if (QGuiApplication::platformName() != "offscreen") {
        EXPECT_FALSE(input->hasFocus()) << "the typing goes on where it was";
    }
    // Looked at: the mark goes; a new line while elsewhere marks it again.
    chat->Activate();
    testsupport::WaitForEvents([&] { return !chat->Marked(); });
    EXPECT_EQ(PMQueryWindowText(chat->hwndFrame), "Chatting with bob");
    w.Activate();
    testsupport::WaitForEvents([&] { return !chat->IsActive(); });
    Deliver(MsgPrivMessage, "bob hello?");
    EXPECT_TRUE(chat->Marked());
    EXPECT_EQ(PMQueryWindowText(chat->hwndFrame), "New message - Chatting with bob");
    // A window the user opens takes the focus as before, unmarked.
    PMChatWindow* own = w.OpenChatWindow("carl");
    EXPECT_FALSE(own->Marked());
}

namespace {

// Records, for each window shown whose title holds the text, whether it was
// asked to show without taking the focus. The headless platform activates
// every window it shows, so the request is what a test can see.
class ShowWatcher : public QObject {
public:
    explicit ShowWatcher(const char* titlePart) : part(QString::fromUtf8(titlePart)) { qApp->installEventFilter(this); }
    ~ShowWatcher() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject* object, QEvent* event) override
    {
        // A widget's events only: calls carried from other threads come as
        // events to the toolkit's dispatcher, which only it may read.
        auto* widget = qobject_cast<QWidget*>(object);
        if (widget && event->type() == QEvent::Show && widget->isWindow() && widget->windowTitle().contains(part))
            withoutFocus.push_back(widget->testAttribute(Qt::WA_ShowWithoutActivating));
        return false;
    }
    QString part;
    std::vector<bool> withoutFocus;
};

}  // namespace

// Once a chat window was closed, the next one opens where it was: being put
// there must not show it the ordinary way first, which takes the focus.
TEST_F(MainWindowTest, ANewPrivateMessageWindowAtTheLastPlaceIsShownWithoutTakingTheFocus)
{
    CQuendrixMainDlg& w = Open();
    for (const char* place : {"", "80 90 420 310"}) {
        SCOPED_TRACE(*place ? "at the last chat window's place" : "at the window system's place");
        w.SocialSettings().chatWindowPlace = place;
        ShowWatcher watcher("dora");
        Deliver(MsgPrivMessage, "dora psst");
        PMChatWindow* chat = w.ChatWindows().Find("dora");
        ASSERT_NE(chat, nullptr);
        ASSERT_FALSE(watcher.withoutFocus.empty()) << "the window was not shown";
        EXPECT_TRUE(watcher.withoutFocus.front()) << "shown the ordinary way, which takes the focus";
        if (*place) {
            SWP swp{};
            ASSERT_TRUE(WinQueryWindowPos(chat->hwndFrame, &swp));
            EXPECT_EQ(swp.cx, 420);
            EXPECT_EQ(swp.cy, 310);
        }
        w.ChatWindows().Remove("dora");
    }
}
