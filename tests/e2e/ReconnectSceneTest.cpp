// The server drops a user in the middle of a download and a channel talk:
// the program counts down, logs in again by itself with the same account,
// joins its channel again, watches its friend and announces its files
// again, and the download goes on to the end.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "tests/e2e/DrivenClient.h"
#include "tests/e2e/ScenarioUser.h"
#include "tests/e2e/SlowProxy.h"
#include "tests/e2e/TestFiles.h"
#include "tests/e2e/driver/DriverProtocol.h"
#include "tests/support/TempDirectory.h"
#include "tests/testserver/NapsterTestServer.h"

namespace e2e {
namespace {

using e2edriver::Quote;

const char* const AnnSong = "Ann Singer - Morning Walk.mp3";
const char* const BobSong = "Bob Player - Night Drive.mp3";

// Two clients and a server of their own, on free ports, in a root of its own.
class ReconnectScene : public ::testing::Test {
protected:
    void SetUp() override
    {
        signal(SIGPIPE, SIG_IGN);
        sandbox.emplace("quendrix-reconnect");
        root = sandbox->Path();
        ASSERT_FALSE(root.empty());
        ASSERT_TRUE(server.Start());
        server.AddChannel("Lobby", "Talk of the test server");
        std::string error;
        ASSERT_TRUE(annClient.Start(root + "/ann", error)) << error;
        ASSERT_TRUE(bobClient.Start(root + "/bob", error)) << error;
        ann = {&annClient, "ann", "annsecret1", FreeLoopbackPort()};
        bob = {&bobClient, "bob", "bobsecret2", FreeLoopbackPort()};
        ASSERT_TRUE(MakeMp3(annClient.ShareDir() + "/" + AnnSong, 20, 128));
        // Four minutes at 128 kbit/s: long enough to drop the server in the middle.
        ASSERT_TRUE(MakeMp3(bobClient.ShareDir() + "/" + BobSong, 240, 128));
    }

    void TearDown() override
    {
        for (DrivenClient* c : {&annClient, &bobClient}) {
            if (c->Running()) {
                c->Send("quit", 5000);
                if (!c->WaitExit(10000))
                    c->Kill();
            }
        }
        server.Stop();
        if (sandbox && std::getenv("E2E_KEEP"))
            sandbox->Keep();
        sandbox.reset();
    }

    std::string ServerText() const { return "127.0.0.1:" + std::to_string(server.Port()); }

    bool Member(const std::string& channel, const std::string& nick) const
    {
        auto members = server.ChannelMembers(channel);
        return std::find(members.begin(), members.end(), nick) != members.end();
    }

    std::optional<testsupport::TempDirectory> sandbox;
    std::string root;
    napstertest::NapsterTestServer server;
    DrivenClient annClient;
    DrivenClient bobClient;
    ScenarioUser ann;
    ScenarioUser bob;
};

}  // namespace

TEST_F(ReconnectScene, TheServerDropsTheUserWhoComesBackToTheChannelAndTheDownload)
{
    DrivenClient& a = annClient;
    for (ScenarioUser* u : {&ann, &bob}) {
        ASSERT_TRUE(Configure(*u)) << u->nick;
        ASSERT_TRUE(Register(*u, ServerText())) << u->nick;
    }
    ASSERT_TRUE(Login(ann, 1));
    ASSERT_TRUE(Login(bob, 1));

    // A friend, and a channel joined from the channel list.
    ASSERT_TRUE(Do(a, "settext 1037 1018 bob"));
    ASSERT_TRUE(Do(a, "click 1037 1038"));
    ASSERT_TRUE(WaitFor(a, 10000, "@\tbob", "rows 1037 1041"));
    ASSERT_TRUE(Do(a, "click 1037 1048"));
    ASSERT_TRUE(WaitFor(a, 20000, "Lobby", "rows 1037 1042"));
    ASSERT_TRUE(WaitFor(a, 20000, "Ready", "status 0"));
    // The server names the channel with a '#' in front.
    ASSERT_TRUE(Do(a, "dblclick 1037 1042 0 #Lobby"));
    ASSERT_TRUE(WaitFor(a, 10000, "1", "exists channel:#Lobby"));
    ASSERT_TRUE(server.WaitFor([&] { return Member("Lobby", "ann"); }, 10000));

    // A download slow enough to be under way when the server drops ann.
    SlowProxy proxy;
    ASSERT_TRUE(proxy.Start(bob.listenPort, 400 * 1024));
    server.SetDataPort("bob", proxy.Port());
    ASSERT_TRUE(Search(ann, "Night Drive", BobSong));
    ASSERT_TRUE(Do(a, "dblclick 110 115 1 " + Quote(BobSong)));
    ASSERT_TRUE(WaitFor(a, 30000, "Downloading", "rows 305 344"));
    const std::string partial = a.DownloadDir() + "/" + BobSong + ".part";  // in progress
    const long long full = FileSize(bobClient.ShareDir() + "/" + BobSong);
    for (int turn = 0; turn < 100 && FileSize(partial) < 200 * 1024; ++turn)
        Do(a, "waitfor 100 never ping");
    ASSERT_LT(FileSize(partial), full) << "the download ended before the server dropped ann";

    const int loginsBefore = static_cast<int>(server.ReceivedFrom("ann").size());
    ASSERT_TRUE(server.Drop("ann"));
    std::string status;
    ASSERT_TRUE(WaitFor(a, 10000, "Reconnecting in", "status 0", &status)) << status;
    EXPECT_TRUE(WaitFor(a, 10000, "Disconnected from the server", "text channel:#Lobby 200"));
    std::string boxes;
    ASSERT_TRUE(Do(a, "boxes", &boxes));
    EXPECT_EQ(std::string::npos, boxes.find("Connection lost")) << boxes;

    // Back by itself after the first pause (5 s).
    ASSERT_TRUE(WaitFor(a, 30000, "Ready", "status 0", &status)) << status;
    EXPECT_TRUE(server.WaitForLogin("ann", 10000));
    EXPECT_GT(static_cast<int>(server.ReceivedFrom("ann").size()), loginsBefore);
    EXPECT_TRUE(server.WaitFor([&] { return Member("Lobby", "ann"); }, 10000)) << "the channel was not joined again";
    EXPECT_TRUE(WaitFor(a, 10000, "Connected again", "text channel:#Lobby 200"));
    EXPECT_TRUE(server.WaitFor(
        [&] {
            auto w = server.Watches("ann");
            return std::find(w.begin(), w.end(), "bob") != w.end();
        },
        10000))
        << "the friend is not watched again";
    EXPECT_TRUE(server.WaitFor([&] { return server.SharedCount("ann") == 1; }, 10000))
        << "the files are not announced again";

    // The channel talks again, and the download has gone on to its end.
    ASSERT_TRUE(Do(a, "settext channel:#Lobby 201 " + Quote("back again")));
    ASSERT_TRUE(Do(a, "key channel:#Lobby 201 Return"));
    EXPECT_TRUE(WaitFor(a, 10000, "ann> back again", "text channel:#Lobby 200"));
    std::string rows;
    EXPECT_TRUE(WaitFor(a, 90000, "Download Complete", "rows 305 344", &rows)) << rows;
    EXPECT_TRUE(SameBytes(bobClient.ShareDir() + "/" + BobSong, a.DownloadDir() + "/" + BobSong));
    proxy.Stop();
}

}  // namespace e2e
