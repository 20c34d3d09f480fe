// Floods through the test server: many nicks writing at once, and one nick
// writing without end. Windows, lines and memory stay bounded; nothing of
// an ignored nick is kept; the log still gets every line.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "ChatTestSupport.h"
#include "MainWindowFixture.h"
#include "ScreenshotCheck.h"
#include "app/chat/ChatWindowCollections.h"
#include "app/resources/ResourceIds.h"
#include "app/session/SessionController.h"
#include "app/settings/SocialSettings.h"
#include "toolkit/PMWin.h"

using namespace chattest;

namespace {

class ChatFlood : public ChatFixture {
protected:
    void SetUp() override
    {
        ChatFixture::SetUp();
        ASSERT_TRUE(LoginMain("ann"));
    }

    std::string WaitingButton() const { return Text(WinWindowFromID(main->ChatPage().hwnd, IdWaitingChatsButton)); }
    bool WaitingButtonEnabled() const
    {
        return WinIsWindowEnabled(WinWindowFromID(main->ChatPage().hwnd, IdWaitingChatsButton));
    }
    const CWaitingChats& Waiting() { return main->ChatWindows().Waiting(); }
    int LogLines(const char* nick) const
    {
        std::ifstream log(Path(std::string("logs/") + nick + ".log"));
        int lines = 0;
        for (std::string line; std::getline(log, line);)
            ++lines;
        return lines;
    }
};

}  // namespace

TEST_F(ChatFlood, ThousandsOfNicksOpenOnlyTheWindowLimitTheRestWait)
{
    EXPECT_EQ(main->SocialSettings().chatWindowLimit, 20) << "the default";
    EXPECT_EQ(WaitingButton(), "No conversations ~waiting");
    EXPECT_FALSE(WaitingButtonEnabled());
    main->Session().IgnoreNick("spam");
    for (int i = 0; i < 3000; ++i) {
        ASSERT_TRUE(server.SendTo("ann", 205, "n" + std::to_string(i) + " hello " + std::to_string(i)));
        if (i % 10 == 0) {
            ASSERT_TRUE(server.SendTo("ann", 205, "spam buy now"));
        }
    }
    ASSERT_TRUE(testsupport::WaitForEvents([&] { return Waiting().Contains("n2999"); }, 60000))
        << Waiting().Count() << " waiting";
    EXPECT_EQ(main->ChatWindows().Count(), 20);
    EXPECT_NE(main->ChatWindows().Find("n19"), nullptr);
    EXPECT_EQ(main->ChatWindows().Find("n20"), nullptr);
    EXPECT_EQ(main->ChatWindows().Find("spam"), nullptr) << "an ignored nick gets no window";
    EXPECT_FALSE(Waiting().Contains("spam")) << "nor a place in the list";
    // The list is bounded too: the newest thousand wait, the oldest went
    // (the user is told once).
    EXPECT_EQ(Waiting().Count(), 1000);
    EXPECT_STREQ(Waiting().Nicks().front().Text(), "n2000");
    EXPECT_EQ(WaitingButton(), "1000 conversations ~waiting");
    EXPECT_TRUE(WaitingButtonEnabled());
    EXPECT_NE(main->LoginPage().LogText().FindText("the oldest are dropped"), -1);
    // The longest count the button shows fits it.
    main->ChatPage().TurnToPage();
    testsupport::ProcessEventsFor(50);
    EXPECT_TRUE(apptest::Shoot(main->hwndFrame, ScreenshotPath("chat-page-waiting.png")));

    // A conversation that waits keeps waiting, also once a window closed.
    main->ChatWindows().Remove("n0");
    ASSERT_TRUE(server.SendTo("ann", 205, "n2000 still there?"));
    ASSERT_TRUE(server.SendTo("ann", 205, "n19 marker"));
    PMChatWindow* n19 = main->ChatWindows().Find("n19");
    ASSERT_TRUE(testsupport::WaitForEvents([&] { return Lines(n19->conversation.hwnd).size() == 2; }));
    EXPECT_EQ(main->ChatWindows().Find("n2000"), nullptr);
    EXPECT_EQ(main->ChatWindows().Count(), 19);

    // The button opens the one that waited longest, with its lines.
    apptest::Click(main->ChatPage(), IdWaitingChatsButton);
    PMChatWindow* n2000 = main->ChatWindows().Find("n2000");
    ASSERT_NE(n2000, nullptr);
    EXPECT_EQ(Lines(n2000->conversation.hwnd), (std::vector<std::string>{"n2000> hello 2000", "n2000> still there?"}));
    EXPECT_EQ(WaitingButton(), "999 conversations ~waiting");
    // Opening any nick's window from elsewhere takes its waiting lines too.
    PMChatWindow* n2999 = main->OpenChatWindow("N2999");
    ASSERT_NE(n2999, nullptr);
    EXPECT_EQ(Lines(n2999->conversation.hwnd), (std::vector<std::string>{"n2999> hello 2999"}));
    EXPECT_FALSE(Waiting().Contains("n2999"));
    EXPECT_EQ(WaitingButton(), "998 conversations ~waiting");
}

TEST_F(ChatFlood, OneNickWritingWithoutEndKeepsTheScrollBackAndTheLogKeepsAll)
{
    CSocialSettings& social = main->SocialSettings();
    EXPECT_EQ(social.chatScrollback, 5000) << "the default";
    social.chatScrollback = 100;
    social.chatLogging = true;
    social.chatLogDirectory = Path("logs").c_str();
    const int count = 3000;
    for (int i = 0; i < count; ++i)
        ASSERT_TRUE(server.SendTo("ann", 205, "bob line " + std::to_string(i)));
    PMChatWindow* bob = WaitForWindow("bob");
    ASSERT_NE(bob, nullptr);
    std::vector<std::string> lines;
    ASSERT_TRUE(testsupport::WaitForEvents(
        [&] {
            lines = Lines(bob->conversation.hwnd);
            return !lines.empty() && lines.back() == "bob> line " + std::to_string(count - 1);
        },
        60000));
    ASSERT_EQ(lines.size(), 100u);
    EXPECT_EQ(lines.front(), "bob> line " + std::to_string(count - 100));

    EXPECT_EQ(LogLines("bob"), count) << "the log keeps every line";
}

TEST_F(ChatFlood, AConversationThatWaitsKeepsItsNewestLinesAndSaysHowManyWent)
{
    CSocialSettings& social = main->SocialSettings();
    social.chatWindowLimit = 1;
    social.chatLogging = true;
    social.chatLogDirectory = Path("logs").c_str();
    ASSERT_TRUE(server.SendTo("ann", 205, "ann2 first"));
    ASSERT_NE(WaitForWindow("ann2"), nullptr);
    for (int i = 0; i < 500; ++i)
        ASSERT_TRUE(server.SendTo("ann", 205, "eve flood " + std::to_string(i)));
    // Lines that wait are logged as they come.
    ASSERT_TRUE(testsupport::WaitForEvents([&] { return LogLines("eve") == 500; }, 30000)) << LogLines("eve");
    EXPECT_EQ(Waiting().Count(), 1);
    EXPECT_EQ(main->ChatWindows().Find("eve"), nullptr);
    PMChatWindow* eve = main->OpenChatWindow("eve");
    ASSERT_NE(eve, nullptr);
    std::vector<std::string> lines = Lines(eve->conversation.hwnd);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "*** 300 earlier lines not kept");
    EXPECT_EQ(lines.size(), 201u);
    EXPECT_EQ(lines.back(), "eve> flood 499");
    EXPECT_EQ(LogLines("eve"), 500) << "opening logs nothing twice";
}
