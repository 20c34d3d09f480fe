// Quendrix among other Napster clients: an independent peer, written from
// the protocol alone, downloads from it with the word and the request line
// in one segment, pushes to it as a firewalled sharer the same way, browses
// it directly and chats in UTF-8. Each file is compared byte for byte.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "tests/e2e/DrivenClient.h"
#include "tests/e2e/OneClientScene.h"
#include "tests/e2e/ScenarioUser.h"
#include "tests/e2e/TestFiles.h"
#include "tests/e2e/driver/DriverProtocol.h"
#include "tests/peer/PeerServerLink.h"
#include "tests/peer/PeerTransfers.h"
#include "tests/support/TempDirectory.h"
#include "tests/testserver/NapsterTestServer.h"

namespace e2e {
namespace {

using e2edriver::Quote;

// "Łódź Ωmega": a name 1252 cannot hold, so it is announced in UTF-8.
const std::string Shared =
    "Ann Singer - \xC5\x81\xC3\xB3"
    "d\xC5\xBA \xCE\xA9mega.mp3";
// The firewalled peer's file, announced in UTF-8 as such clients do.
const std::string Pushed = "Sigur R\xC3\xB3s - \xC3\x81g\xC3\xA6tis.mp3";

std::string DrivePath(const std::string& posix)
{
    std::string path = "C:" + posix;
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

class PeerScene : public OneClientScene {
protected:
    PeerScene() : OneClientScene("quendrix-e2e-peer") {}
    void Prepare() override
    {
        server.AddUser("peer", "peersecret");
        server.AddUser("wall", "wallsecret");
    }
};

TEST_F(PeerScene, AnIndependentPeerDownloadsPushesBrowsesAndChats)
{
    DrivenClient& a = client;
    REQUIRE_CONTROL(a, "200", "1053", "The Login page");
    ASSERT_TRUE(MakeMp3(a.ShareDir() + "/" + Shared, 20, 128)) << "lame could not make the shared file";
    ASSERT_TRUE(Configure(ann));
    ASSERT_TRUE(Register(ann, "127.0.0.1:" + std::to_string(server.Port())));
    ASSERT_TRUE(Login(ann, 1));
    ASSERT_TRUE(server.WaitFor([&] { return server.SharedCount("ann") == 1; }, 10000));
    const std::string sharedPath = DrivePath(a.ShareDir() + "/" + Shared);
    EXPECT_EQ(server.SharedFiles("ann").at(0).fileName, sharedPath) << "announced in UTF-8, whole";

    testpeer::PeerListener peerData;
    testpeer::PeerServerLink peer;
    ASSERT_TRUE(peer.Login(server.Port(), "peer", "peersecret", peerData.Port()));

    // 1. The peer downloads from Quendrix: GET and the line in one segment.
    ASSERT_TRUE(peer.Send(203, "ann \"" + sharedPath + "\""));
    testpeer::ServerMessage where;
    ASSERT_TRUE(peer.Wait(204, where, 20000));
    std::vector<std::string> f = testpeer::PayloadFields(where.payload);
    ASSERT_GE(f.size(), 3u) << where.payload;
    const int annPort = std::atoi(f[2].c_str());
    EXPECT_EQ(annPort, ann.listenPort);
    testpeer::GetResult got = testpeer::GetFile(annPort, "peer", sharedPath, 0, testpeer::Shape::Together);
    ASSERT_TRUE(got.sized) << got.refusal;
    EXPECT_TRUE(got.data == ReadWhole(a.ShareDir() + "/" + Shared)) << "the downloaded bytes differ";
    ASSERT_TRUE(WaitFor(a, 20000, "Upload Complete", "rows 305 344"));

    // 2. A firewalled peer pushes a file Quendrix asked for: SEND and the
    //    line in one segment. (A search goes out in 1252, which a server
    //    compares byte for byte with a name announced in UTF-8: the word
    //    searched for is plain.)
    testpeer::PeerServerLink wall;
    ASSERT_TRUE(wall.Login(server.Port(), "wall", "wallsecret", 0));
    const std::string pushedContent = "ID3" + std::string(400000, '\x5a');
    const std::string pushedPath = "C:\\music\\" + Pushed;
    const std::string size = std::to_string(pushedContent.size());
    ASSERT_TRUE(wall.Send(100,
        "\"" + pushedPath + "\" 0123456789abcdef0123456789abcdef-" + size + " " + size + " 128 44100 25"));
    // A second file announced in 1252, as older clients do: a search typed
    // with accents goes out in 1252 and finds it.
    const std::string bjork = "Bj\xF6rk - J\xF3ga.mp3";
    ASSERT_TRUE(wall.Send(100, "\"C:\\music\\" + bjork + "\" 0123456789abcdef0123456789abcdef-1000 1000 128 44100 25"));
    ASSERT_TRUE(server.WaitFor([&] { return server.SharedCount("wall") == 2; }, 10000));
    ASSERT_TRUE(Search(ann, "Bj\xC3\xB6rk", "Bj\xC3\xB6rk - J\xC3\xB3ga.mp3"));
    ASSERT_TRUE(Search(ann, "Sigur", Pushed));
    ASSERT_TRUE(Do(a, "dblclick 110 115 1 " + Quote(Pushed)));
    // The server asks the sharer first; it accepts with the request as it came.
    testpeer::ServerMessage ask;
    ASSERT_TRUE(wall.Wait(607, ask, 20000));
    ASSERT_TRUE(wall.Send(608, ask.payload));
    ASSERT_TRUE(wall.Wait(501, ask, 20000));
    f = testpeer::PayloadFields(ask.payload);
    ASSERT_GE(f.size(), 4u) << ask.payload;
    EXPECT_EQ(f[3], pushedPath) << "asked for with the announced bytes";
    testpeer::PushResult push =
        testpeer::PushFile(std::atoi(f[2].c_str()), "wall", pushedPath, pushedContent, testpeer::Shape::Together);
    EXPECT_EQ(push.offsetReply, "0");
    EXPECT_TRUE(push.sentData);
    ASSERT_TRUE(WaitFor(a, 30000, Pushed + "\twall\tDownload Complete", "rows 305 344"));
    EXPECT_TRUE(ReadWhole(a.DownloadDir() + "/" + Pushed) == pushedContent) << "saved under its real name, whole";

    // 3. The peer browses Quendrix directly.
    ASSERT_TRUE(peer.Send(640, "ann"));
    testpeer::ServerMessage accepted;
    ASSERT_TRUE(peer.Wait(641, accepted, 10000));
    f = testpeer::PayloadFields(accepted.payload);
    ASSERT_GE(f.size(), 3u) << accepted.payload;
    testpeer::BrowseResult list = testpeer::BrowseDirect(std::atoi(f[2].c_str()));
    EXPECT_TRUE(list.ok);
    EXPECT_EQ(list.nick, "ann");
    ASSERT_EQ(list.lines.size(), 1u);
    EXPECT_EQ(testpeer::ListLineFields(list.lines[0]).at(0), sharedPath);

    // 4. Chat in UTF-8 both ways; what 1252 holds goes back in 1252.
    ASSERT_TRUE(peer.Send(205, "ann \xC3\xA9 \xC3\xB6 \xE2\x82\xAC"));
    ASSERT_TRUE(WaitFor(a, 10000, "1", "exists chat:peer"));
    ASSERT_TRUE(WaitFor(a, 10000, "peer> \xC3\xA9 \xC3\xB6 \xE2\x82\xAC", "text chat:peer 200"));
    ASSERT_TRUE(Do(a, "settext chat:peer 201 "
                          + Quote("Gr\xC3\xBC\xC3\x9F"
                                  "e \xC5\x81\xC3\xB3"
                                  "d\xC5\xBA")));
    ASSERT_TRUE(Do(a, "key chat:peer 201 Return"));
    ASSERT_TRUE(Do(a, "settext chat:peer 201 "
                          + Quote("Gr\xC3\xBC\xC3\x9F"
                                  "e")));
    ASSERT_TRUE(Do(a, "key chat:peer 201 Return"));
    testpeer::ServerMessage said;
    ASSERT_TRUE(peer.Wait(205, said, 10000));
    EXPECT_EQ(said.payload,
        "ann Gr\xC3\xBC\xC3\x9F"
        "e \xC5\x81\xC3\xB3"
        "d\xC5\xBA")
        << "UTF-8 where 1252 cannot hold it";
    ASSERT_TRUE(peer.Wait(205, said, 10000));
    EXPECT_EQ(said.payload,
        "ann Gr\xFC\xDF"
        "e")
        << "1252 where it can";
}

}  // namespace
}  // namespace e2e
