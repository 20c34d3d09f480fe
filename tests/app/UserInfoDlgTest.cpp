// The user information dialog: whois for online and offline users, the
// error when not logged in, and a dialog closed before its answer arrives.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTimer>

#include <atomic>

#include "ChatTestSupport.h"
#include "ScreenshotCheck.h"
#include "app/chat/UserInfoDlg.h"
#include "app/resources/ResourceIds.h"
#include "toolkit/PMMessageBox.h"
#include "toolkit/PMScreenshot.h"
#include "toolkit/PMWin.h"

using namespace chattest;

namespace {

// Opens the user information dialog against a test server and compares what its controls show.
// RunModal drives each case: since the dialog's Process blocks, a timer watches from inside and
// closes the dialog once the awaited condition holds. Answer builds on it to return the texts as
// one Fields value, compared as a whole. Where the server's own reply is not wanted, a hook on
// message 603 supplies a 604 reply or holds it back. A dialog has to be read before it closes, as
// its controls go with it.
struct Fields {
    std::string group, level, online, status, files, downloads, uploads, client, speed;
    bool operator==(const Fields&) const = default;
};

// Lets gtest print readable values when an EXPECT_EQ on Fields fails.
std::ostream& operator<<(std::ostream& out, const Fields& f)
{
    return out << "{" << f.group << " | " << f.level << " | " << f.online << " | " << f.status << " | " << f.files
               << " | " << f.downloads << " | " << f.uploads << " | " << f.client << " | " << f.speed << "}";
}

Fields Read(PMUserInfoDlg& d)
{
    // The values are matched to the members by position, so this order must follow the declaration
    // in Fields. A control that no longer exists reads as an empty text.
    return Fields{Text(d.group.hwnd), Text(d.userLevel.hwnd), Text(d.onlineTime.hwnd), Text(d.status.hwnd),
        Text(d.sharedFiles.hwnd), Text(d.downloads.hwnd), Text(d.uploads.hwnd), Text(d.client.hwnd),
        Text(d.linkSpeed.hwnd)};
}

class UserInfo : public ChatFixture {
protected:
    // Runs the dialog modally, as the program does. Once ready() holds (or
    // after giveUpMs) whileShown runs and the dialog is ended with OK;
    // a dialog that ends by itself earlier just returns.
    ULONG RunModal(PMUserInfoDlg& dialog, const std::function<bool()>& ready, const std::function<void()>& whileShown,
        int giveUpMs = 10000)
    {
        QTimer poll;
        QElapsedTimer clock;
        clock.start();
        bool done = false;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (done || !dialog.hwnd || !WinIsWindow(0, dialog.hwnd))
                return;
            // After giving up, whileShown still runs, so a missing answer ends as wrong texts in
            // the test instead of a hang.
            if (ready() || clock.elapsed() > giveUpMs) {
                // The timer keeps firing until the dialog is gone, and done lets whileShown run
                // only once. It is set first because whileShown may process events and so let the
                // timer fire again.
                done = true;
                whileShown();
                WinDismissDlg(dialog.hwnd, DID_OK);
            }
        });
        poll.start();
        return dialog.Process();
    }

    // Fields once the answer has filled the dialog.
    Fields Answer(const char* nick)
    {
        PMUserInfoDlg dialog(*main, *main, nick);
        Fields seen;
        RunModal(
            dialog, [&] { return !Text(dialog.linkSpeed.hwnd).empty(); }, [&] { seen = Read(dialog); });
        return seen;
    }
};

}  // namespace

