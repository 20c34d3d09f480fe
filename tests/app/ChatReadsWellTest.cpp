// Chat and channel windows that read well: times before the lines, the
// user's own nick on their lines, Tab completion, the chat logs and the
// windows' remembered size and place.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <QRegularExpression>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "ChatTestSupport.h"
#include "app/chat/ChatWindowCollections.h"
#include "app/settings/SocialSettings.h"
#include "toolkit/PMWin.h"

using namespace chattest;

namespace {

// Runs the main window as ann and a bare session as bob against one test server. What bob sends
// travels through the server into ann's windows, so the tests pump events until a line or nick
// shows before they read it. Options are set straight in the main window's SocialSettings, and log
// files land in the test's own directory. The last test also destroys and rebuilds the main window
// to see what the profile kept.
class ChatReadsWell : public ChatFixture {
protected:
    void SetUp() override
    {
        // Must come first: it starts the server and makes the main window that the following calls
        // use.
        ChatFixture::SetUp();
        server.AddChannel("#jazz", "Smooth jazz all day");
        // A fatal failure in SetUp keeps the test body from running, so no test goes on without a
        // login.
        ASSERT_TRUE(LoginMain("ann"));
        ASSERT_TRUE(LoginPeer(bob));
    }

    // A file that cannot be opened gives an empty string, so a search for an expected line then
    // fails and prints an empty log.
    static std::string ReadFile(const std::string& path)
    {
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // Holds a reference to server, a base class member, which is therefore built before bob and
    // destroyed after him.
    CPeer bob{server, "bob"};
};

}  // namespace

TEST_F(ChatReadsWell, LinesCarryTheirTimeAndTheChatIsLogged)
{
    CSocialSettings& social = main->SocialSettings();
    // The fixture switches the times off for the other tests, so they have to be switched on here.
    social.chatTimes = true;
    social.chatLogging = true;
    social.chatLogDirectory = Path("chatlogs").c_str();

    ASSERT_TRUE(bob.session.SendPrivateMessage("ann", "hi ann"));
    PMChatWindow* w = WaitForWindow("bob");
    ASSERT_NE(w, nullptr);
    Type(w->input.hwnd, "hello bob");
    ASSERT_TRUE(testsupport::WaitForEvents([&] { return Lines(w->conversation.hwnd).size() == 2; }));
    auto lines = Lines(w->conversation.hwnd);
    // Group 1 is the line without its time: "09:05 bob> hi ann" gives "bob> hi ann". The digits
    // themselves come from the clock and are not compared.
    QRegularExpression stamped("^\\d\\d:\\d\\d (.*)$");
    auto first = stamped.match(QString::fromStdString(lines[0]));
    auto second = stamped.match(QString::fromStdString(lines[1]));
    ASSERT_TRUE(first.hasMatch()) << lines[0];
    ASSERT_TRUE(second.hasMatch()) << lines[1];
    EXPECT_EQ(first.captured(1).toStdString(), "bob> hi ann");
    EXPECT_EQ(second.captured(1).toStdString(), "ann> hello bob") << "the user's own line shows the user's nick";

    // The file is named after the other user, and both directions of the chat go into it.
    std::string log = ReadFile(Path("chatlogs") + "/bob.log");
    EXPECT_NE(log.find("] bob> hi ann\n"), std::string::npos) << log;
    EXPECT_NE(log.find("] ann> hello bob\n"), std::string::npos) << log;

    // A channel is logged to a file of its own, with the time before its lines too.
    main->ChatPage().OpenChannel("#jazz");
    PMChannelWindow* channel = main->ChannelWindows().Find("#jazz");
    ASSERT_NE(channel, nullptr);
    // ann must be a member before bob speaks, or his line could pass before she is there to
    // receive it.
    ASSERT_TRUE(testsupport::WaitForEvents([&] { return server.ChannelMembers("#jazz").size() == 1; }));
    ASSERT_TRUE(RunAside([&] {
        bob.session.JoinChannel("#jazz");
        bob.session.SendPublicMessage("#jazz", "anyone for jazz?", false);
    }));
    ASSERT_TRUE(testsupport::WaitForEvents([&] {
        // The line is searched for rather than taken by index, since bob's joining may add a line
        // of its own. A line without a time has no match, so its captured text is empty and is
        // passed over.
        for (const auto& line : Lines(channel->conversation.hwnd))
            if (stamped.match(QString::fromStdString(line)).captured(1) == "bob> anyone for jazz?")
                return true;
        return false;
    })) << PMQueryWindowText(channel->conversation.hwnd).Text();
    std::string channelLog = ReadFile(Path("chatlogs") + "/#jazz.log");
    EXPECT_NE(channelLog.find("] bob> anyone for jazz?\n"), std::string::npos) << channelLog;
    EXPECT_EQ(channelLog.find("hi ann"), std::string::npos) << "the private chat keeps to its own file";

    // Without times the line is as it was.
    social.chatTimes = false;
    // The same window is still open, so the changed setting has to work on the next line without
    // reopening it.
    ASSERT_TRUE(bob.session.SendPrivateMessage("ann", "plain"));
    ASSERT_TRUE(testsupport::WaitForEvents([&] { return Lines(w->conversation.hwnd).size() == 3; }));
    EXPECT_EQ(Lines(w->conversation.hwnd)[2], "bob> plain");
}

TEST_F(ChatReadsWell, ChatLogsAreOffUntilTheUserTurnsThemOn)
{
    // Only the directory is set; chatLogging keeps the value it starts with, which is what this
    // test is about.
    main->SocialSettings().chatLogDirectory = Path("chatlogs").c_str();
    ASSERT_TRUE(bob.session.SendPrivateMessage("ann", "not kept"));
    ASSERT_NE(WaitForWindow("bob"), nullptr);
    // Something that must not happen cannot be waited for, so a short fixed time lets a wrong log
    // file appear.
    testsupport::ProcessEventsFor(50);
    EXPECT_FALSE(std::filesystem::exists(Path("chatlogs")));
}

// A directory that cannot be made (a file holds its name): said once, in the
// window the user reads, and in the log.
TEST_F(ChatReadsWell, ALogThatCannotBeWrittenIsSaidInTheChatWindow)
{
    {
        std::ofstream(Path("blocked")) << "a file, not a directory";
    }
    CSocialSettings& social = main->SocialSettings();
    social.chatLogging = true;
    social.chatLogDirectory = Path("blocked").c_str();
    ASSERT_TRUE(bob.session.SendPrivateMessage("ann", "one"));
    PMChatWindow* w = WaitForWindow("bob");
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(bob.session.SendPrivateMessage("ann", "two"));
    ASSERT_TRUE(testsupport::WaitForEvents([&] { return Lines(w->conversation.hwnd).size() >= 3; }));
    testsupport::ProcessEventsFor(50);
    int notes = 0;
    for (const std::string& line : Lines(w->conversation.hwnd))
        if (line.find("*** Chat log of bob not written: ") == 0)
            ++notes;
    EXPECT_EQ(notes, 1) << "once per window";
    EXPECT_GE(main->LoginPage().LogText().FindText("Chat log of bob not written: "), 0);
}

TEST_F(ChatReadsWell, TabCompletesANickOfTheChannel)
{
    main->ChatPage().OpenChannel("#jazz");
    PMChannelWindow* w = main->ChannelWindows().Find("#jazz");
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(RunAside([&] { bob.session.JoinChannel("#jazz"); }));
    // Both nicks must be in the list before Tab is pressed; of ann and bob, only bob begins with
    // "b".
    ASSERT_TRUE(testsupport::WaitForEvents([&] { return w->UserCount() == 2; }));

    // Without Enter, so that the typed letter stays in the field for Tab.
    Type(w->input.hwnd, "b", false);
    PressKey(w->input.hwnd, Qt::Key_Tab);
    EXPECT_EQ(Text(w->input.hwnd), "bob: ");
    EXPECT_EQ(FocusIn(w->hwndFrame), w->input.hwnd) << "a completion keeps the focus in the input field";
    // Typed after the completed nick, so the line sent is "bob: welcome".
    Type(w->input.hwnd, "welcome");
    ASSERT_TRUE(testsupport::WaitForEvents([&] {
        for (const auto& m : bob.Received(MsgPublicMessage))
            if (std::string(m.Payload().Text()).find("bob: welcome") != std::string::npos)
                return true;
        return false;
    }));

    // Nothing to complete: Tab moves on to the user list as before.
    PressKey(w->input.hwnd, Qt::Key_Tab);
    EXPECT_EQ(FocusIn(w->hwndFrame), w->users.hwnd);
}

TEST_F(ChatReadsWell, ANewWindowOpensWhereTheLastOneWasClosed)
{
    PMChatWindow* w = main->OpenChatWindow("bob");
    ASSERT_NE(w, nullptr);
    w->PlaceFrame(120, 140, 430, 310);
    testsupport::ProcessEventsFor(20);
    // The next window is compared with what this one reports, not with the numbers given to
    // PlaceFrame, so the test does not need them to be taken exactly.
    SWP before{};
    ASSERT_TRUE(WinQueryWindowPos(w->hwndFrame, &before));
    WinSendMsg(w->hwnd, WM_CLOSE, 0, 0);
    ASSERT_TRUE(testsupport::WaitForEvents([&] { return main->ChatWindows().Find("bob") == nullptr; }));

    // Another nick on purpose: the place belongs to chat windows as a kind, not to one user.
    PMChatWindow* again = main->OpenChatWindow("carl");
    ASSERT_NE(again, nullptr);
    SWP after{};
    ASSERT_TRUE(WinQueryWindowPos(again->hwndFrame, &after));
    EXPECT_EQ(after.cx, before.cx);
    EXPECT_EQ(after.cy, before.cy);
    EXPECT_EQ(after.x, before.x);
    EXPECT_EQ(after.y, before.y);

    // Channel windows keep a place of their own.
    main->ChatPage().OpenChannel("#jazz");
    PMChannelWindow* channel = main->ChannelWindows().Find("#jazz");
    ASSERT_NE(channel, nullptr);
    // Different from the chat window's numbers, so a mix-up between the two kinds would show.
    channel->PlaceFrame(200, 90, 520, 360);
    testsupport::ProcessEventsFor(20);
    SWP channelBefore{};
    ASSERT_TRUE(WinQueryWindowPos(channel->hwndFrame, &channelBefore));
    WinSendMsg(channel->hwnd, WM_CLOSE, 0, 0);
    ASSERT_TRUE(testsupport::WaitForEvents([&] { return main->ChannelWindows().Find("#jazz") == nullptr; }));
    main->ChatPage().OpenChannel("#blues");
    PMChannelWindow* next = main->ChannelWindows().Find("#blues");
    ASSERT_NE(next, nullptr);
    SWP channelAfter{};
    ASSERT_TRUE(WinQueryWindowPos(next->hwndFrame, &channelAfter));
    EXPECT_EQ(channelAfter.x, channelBefore.x);
    EXPECT_EQ(channelAfter.y, channelBefore.y);
    EXPECT_EQ(channelAfter.cx, channelBefore.cx);
    EXPECT_EQ(channelAfter.cy, channelBefore.cy);
    // Closed where it opened, so the place kept for channel windows should still equal
    // channelBefore when the profile is read below.
    WinSendMsg(next->hwnd, WM_CLOSE, 0, 0);
    ASSERT_TRUE(testsupport::WaitForEvents([&] { return main->ChannelWindows().Find("#blues") == nullptr; }));

    // Kept in the profile for the next run.
    auto placeText = [](const SWP& swp) {
        // The kept form is x, y, width and height with single blanks: 120, 140, 430 and 310 give
        // "120 140 430 310".
        return std::to_string(swp.x) + " " + std::to_string(swp.y) + " " + std::to_string(swp.cx) + " "
               + std::to_string(swp.cy);
    };
    // The new main window reads the same profile file, so matching places must have been written
    // out and not just held in memory.
    DestroyMain();
    MakeMain();
    EXPECT_EQ(std::string(main->SocialSettings().chatWindowPlace.Text()), placeText(before));
    EXPECT_EQ(std::string(main->SocialSettings().channelWindowPlace.Text()), placeText(channelBefore));
}
