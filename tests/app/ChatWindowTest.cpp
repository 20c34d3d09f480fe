// Private chat between two logged-in users: the main window's user "ann"
// and a bare session "bob", through the test server.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>

#include "ChatTestSupport.h"
#include "ScreenshotCheck.h"
#include "app/chat/ChatWindowCollections.h"
#include "app/resources/ResourceIds.h"
#include "toolkit/PMScreenshot.h"
#include "toolkit/PMWin.h"
#include "toolkit/internal/HandleTable.h"

using namespace chattest;

namespace {

// Follows private messages both ways between ann's chat window and bob's bare session. bob's
// messages come through the server and open a window or land in the one already open for his nick,
// while ann's typed lines are checked in what bob recorded. Delivery takes time, so the tests pump
// events until a line or message has arrived before they compare it.
class PrivateChat : public ChatFixture {
protected:
    void SetUp() override
    {
        ChatFixture::SetUp();
        ASSERT_TRUE(LoginMain("ann"));
        ASSERT_TRUE(LoginPeer(bob));
    }

    CPeer bob{server, "bob"};
};

}  // namespace

TEST_F(PrivateChat, BothSidesSeeTheLinesWithTheirPrefixes)
{
    ASSERT_TRUE(bob.session.SendPrivateMessage("ann", "hi ann, got any jazz?"));
    PMChatWindow* w = WaitForWindow("bob");
    ASSERT_NE(w, nullptr) << "an incoming message opens the sender's window";
    EXPECT_EQ(Text(w->hwndFrame), "Chatting with bob");
    ASSERT_TRUE(testsupport::WaitForEvents([&] { return Lines(w->conversation.hwnd).size() == 1; }));
    EXPECT_EQ(Lines(w->conversation.hwnd)[0], "bob> hi ann, got any jazz?");

    Type(w->input.hwnd, "plenty, have a look");
    EXPECT_EQ(Text(w->input.hwnd), "") << "Enter empties the input field";
    ASSERT_TRUE(testsupport::WaitForEvents([&] { return !bob.Received(MsgPrivMessage).empty(); }));
    // The server puts the sender's nick in front: bob gets "ann" and then the text as typed.
    EXPECT_STREQ(bob.Received(MsgPrivMessage)[0].Payload().Text(), "ann plenty, have a look");

    ASSERT_TRUE(bob.session.SendPrivateMessage("ann", "thanks"));
    // Three lines, because ann's own line stands between bob's two.
    ASSERT_TRUE(testsupport::WaitForEvents([&] { return Lines(w->conversation.hwnd).size() == 3; }));
    EXPECT_EQ(Lines(w->conversation.hwnd),
        (std::vector<std::string>{"bob> hi ann, got any jazz?", "ann> plenty, have a look", "bob> thanks"}));

    EXPECT_TRUE(apptest::Shoot(w->hwndFrame, ScreenshotPath("private-chat.png")));
}

TEST_F(PrivateChat, OneWindowPerNickWhateverTheLetterCase)
{
    PMChatWindow* mine = main->OpenChatWindow("BOB");
    ASSERT_NE(mine, nullptr);
    EXPECT_EQ(main->OpenChatWindow("bob"), mine) << "opening again activates the open window";
    ASSERT_TRUE(bob.session.SendPrivateMessage("ann", "it is me"));
    ASSERT_TRUE(testsupport::WaitForEvents([&] { return Lines(mine->conversation.hwnd).size() == 1; }));
    EXPECT_EQ(main->ChatWindows().Count(), 1) << "bob's message went to the window opened as BOB";
    // The prefix is the nick the window was opened with, not the spelling in the message.
    EXPECT_EQ(Lines(mine->conversation.hwnd)[0], "BOB> it is me");
}

TEST_F(PrivateChat, EmptyLinesAreNotSentAndNetworkTextStaysPlain)
{
    PMChatWindow* w = main->OpenChatWindow("bob");
    Type(w->input.hwnd, "");
    // A line of nothing but blanks counts as empty.
    Type(w->input.hwnd, "   ");
    // There is no event to wait for when nothing may be sent, so a fixed time gives a wrong
    // message the chance to arrive.
    testsupport::ProcessEventsFor(200);
    EXPECT_TRUE(bob.Received(MsgPrivMessage).empty()) << "nothing to say, nothing sent";
    EXPECT_TRUE(Lines(w->conversation.hwnd).empty());

    ASSERT_TRUE(bob.session.SendPrivateMessage("ann", "<b>bold</b> &amp; <a href=x>link</a>"));
    ASSERT_TRUE(testsupport::WaitForEvents([&] { return Lines(w->conversation.hwnd).size() == 1; }));
    // The tags and the "&amp;" must come out character for character; a control that read the text
    // as markup would change them.
    EXPECT_EQ(Lines(w->conversation.hwnd)[0], "bob> <b>bold</b> &amp; <a href=x>link</a>");
}

TEST_F(PrivateChat, ClosingRemovesTheWindowAndANewMessageOpensAFreshOne)
{
    PMChatWindow* w = main->OpenChatWindow("bob");
    Type(w->input.hwnd, "bye");
    // Waits for the line to reach bob, so that closing the window cannot overtake it.
    ASSERT_TRUE(testsupport::WaitForEvents([&] { return !bob.Received(MsgPrivMessage).empty(); }));
    // WinSendMsg returns after the message has been handled, so the window must be gone from the
    // collection at once, with no pumping. w must not be used from here on.
    WinSendMsg(w->hwnd, WM_CLOSE, 0, 0);
    EXPECT_EQ(main->ChatWindows().Find("bob"), nullptr);

    ASSERT_TRUE(bob.session.SendPrivateMessage("ann", "back again"));
    PMChatWindow* again = WaitForWindow("bob");
    ASSERT_NE(again, nullptr);
    // Exactly one line: the fresh window must not bring back "bye" from the closed one.
    ASSERT_TRUE(testsupport::WaitForEvents([&] { return Lines(again->conversation.hwnd).size() == 1; }));
    EXPECT_EQ(Lines(again->conversation.hwnd)[0], "bob> back again");
}

TEST_F(PrivateChat, TabMovesTheFocusToTheConversation)
{
    PMChatWindow* w = main->OpenChatWindow("bob");
    auto* edit = pmq::WidgetAs<QLineEdit>(w->input.hwnd);
    ASSERT_NE(edit, nullptr);
    // Checked before the key is pressed, since the move to the conversation proves something only
    // from a known start.
    EXPECT_EQ(FocusIn(w->hwnd), w->input.hwnd) << "a new window starts in the input field";
    QTest::keyClick(edit, Qt::Key_Tab);
    EXPECT_EQ(FocusIn(w->hwnd), w->conversation.hwnd);
}
