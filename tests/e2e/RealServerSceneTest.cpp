// End-to-end scene: what real OpenNap servers do, met through the windows.
// SPDX-License-Identifier: GPL-2.0-or-later
//
// A refused login gives its one box and leaves the program ready to log in
// again; notices (a new channel's operator notice, a server browse's
// notices, the reply that trails a whois) go to the server-messages log,
// and to the channel they name, never to a box or a chat with oneself; a
// browse of someone offline says so; the server's figures show in the
// status bar; another login with the nick ends the session with one clear
// message.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/OneClientScene.h"
#include "tests/e2e/ScenarioUser.h"
#include "tests/e2e/driver/DriverProtocol.h"
#include "tests/peer/PeerServerLink.h"
#include "tests/support/Polling.h"

namespace e2e {
namespace {

using e2edriver::Quote;

const std::string BobSong = "Bob Band - Road Song.mp3";

class RealServerScene : public OneClientScene {
protected:
    RealServerScene() : OneClientScene("quendrix-e2e-realserver") {}
    void Prepare() override
    {
        // Registered, and not online.
        server.AddUser("carl", "carlsecret");
        napstertest::VirtualUser bob;
        bob.nick = "bob";
        bob.files = {napstertest::SharedFile{"C:\\mp3\\" + BobSong, "0123456789abcdef0123456789abcdef-400000", 400000,
            128, 44100, 25}};
        server.AddVirtualUser(bob);
    }

    std::string ServerText() const { return "127.0.0.1:" + std::to_string(server.Port()); }

    // Registers as ScenarioUser's Register does, with a channel to join
    // after each login that nobody has made yet.
    ::testing::AssertionResult RegisterJoining(const std::string& channel)
    {
        const std::vector<std::string> steps = {"click 200 1053", "waitfor 10000 1 exists 1054", "click 1054 1058",
            "waitfor 10000 1 exists 1060", "settext 1060 1063 " + Quote(ann.nick),
            "settext 1060 206 " + Quote(ann.nick), "settext 1060 204 " + Quote(ann.password), "click 1060 1069",
            "settext 1060 1070 " + Quote(ServerText()), "settext 1060 1076 " + Quote(channel), "click 1060 1",
            "waitfor 30000 0 exists 1060", "waitfor 10000 " + Quote(ann.nick) + " rows 1054 1056", "click 1054 1",
            "waitfor 10000 0 exists 1054"};
        for (const auto& s : steps)
            if (auto r = Do(client, s); !r)
                return r;
        return ::testing::AssertionSuccess();
    }

    std::string Boxes()
    {
        std::string boxes;
        Do(client, "boxes", &boxes);
        return boxes;
    }

    // A box that would follow another comes within this time; its absence
    // is the case, so there is nothing else to wait for.
    void LetASecondBoxCome() { Do(client, "waitfor 500 never ping"); }

