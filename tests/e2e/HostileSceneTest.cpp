// The worst of what hostile peers do, against the whole program: a sharer
// that answers an announced file with size "0" gets a failed row with its
// reason, never "Download Complete" with an empty file; a flood of private
// messages from many nicks opens no more windows than the limit, and the
// rest wait behind the Chat page's button, their lines kept; a server too
// busy to search answers with a 404 alone, and the search ends at once with
// its words instead of waiting minutes.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/OneClientScene.h"
#include "tests/e2e/driver/DriverProtocol.h"
#include "tests/peer/PeerServerLink.h"
#include "tests/peer/PeerTransfers.h"
#include "tests/support/Polling.h"

namespace e2e {
namespace {

using e2edriver::Quote;

const std::string Song = "Empty Band - Nothing There.mp3";
const std::string SharedPath = "C:\\music\\" + Song;
constexpr int WindowLimit = 3;
constexpr int Flooders = 7;

class HostileScene : public OneClientScene {
protected:
    HostileScene() : OneClientScene("quendrix-e2e-hostile") {}
    void Prepare() override
    {
        server.AddUser("empty", "emptysecret");
        for (int i = 0; i < Flooders; ++i)
            server.AddUser("flood" + std::to_string(i), "floodsecret");
        // A small window limit, so that a few nicks show the flood's bound.
        const std::string config = root + "/ann/config";
        ASSERT_EQ(mkdir((root + "/ann").c_str(), 0700), 0);
        ASSERT_EQ(mkdir(config.c_str(), 0700), 0);
        const std::string ini = "[Quendrix]\nChatWindowLimit=" + std::to_string(WindowLimit) + "\n";
        int fd = open((config + "/Quendrix.ini").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(write(fd, ini.data(), ini.size()), static_cast<ssize_t>(ini.size()));
        close(fd);
    }

    int ChatWindows()
    {
        std::string list;
        if (!Do(client, "windows", &list))
            return -1;
        int n = 0;
        std::istringstream lines(list);
        for (std::string line; std::getline(lines, line);)
            if (line.find("Chatting with ") != std::string::npos)
                ++n;
        return n;
    }
};

TEST_F(HostileScene, AnEmptyAnswerFailsWithItsReasonAndAFloodWaitsBehindTheLimit)
{
    DrivenClient& a = client;
    ASSERT_TRUE(Has(a, "200", "1053")) << "the Login page has no Accounts button";
    ASSERT_TRUE(Configure(ann));
    ASSERT_TRUE(Register(ann, "127.0.0.1:" + std::to_string(server.Port())));
    ASSERT_TRUE(Login(ann, 0));

    // 1. The sharer announces 300,000 bytes, accepts the request and then
    //    answers the download with size "0".
    testpeer::PeerListener data;
    testpeer::PeerServerLink link;
    ASSERT_TRUE(link.Login(server.Port(), "empty", "emptysecret", data.Port()));
    const std::string size = "300000";
    ASSERT_TRUE(
        link.Send(100, Quote(SharedPath) + " 0123456789abcdef0123456789abcdef-" + size + " " + size + " 128 44100 25"));
    ASSERT_TRUE(server.WaitFor([&] { return server.SharedCount("empty") == 1; }, 10000));
    std::thread sharer([&] {
        testpeer::ServerMessage asked;
        if (!link.Wait(607, asked, 20000))
            return;
        link.Send(608, asked.payload);
        testpeer::SharerScript script;
        script.refusal = "0";
        testpeer::ServeOneGet(data, script, 20000);
    });
    ASSERT_TRUE(Search(ann, "Nothing There", Song));
    ASSERT_TRUE(Do(a, "dblclick 110 115 1 " + Quote(Song)));
    std::string rows;
    bool failed = WaitFor(a, 20000, "empty, though announced with 300000 bytes", "rows 305 344", &rows);
    sharer.join();
    ASSERT_TRUE(failed) << rows;
    EXPECT_EQ(std::string::npos, rows.find("Download Complete")) << rows;

    // 2. More nicks write than windows may open: the limit holds, the rest
    //    wait behind the Chat page's button, which opens them with their lines.
    std::vector<std::unique_ptr<testpeer::PeerServerLink>> flooders;
    for (int i = 0; i < Flooders; ++i) {
        auto peer = std::make_unique<testpeer::PeerServerLink>();
        ASSERT_TRUE(peer->Login(server.Port(), "flood" + std::to_string(i), "floodsecret", 0));
        ASSERT_TRUE(peer->Send(205, "ann hello from flood" + std::to_string(i)));
        flooders.push_back(std::move(peer));
    }
    const std::string waiting = std::to_string(Flooders - WindowLimit) + " conversations";
    std::string button;
    ASSERT_TRUE(WaitFor(a, 20000, waiting, "text 1037 1402", &button)) << button;
    EXPECT_EQ(ChatWindows(), WindowLimit);
    ASSERT_TRUE(Do(a, "click 1037 1402"));
    ASSERT_TRUE(testsupport::WaitUntil([&] { return ChatWindows() == WindowLimit + 1; }, 10000))
        << "the waiting conversation did not open";

    // 3. A busy server answers the search with its 404 and no end: the
    //    search ends at once with the server's words and the page is ready.
    server.Configure([](napstertest::WorldOptions& o) { o.searchesPending = true; });
    ASSERT_TRUE(Do(a, "clearboxes"));
    ASSERT_TRUE(Do(a, "settext 110 113 " + Quote("anything at all")));
    ASSERT_TRUE(Do(a, "waitfor 10000 1 enabled 110 109"));
    ASSERT_TRUE(Do(a, "click 110 109"));
    std::string boxes;
    EXPECT_TRUE(WaitFor(a, 10000, "too many pending searches", "boxes", &boxes)) << boxes;
    EXPECT_TRUE(Do(a, "waitfor 10000 Ready status 0"));
}

}  // namespace
}  // namespace e2e
