// Media other than MP3 between Quendrix and an independent peer: with
// Share all media checked, Quendrix shares a FLAC file made at test time
// beside its MP3; the peer finds it with a TYPE search, downloads it byte for
// byte and sees its playing time in a direct browse; the peer's own Ogg file,
// shared with 10300, shows in Quendrix's search for audio and not in its MP3
// search.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>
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

constexpr int ToneSeconds = 4;

std::string DrivePath(const std::string& posix)
{
    std::string path = "C:" + posix;
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

// A 44100 Hz stereo tone as WAV, then flac's encoding of it.
bool MakeFlac(const std::string& path)
{
    const std::string wav = path + ".wav";
    {
        std::ofstream out(wav, std::ios::binary);
        auto put = [&](uint32_t v, int n) {
            for (int i = 0; i < n; ++i)
                out.put(static_cast<char>(v >> (8 * i)));
        };
        const uint32_t rate = 44100;
        const uint32_t frames = rate * ToneSeconds;
        out.write("RIFF", 4);
        put(36 + frames * 4, 4);
        out.write("WAVEfmt ", 8);
        put(16, 4);
        put(1, 2);
        put(2, 2);
        put(rate, 4);
        put(rate * 4, 4);
        put(4, 2);
        put(16, 2);
        out.write("data", 4);
        put(frames * 4, 4);
        for (uint32_t i = 0; i < frames; ++i) {
            const double t = double(i) / rate;
            put(uint32_t(uint16_t(int16_t(int(6000 * std::sin(2 * M_PI * 440 * t))))), 2);
            put(uint32_t(uint16_t(int16_t(int(6000 * std::sin(2 * M_PI * 660 * t))))), 2);
        }
    }
    const bool made = std::system(("flac -s -f -o '" + path + "' '" + wav + "' > /dev/null 2>&1").c_str()) == 0;
    std::remove(wav.c_str());
    return made;
}

class MediaScene : public OneClientScene {
protected:
    MediaScene() : OneClientScene("quendrix-e2e-media") {}
    void Prepare() override { server.AddUser("peer", "peersecret"); }
};

TEST_F(MediaScene, AFlacFileIsFoundByTypeDownloadedAndBrowsedWithItsTime)
{
    DrivenClient& a = client;
    REQUIRE_CONTROL(a, "200", "1053", "The Login page");
    ASSERT_TRUE(MakeMp3(a.ShareDir() + "/Ann - Song.mp3", 30, 128)) << "lame could not make the MP3 file";
    ASSERT_TRUE(MakeFlac(a.ShareDir() + "/Ann - Tone.flac")) << "flac is not installed (scripts/setup.sh)";
    ASSERT_TRUE(Configure(ann));
    ASSERT_TRUE(Do(a, "check 317 1131 1"));
    ASSERT_TRUE(Register(ann, "127.0.0.1:" + std::to_string(server.Port())));
    ASSERT_TRUE(Login(ann, 2));
    const std::string flacPath = DrivePath(a.ShareDir() + "/Ann - Tone.flac");

    testpeer::PeerListener peerData;
    testpeer::PeerServerLink peer;
    ASSERT_TRUE(peer.Login(server.Port(), "peer", "peersecret", peerData.Port()));

    // 1. The peer searches for audio: the FLAC file, with its size.
    ASSERT_TRUE(peer.Send(200, "FILENAME CONTAINS \"tone\" MAX_RESULTS 100 TYPE audio"));
    testpeer::ServerMessage found;
    ASSERT_TRUE(peer.Wait(201, found, 10000));
    std::vector<std::string> f = testpeer::PayloadFields(found.payload);
    ASSERT_GE(f.size(), 7u) << found.payload;
    EXPECT_EQ(f[0], flacPath);
    EXPECT_EQ(f[2], std::to_string(FileSize(a.ShareDir() + "/Ann - Tone.flac")));
    EXPECT_EQ(f[6], "ann");

    // 2. It downloads it from Quendrix, byte for byte.
    ASSERT_TRUE(peer.Send(203, "ann \"" + flacPath + "\""));
    testpeer::ServerMessage where;
    ASSERT_TRUE(peer.Wait(204, where, 20000));
    f = testpeer::PayloadFields(where.payload);
    ASSERT_GE(f.size(), 3u) << where.payload;
    testpeer::GetResult got =
        testpeer::GetFile(std::atoi(f[2].c_str()), "peer", flacPath, 0, testpeer::Shape::WordAlone);
    ASSERT_TRUE(got.sized) << got.refusal;
    EXPECT_TRUE(got.data == ReadWhole(a.ShareDir() + "/Ann - Tone.flac")) << "the downloaded bytes differ";

    // 3. A direct browse lists both files, the FLAC one with its time.
    ASSERT_TRUE(peer.Send(640, "ann"));
    testpeer::ServerMessage accepted;
    ASSERT_TRUE(peer.Wait(641, accepted, 10000));
    f = testpeer::PayloadFields(accepted.payload);
    ASSERT_GE(f.size(), 3u) << accepted.payload;
    testpeer::BrowseResult list = testpeer::BrowseDirect(std::atoi(f[2].c_str()));
    EXPECT_TRUE(list.ok);
    ASSERT_EQ(list.lines.size(), 2u);
    bool listed = false;
    for (const std::string& line : list.lines) {
        const std::vector<std::string> fields = testpeer::ListLineFields(line);
        if (!fields.empty() && fields[0] == flacPath) {
            listed = true;
            ASSERT_GE(fields.size(), 6u) << line;
            EXPECT_EQ(fields[4], "44100") << line;
            EXPECT_EQ(fields[5], std::to_string(ToneSeconds)) << line;
        }
    }
    EXPECT_TRUE(listed);

    // 4. The peer's Ogg file: found by Quendrix's search for audio only.
    const std::string ogg = "Peer - Vorbis Tone.ogg";
    ASSERT_TRUE(peer.Send(10300, "\"C:\\music\\" + ogg + "\" 500000 0123456789abcdef0123456789abcdef-500000 audio"));
    ASSERT_TRUE(server.WaitFor([&] { return server.SharedCount("peer") == 1; }, 10000));
    for (const char* s : {"settext 110 113 Vorbis", "select 110 105 Any", "select 110 117 Audio",
             "waitfor 10000 1 enabled 110 109", "click 110 109"})
        ASSERT_TRUE(Do(a, s));
    ASSERT_TRUE(Do(a, "waitfor 10000 " + Quote(ogg) + " rows 110 115"));
    ASSERT_TRUE(Do(a, "waitfor 30000 Ready status 0"));
    for (const char* s : {"select 110 117 MP3", "click 110 109"})
        ASSERT_TRUE(Do(a, s));
    ASSERT_TRUE(Do(a, "waitfor 30000 Ready status 0"));
    ASSERT_TRUE(WaitNot(a, 2000, ogg, "rows 110 115")) << "an MP3 search does not list it";
}

}  // namespace
}  // namespace e2e