    static int CountOf(const std::string& text, const std::string& part)
    {
        int n = 0;
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
            ++n;
        return n;
    }
};

}  // namespace

TEST_F(RealServerScene, NoticesNeverInterruptAndEveryFailureSaysWhatHappened)
{
    DrivenClient& a = client;
    REQUIRE_CONTROL(a, "200", "1053", "The Login page");
    ASSERT_TRUE(Configure(ann));
    ASSERT_TRUE(RegisterJoining("newroom"));
    ASSERT_EQ(Boxes(), "");

    // 1. A refused login: the server closes at once; one box, Disconnected,
    //    and the next login works.
    server.AddUser(ann.nick, "changed elsewhere");
    ASSERT_TRUE(Do(a, "select 200 1059 " + Quote(ann.nick)));
    ASSERT_TRUE(Do(a, "click 200 206"));
    ASSERT_TRUE(WaitFor(a, 20000, "Error Logging In: Error logging in: Invalid password", "boxes"));
    ASSERT_TRUE(WaitFor(a, 10000, "1", "enabled 200 206"));
    LetASecondBoxCome();
    EXPECT_EQ(Boxes(), "Error Logging In: Error logging in: Invalid password");
    std::string status;
    ASSERT_TRUE(Do(a, "status 0", &status));
    EXPECT_EQ(status, "Disconnected");
    ASSERT_TRUE(Do(a, "clearboxes"));
    server.AddUser(ann.nick, ann.password);
    ASSERT_TRUE(Login(ann, 0));

    // 2. The channel to join was new: the server's operator notice (naming
    //    it with a '#') shows in its window and in the log; the statistics
    //    in the last cell.
    ASSERT_TRUE(WaitFor(a, 10000, "1", "exists channel:newroom"));
    EXPECT_TRUE(WaitFor(a, 10000, "set you as operator on channel #newroom", "text channel:newroom 200"));
    EXPECT_TRUE(WaitFor(a, 10000, "Server 127.0.0.1 set you as operator on channel #newroom", "text 200 205"));
    EXPECT_TRUE(WaitFor(a, 10000, "Users: ", "status 5"));

    // 3. A browse through the server: its notices from our own nick go to
    //    the log, no chat with oneself opens.
    ASSERT_TRUE(Search(ann, "Road Song", BobSong));
    ASSERT_TRUE(Do(a, "rclick 110 115 1 " + Quote(BobSong) + " 1010"));
    ASSERT_TRUE(WaitFor(a, 20000, "End of notice.", "text 200 205"));
    EXPECT_TRUE(WaitFor(a, 10000, "Your client issued a server based browse command.", "text 200 205"));
    EXPECT_TRUE(WaitFor(a, 10000, BobSong, "rows 110 115"));
    std::string shown;
    ASSERT_TRUE(Do(a, "exists chat:" + ann.nick, &shown));
    EXPECT_EQ(shown, "0");

    // 4. Whois of someone registered but offline: 605, then a 404 that
    //    answers nothing and goes to the log.
    for (const char* nick : {"carl", "zed"}) {
        ASSERT_TRUE(Do(a, std::string("settext 1037 1018 ") + nick));
        ASSERT_TRUE(Do(a, "click 1037 1038"));
        ASSERT_TRUE(WaitFor(a, 10000, nick, "rows 1037 1041"));
    }
    ASSERT_TRUE(Do(a, "rclick 1037 1041 1 carl 1012"));
    ASSERT_TRUE(WaitFor(a, 10000, "1", "exists 1016"));
    EXPECT_TRUE(WaitFor(a, 10000, "User", "text 1016 1027"));
    ASSERT_TRUE(WaitFor(a, 10000, "User is not currently online.", "text 200 205"));
    ASSERT_TRUE(Do(a, "close 1016"));
    ASSERT_TRUE(WaitFor(a, 10000, "0", "exists 1016"));
    EXPECT_EQ(Boxes(), "");

    // 5. Whois of a nick nobody has: the first 404 is the answer, in a box;
    //    the one that trails it is a notice.
    std::string log;
    ASSERT_TRUE(Do(a, "text 200 205", &log));
    const int trailed = CountOf(log, "User is not currently online.");
    ASSERT_TRUE(Do(a, "rclick 1037 1041 1 zed 1012"));
    ASSERT_TRUE(WaitFor(a, 10000, "Error querying server: user zed is not a known user", "boxes"));
    EXPECT_TRUE(testsupport::WaitUntil(
        [&] { return Do(a, "text 200 205", &log) && CountOf(log, "User is not currently online.") > trailed; }, 10000))
        << log;
    ASSERT_TRUE(WaitFor(a, 10000, "0", "exists 1016"));
    LetASecondBoxCome();
    EXPECT_EQ(Boxes(), "Error querying server: user zed is not a known user");
    ASSERT_TRUE(Do(a, "clearboxes"));

    // 6. The files of someone who is not online: said so, not an empty list.
    ASSERT_TRUE(Do(a, "rclick 1037 1041 1 carl 1010"));
    ASSERT_TRUE(WaitFor(a, 20000, "Error getting file list: carl is not online", "boxes"));
    ASSERT_TRUE(WaitFor(a, 20000, "Ready", "status 0"));
    LetASecondBoxCome();
    EXPECT_EQ(Boxes(), "Error getting file list: carl is not online");
    ASSERT_TRUE(Do(a, "clearboxes"));

    // 7. Someone else logs in with the nick: the server ends this session;
    //    one box says why, and the program stays Disconnected.
    testpeer::PeerServerLink other;
    ASSERT_TRUE(other.Login(server.Port(), ann.nick, ann.password, 0));
    ASSERT_TRUE(WaitFor(a, 20000, "Connection lost: Someone else has logged in with your nick", "boxes"));
    ASSERT_TRUE(WaitFor(a, 10000, "Disconnected", "status 0"));
    ASSERT_TRUE(WaitFor(a, 10000, "1", "enabled 200 206"));
    LetASecondBoxCome();
    std::string boxes = Boxes();
    EXPECT_EQ(boxes.rfind("Connection lost: Someone else has logged in with your nick", 0), 0u) << boxes;
    EXPECT_EQ(CountOf(boxes, ": "), 2) << "one box, the server's reason in it: " << boxes;
    EXPECT_NE(boxes.find("You were killed by server 127.0.0.1"), std::string::npos) << boxes;
    ASSERT_TRUE(Do(a, "status 0", &status));
    EXPECT_EQ(status, "Disconnected") << "no reconnect that would throw the other login out";
    EXPECT_TRUE(server.IsOnline(ann.nick));
}

}  // namespace e2e