TEST_F(UserInfo, TheAnswerFillsTheEightFields)
{
    ASSERT_TRUE(LoginMain("ann"));
    // The hook gets the nick asked about as the payload. The numbers after the status are files,
    // downloads, uploads and link speed: in 1234 2 3 8 the 8 becomes DSL, and for odd the 10
    // becomes T3+. The quoted list before the status has no field here.
    server.SetHook(603,
        [](const std::string&, const napstertest::NapsterTestServer::Msg& m)
            -> std::optional<std::vector<napstertest::NapsterTestServer::Msg>> {
            if (m.payload == "miles")
                return std::vector<napstertest::NapsterTestServer::Msg>{
                    {604, "miles \"Elite\" 3600 \"#jazz #bebop\" \"Away for a bit\" 1234 2 3 8 \"Quendrix v1.0a21\""}};
            if (m.payload == "odd")
                return std::vector<napstertest::NapsterTestServer::Msg>{
                    {604, "odd Moderator 59 \"\" Active 0 0 0 10 x"}};
            return std::nullopt;
        });
    struct Case {
        const char* nick;
        Fields shown;
    } cases[] = {
        {"miles", {"miles", "Elite", "3600 secs", "Away for a bit", "1234", "2", "3", "Quendrix v1.0a21", "DSL"}},
        {"odd", {"odd", "Moderator", "59 secs", "Active", "0", "0", "0", "x", "T3+"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nick);
        EXPECT_EQ(Answer(c.nick), c.shown);
    }
    EXPECT_TRUE(PMTakeMessageBoxRecords().empty());
}

TEST_F(UserInfo, OnlineAndOfflineUsersOfTheServer)
{
    ASSERT_TRUE(LoginMain("ann"));
    CPeer bob(server, "bob", 7);
    bool in = false;
    ASSERT_TRUE(RunAside([&] { in = bob.Login(); }));
    ASSERT_TRUE(in);

    Fields online = Answer("bob");
    EXPECT_EQ(online.group, "bob");
    EXPECT_EQ(online.level, "User");
    // A second may pass between the login and the question.
    EXPECT_TRUE(online.online == "0 secs" || online.online == "1 secs") << online.online;
    EXPECT_EQ(online.status, "Active");
    EXPECT_EQ(online.client, "Quendrix v1.0a21");
    EXPECT_EQ(online.speed, "Cable");

    bob.Logout();
    // Without this wait the question could overtake the logout and find bob still online.
    ASSERT_TRUE(testsupport::WaitForEvents([&] { return !server.IsOnline("bob"); }));
    EXPECT_EQ(Answer("bob"), (Fields{"bob", "User", "0 secs", "", "0", "0", "0", "", "N/A"}))
        << "an offline user has no status, client or link speed";
}

// The Ping button's answer is the dialog's, not the log's; once the dialog
// is gone the answers go where they went before.
TEST_F(UserInfo, PingShowsTheRoundTripInTheDialog)
{
    ASSERT_TRUE(LoginMain("ann"));
    CPeer bob(server, "bob", 7);
    bool in = false;
    ASSERT_TRUE(RunAside([&] { in = bob.Login(); }));
    ASSERT_TRUE(in);
    std::string shown;
    {
        PMUserInfoDlg dialog(*main, *main, "bob");
        RunModal(
            dialog, [&] { return !Text(dialog.linkSpeed.hwnd).empty(); },
            [&] {
                WinSendMsg(dialog.hwnd, WM_COMMAND, MPFROMSHORT(IdUserInfoPing), MPFROM2SHORT(CMDSRC_PUSHBUTTON, 0));
                testsupport::WaitForEvents([&] { return Text(dialog.pingTime.hwnd).find("Ping reply") == 0; });
                shown = Text(dialog.pingTime.hwnd);
            });
    }
    EXPECT_EQ(shown.find("Ping reply from bob: "), 0u) << shown;
    EXPECT_LT(main->LoginPage().LogText().FindText("Ping reply from bob"), 0) << "the dialog took it";
    ASSERT_TRUE(main->Session().PingNick("bob"));
    EXPECT_TRUE(
        testsupport::WaitForEvents([&] { return main->LoginPage().LogText().FindText("Ping reply from bob") >= 0; }));
}

TEST_F(UserInfo, NotLoggedInShowsTheErrorAndCloses)
{
    PMUserInfoDlg dialog(*main, *main, "bob");
    bool stillOpenAtGiveUp = false;
    ULONG result = RunModal(
        dialog, [] { return false; }, [&] { stillOpenAtGiveUp = true; }, 5000);
    EXPECT_FALSE(stillOpenAtGiveUp) << "the dialog closes by itself";
    EXPECT_EQ(result, DID_CANCEL);
    std::vector<PMMessageBoxRecord> boxes = PMTakeMessageBoxRecords();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Not logged in");
    EXPECT_EQ(boxes[0].caption, "Error querying server");
    EXPECT_EQ(boxes[0].style, MB_OK | MB_ERROR);
    EXPECT_EQ(boxes[0].owner, HWND_DESKTOP);
    EXPECT_TRUE(boxes[0].fromOtherThread) << "the query thread shows it";
}

TEST_F(UserInfo, ALateAnswerOrErrorReachesNoClosedDialog)
{
    ASSERT_TRUE(LoginMain("ann"));
    std::atomic<int> asked{0};
    server.SetHook(603,
        [&](const std::string&, const napstertest::NapsterTestServer::Msg&)
            -> std::optional<std::vector<napstertest::NapsterTestServer::Msg>> {
            ++asked;
            return std::vector<napstertest::NapsterTestServer::Msg>{};  // no answer for now
        });

    {
        auto dialog = std::make_unique<PMUserInfoDlg>(*main, *main, "slowpoke");
        RunModal(
            *dialog, [&] { return asked.load() == 1; }, [] {});
        ASSERT_EQ(asked.load(), 1);
        // The dialog and its controls are gone; then the answer comes.
    }
    server.SendTo("ann", 604, "slowpoke \"User\" 10 \"\" \"Active\" 1 2 3 4 \"late\"");
    ASSERT_TRUE(testsupport::WaitForEvents([&] { return main->ChatPage().QueryThreads().Join(0); }, 5000));

    // A second one gets no answer at all: its time-out comes after it closed.
    {
        auto dialog = std::make_unique<PMUserInfoDlg>(*main, *main, "silent");
        RunModal(
            *dialog, [&] { return asked.load() == 2; }, [] {});
    }
    ASSERT_TRUE(testsupport::WaitForEvents([&] { return main->ChatPage().QueryThreads().Join(0); }, 15000));
    EXPECT_TRUE(PMTakeMessageBoxRecords().empty()) << "nobody is left to tell";
}

TEST_F(UserInfo, TheDialogLooksRight)
{
    ASSERT_TRUE(LoginMain("ann"));
    server.SetHook(603,
        [](const std::string&, const napstertest::NapsterTestServer::Msg&)
            -> std::optional<std::vector<napstertest::NapsterTestServer::Msg>> {
            return std::vector<napstertest::NapsterTestServer::Msg>{
                {604, "Coltrane_fan \"User\" 86400 \"#jazz\" \"Sharing\" 4210 1 5 7 \"Quendrix v1.0a21\""}};
        });
    PMUserInfoDlg dialog(*main, *main, "Coltrane_fan");
    RunModal(
        dialog, [&] { return !Text(dialog.linkSpeed.hwnd).empty(); },
        [&] { EXPECT_TRUE(apptest::Shoot(dialog.hwnd, ScreenshotPath("user-info.png"))); });
    EXPECT_EQ(Read(dialog).group, "");  // destroyed with Process: nothing left to read
}
