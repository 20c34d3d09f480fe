// Two servers at once: Ann logs in to the first through the Login page and
// to the second through Connect in the Server List dialog. A sharer on each
// (independent peers) has a file the one search finds, in two rows that
// name their servers; the first is downloaded directly, the second pushed
// by its firewalled sharer to the one listen port, both byte for byte.
// When the first server is gone, a peer of the second still gets Ann's file
// from that port, since the second session announced it.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/DrivenClient.h"
#include "tests/e2e/OneClientScene.h"
#include "tests/e2e/ScenarioUser.h"
#include "tests/e2e/TestFiles.h"
#include "tests/e2e/driver/DriverProtocol.h"
#include "tests/peer/PeerServerLink.h"
#include "tests/peer/PeerTransfers.h"
#include "tests/testserver/NapsterTestServer.h"

namespace e2e {
namespace {

using e2edriver::Quote;

const std::string Direct = "Dora - Duet One.mp3";
const std::string Pushed = "Wall - Duet Two.mp3";

std::string DrivePath(const std::string& posix)
{
    std::string path = "C:" + posix;
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

std::string Announcement(const std::string& wireName, const std::string& content)
{
    const std::string size = std::to_string(content.size());
    return "\"" + wireName + "\" 0123456789abcdef0123456789abcdef-" + size + " " + size + " 128 44100 25";
}

// The search row of the file, its cells; empty when none is shown.
std::vector<std::string> RowOf(const std::string& rows, const std::string& file)
{
    for (const auto& cells : Rows(rows))
        if (std::find(cells.begin(), cells.end(), file) != cells.end())
            return cells;
    return {};
}

class TwoServersScene : public OneClientScene {
protected:
    TwoServersScene() : OneClientScene("quendrix-e2e-twoservers") {}
    void Prepare() override
    {
        server.AddUser("dora", "dorasecret");
        ASSERT_TRUE(second.Start());
        second.AddUser("wall", "wallsecret");
        second.AddUser("peer", "peersecret");
    }
    void TearDown() override
    {
        OneClientScene::TearDown();
        second.Stop();
    }
    std::string FirstText() const { return "127.0.0.1:" + std::to_string(server.Port()); }
    std::string SecondText() const { return "127.0.0.1:" + std::to_string(second.Port()); }

    napstertest::NapsterTestServer second;
};

TEST_F(TwoServersScene, OneSearchFindsASharerOnEachAndBothDownloadsComplete)
{
    DrivenClient& a = client;
    REQUIRE_CONTROL(a, "200", "1200", "The Servers button");
    ASSERT_TRUE(MakeMp3(a.ShareDir() + "/Ann - Shared Song.mp3", 20, 128)) << "lame could not make the shared file";
    ASSERT_TRUE(Configure(ann));
    ASSERT_TRUE(Register(ann, FirstText()));
    ScenarioUser anna = ann;
    anna.nick = "anna";
    ASSERT_TRUE(Register(anna, SecondText()));
    ASSERT_TRUE(Login(ann, 1));

    // The second server through the Server List dialog: Add, then Connect,
    // which finds anna's account for it and logs in beside the first.
    const std::vector<std::string> connectSecond = {"click 200 1200", "waitfor 10000 1 visible 1201", "click 1201 1205",
        "waitfor 10000 1 exists 1210", "settext 1210 1211 127.0.0.1",
        "settext 1210 1212 " + std::to_string(second.Port()), "settext 1210 1213 Second", "click 1210 1",
        "waitfor 10000 0 exists 1210", "waitfor 10000 " + Quote(SecondText()) + " rows 1201 1203", "click 1201 1204"};
    for (const std::string& s : connectSecond)
        ASSERT_TRUE(Do(a, s));
    ASSERT_TRUE(second.WaitForLogin("anna", 20000));
    ASSERT_TRUE(WaitFor(a, 20000, "2 servers, ", "status 5"));
    ASSERT_TRUE(second.WaitFor([&] { return second.SharedCount("anna") == 1; }, 20000))
        << "the second session announces the share too";
    std::string boxes;
    ASSERT_TRUE(Do(a, "boxes", &boxes));
    EXPECT_EQ(boxes, "") << "no box asks to leave the first server";
    ASSERT_TRUE(Do(a, "close 1201"));

    // dora shares on the first server and takes connections; wall shares on
    // the second from behind a firewall.
    testpeer::PeerListener doraData;
    testpeer::PeerServerLink dora;
    ASSERT_TRUE(dora.Login(server.Port(), "dora", "dorasecret", doraData.Port()));
    const std::string directContent = "ID3" + std::string(300000, '\x31');
    const std::string directPath = "C:\\music\\" + Direct;
    ASSERT_TRUE(dora.Send(100, Announcement(directPath, directContent)));
    testpeer::PeerServerLink wall;
    ASSERT_TRUE(wall.Login(second.Port(), "wall", "wallsecret", 0));
    const std::string pushedContent = "ID3" + std::string(400000, '\x5a');
    const std::string pushedPath = "C:\\music\\" + Pushed;
    ASSERT_TRUE(wall.Send(100, Announcement(pushedPath, pushedContent)));
    ASSERT_TRUE(server.WaitFor([&] { return server.SharedCount("dora") == 1; }, 10000));
    ASSERT_TRUE(second.WaitFor([&] { return second.SharedCount("wall") == 1; }, 10000));

    // 1. One search, two rows, each with its server.
    ASSERT_TRUE(Search(ann, "Duet", Direct));
    std::string rows;
    ASSERT_TRUE(WaitFor(a, 10000, Pushed, "rows 110 115", &rows)) << "the second server's row";
    std::vector<std::string> row = RowOf(rows, Direct);
    EXPECT_NE(std::find(row.begin(), row.end(), FirstText()), row.end()) << rows;
    row = RowOf(rows, Pushed);
    EXPECT_NE(std::find(row.begin(), row.end(), SecondText()), row.end()) << rows;
    EXPECT_EQ(Rows(rows).size(), 2u) << rows;
    {
        std::string dir = std::string(E2E_OUTPUT_DIR) + "/shots";
        mkdir(dir.c_str(), 0755);
        ASSERT_TRUE(Do(a, "page 110"));
        ASSERT_TRUE(Do(a, "scrollto 110 115 Server"));
        EXPECT_TRUE(Do(a, "shot main " + Quote(dir + "/search-two-servers.png"))) << "the Search page's picture";
    }

    // 2. dora's file, asked for through the first server, comes directly.
    testpeer::ServedGet served;
    std::thread sharer([&] {
        testpeer::ServerMessage ask;
        if (dora.Wait(607, ask, 20000) && dora.Send(608, ask.payload)) {
            testpeer::SharerScript script;
            script.content = directContent;
            served = testpeer::ServeOneGet(doraData, script, 20000);
        }
    });
    struct Joined {
        std::thread& thread;
        ~Joined()
        {
            if (thread.joinable())
                thread.join();
        }
    } joined{sharer};
    ASSERT_TRUE(Do(a, "dblclick 110 115 1 " + Quote(Direct)));
    ASSERT_TRUE(WaitFor(a, 30000, Direct + "\tdora\tDownload Complete", "rows 305 344"));
    if (sharer.joinable())
        sharer.join();
    EXPECT_TRUE(served.served);
    EXPECT_TRUE(ReadWhole(a.DownloadDir() + "/" + Direct) == directContent) << "the direct download's bytes differ";
    for (const auto& m : second.ReceivedFrom("anna"))
        EXPECT_NE(m.type, 203) << "the second server is not asked for the first's file";

    // 3. wall's file, asked for through the second server, is pushed to the
    //    one listen port, which hands it to the second session's download.
    ASSERT_TRUE(Do(a, "page 110"));
    ASSERT_TRUE(Do(a, "dblclick 110 115 1 " + Quote(Pushed)));
    testpeer::ServerMessage ask;
    ASSERT_TRUE(wall.Wait(607, ask, 20000));
    ASSERT_TRUE(wall.Send(608, ask.payload));
    ASSERT_TRUE(wall.Wait(501, ask, 20000));
    std::vector<std::string> f = testpeer::PayloadFields(ask.payload);
    ASSERT_GE(f.size(), 4u) << ask.payload;
    EXPECT_EQ(std::atoi(f[2].c_str()), ann.listenPort) << "the second session announces the one listen port";
    testpeer::PushResult push =
        testpeer::PushFile(std::atoi(f[2].c_str()), "wall", pushedPath, pushedContent, testpeer::Shape::Together);
    EXPECT_EQ(push.offsetReply, "0");
    EXPECT_TRUE(push.sentData);
    ASSERT_TRUE(WaitFor(a, 30000, Pushed + "\twall\tDownload Complete", "rows 305 344"));
    EXPECT_TRUE(ReadWhole(a.DownloadDir() + "/" + Pushed) == pushedContent) << "the pushed download's bytes differ";

    // 4. The first server goes, and with it the first session's share list;
    //    a peer of the second asks for Ann's file, which only the second
    //    session has announced now, and gets it from the one listen port.
    server.Stop();
    ASSERT_TRUE(WaitNot(a, 20000, "Ready", "status 0")) << "the first session saw its server go";
    const std::string sharedPath = DrivePath(a.ShareDir() + "/Ann - Shared Song.mp3");
    testpeer::PeerListener peerData;
    testpeer::PeerServerLink peer;
    ASSERT_TRUE(peer.Login(second.Port(), "peer", "peersecret", peerData.Port()));
    ASSERT_TRUE(peer.Send(203, "anna \"" + sharedPath + "\""));
    testpeer::ServerMessage where;
    ASSERT_TRUE(peer.Wait(204, where, 20000));
    f = testpeer::PayloadFields(where.payload);
    ASSERT_GE(f.size(), 3u) << where.payload;
    EXPECT_EQ(std::atoi(f[2].c_str()), ann.listenPort);
    testpeer::GetResult got =
        testpeer::GetFile(std::atoi(f[2].c_str()), "peer", sharedPath, 0, testpeer::Shape::WordAlone);
    ASSERT_TRUE(got.sized) << got.refusal;
    EXPECT_TRUE(got.data == ReadWhole(a.ShareDir() + "/Ann - Shared Song.mp3")) << "the uploaded bytes differ";
}

}  // namespace
}  // namespace e2e
