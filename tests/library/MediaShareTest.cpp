// Media files other than MP3: what TagLib reads of real WAV, FLAC and Ogg
// files made at test time, the 10300 payloads, and the share walk against
// the test server, one that takes them and one that refuses them.
// SPDX-License-Identifier: GPL-2.0-or-later

#include "library/MediaAnnounce.h"
#include "library/MediaInfo.h"
#include "protocol/MediaType.h"

#include "ShareTestSupport.h"

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <thread>

using namespace libtest;
using namespace sharetest;

namespace {

constexpr int ToneSeconds = 3;

bool Run(const std::string& command) { return std::system((command + " > /dev/null 2>&1").c_str()) == 0; }

// The MD5 of the first 300032 bytes (all of a shorter file), as hex.
std::string HeadSignature(const Bytes& b)
{
    CMd5 md5;
    md5.Update(b.data(), std::min<size_t>(300032, b.size()));
    unsigned char d[16];
    md5.Final(d);
    return Hex(d, 16);
}

Bytes ReadAll(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A WAV tone and the FLAC and Ogg Vorbis files flac and oggenc make of it,
// tagged, in a directory of the test's own.
class MediaFiles {
public:
    explicit MediaFiles(const TempDir& where) : dir(where) {}

    // False, with what failed, when a tool is missing or fails.
    bool Make(const std::string& below, std::string& failure)
    {
        const Bytes wav = Wav(ToneSeconds);
        dir.Write(below + "/tone.wav", wav);
        const std::string wavPath = dir.Posix(below + "/tone.wav").string();
        if (!Run("flac -s -f -T TITLE=Tone -T ARTIST=Quendrix -o '" + dir.Posix(below + "/tone.flac").string() + "' '"
                 + wavPath + "'")) {
            failure = "flac failed or is not installed (scripts/setup.sh installs it)";
            return false;
        }
        if (!Run("oggenc -Q -q 3 -t Tone -a Quendrix -o '" + dir.Posix(below + "/tone.ogg").string() + "' '" + wavPath
                 + "'")) {
            failure = "oggenc failed or is not installed (vorbis-tools; scripts/setup.sh installs it)";
            return false;
        }
        return true;
    }

private:
    const TempDir& dir;
};

TEST(MediaType, ContentTypesAndRefusals)
{
    struct Name {
        const char* name;
        const char* type;
        const char* format;
    };
    for (const Name& c : {
             Name{"C:\\music\\a.flac", "audio", "FLAC"}, Name{"C:\\music\\A.OGG", "audio", "Ogg"},
             Name{"b.opus", "audio", "Opus"}, Name{"c.m4a", "audio", "M4A"}, Name{"d.wav", "audio", "WAV"},
             Name{"e.mkv", "video", "Matroska"}, Name{"f.JPG", "image", "JPEG"},
             Name{"song.mp3", nullptr, "MP3"},  // MP3 stays with 100
             Name{"notes.pdf", nullptr, ""},    // documents are never offered
             Name{"C:\\a.flac\\readme", nullptr, ""}, Name{"flac", nullptr, ""}, Name{".ogg", nullptr, ""},
             Name{"song.flac.part", nullptr, ""},  // a download in progress
         }) {
        SCOPED_TRACE(c.name);
        const char* type = MediaContentType(c.name);
        if (c.type == nullptr) {
            EXPECT_EQ(nullptr, type);
        } else {
            EXPECT_STREQ(c.type, type);
        }
        EXPECT_STREQ(c.format, MediaFormatName(c.name));
    }

    struct Refusal {
        const char* text;
        bool refusal;
    };
    for (const Refusal& c : {
             Refusal{"Unknown command code 10300", true},
             Refusal{"video is not a valid type", true},
             Refusal{"Unknown command code 10301", false},
             Refusal{"search failed: too many pending searches", false},
             Refusal{"You may only share 5000 files.", false},
             Refusal{" is not a valid type", false},
         }) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.refusal, IsMediaRefusal(c.text));
    }
}

class MediaInfoTest : public TempDirTest {};

TEST_F(MediaInfoTest, RealFilesGiveRatesTimesAndTags)
{
    std::filesystem::create_directory(dir.Posix("made"));
    MediaFiles files(dir);
    std::string failure;
    ASSERT_TRUE(files.Make("made", failure)) << failure;

    struct Case {
        const char* name;
        int lowestRate;
        int highestRate;
        const char* title;
    };
    // WAV's rate is exact (44100 Hz, 16 bits, two channels); the coded ones
    // lie in their ranges for this tone.
    for (const Case& c :
        {Case{"tone.wav", 1411, 1411, ""}, Case{"tone.flac", 200, 1411, "Tone"}, Case{"tone.ogg", 64, 192, "Tone"}}) {
        SCOPED_TRACE(c.name);
        MediaInfo info;
        ASSERT_TRUE(ReadMediaInfo(dir.Posix(std::string("made/") + c.name).string().c_str(), info));
        EXPECT_EQ(44100, info.frequency);
        EXPECT_EQ(ToneSeconds, info.seconds);
        EXPECT_GE(info.bitRate, c.lowestRate);
        EXPECT_LE(info.bitRate, c.highestRate);
        EXPECT_STREQ(c.title, info.title.Text());
        if (*c.title) {
            EXPECT_STREQ("Quendrix", info.artist.Text());
        }
    }

    // Names that lie, and pictures, give no figures.
    for (const char* name : {"junk.flac", "junk.ogg", "junk.jpg"}) {
        SCOPED_TRACE(name);
        dir.Write(name, Pattern(4000, 3));
        MediaInfo info;
        info.seconds = 77;
        EXPECT_FALSE(ReadMediaInfo(dir.Posix(name).string().c_str(), info));
        EXPECT_EQ(77, info.seconds) << "a failed read leaves the record as it was";
    }
}

TEST_F(MediaInfoTest, Payloads)
{
    std::filesystem::create_directory(dir.Posix("made"));
    MediaFiles files(dir);
    std::string failure;
    ASSERT_TRUE(files.Make("made", failure)) << failure;
    dir.Write("made/cover.png", Pattern(1000, 5));
    dir.Write("made/empty.ogg", Bytes());
    dir.Write("made/notes.pdf", Pattern(1000, 6));

    struct Case {
        const char* name;
        const char* type;
        const char* figures;  // of the listing: rate, frequency, seconds; nullptr: not shared
    };
    for (const Case& c : {Case{"tone.wav", "audio", "1411 44100 3"}, Case{"tone.flac", "audio", nullptr},
             Case{"cover.png", "image", "0 0 0"}, Case{"empty.ogg", nullptr, nullptr},
             Case{"notes.pdf", nullptr, nullptr}}) {
        SCOPED_TRACE(c.name);
        const std::string below = std::string("made/") + c.name;
        Estring path = dir.Name(below).c_str();
        MediaAnnouncement out;
        Estring error;
        const bool made = MediaPayloads(path, out, error);
        ASSERT_EQ(c.type != nullptr, made) << error.Text();
        if (!made)
            continue;
        const Bytes bytes = ReadAll(dir.Posix(below));
        const std::string size = std::to_string(bytes.size());
        const std::string quoted = "\"" + dir.Name(below) + "\"";
        const std::string signature = HeadSignature(bytes) + "-" + size;
        EXPECT_EQ(quoted + " " + size + " " + signature + " " + c.type, out.share.Text());
        const std::string listing = out.listing.Text();
        EXPECT_EQ(0u, listing.find(quoted + " " + signature + " " + size + " ")) << listing;
        if (c.figures) {
            EXPECT_EQ(quoted + " " + signature + " " + size + " " + c.figures, listing);
        }
    }
}

// The walk with the test server, and a second client that searches.
class MediaWalkTest : public ShareSessionTest {
protected:
    void MakeShare(bool withMedia)
    {
        Write("song.mp3", Mp3Bytes(320000, 9));
        if (!withMedia)
            return;
        MediaFiles files(sandbox);
        std::string failure;
        ASSERT_TRUE(files.Make("share", failure)) << failure;
        Write("cover.jpg", Pattern(2000, 4));
        Write("notes.pdf", Pattern(2000, 5));
        Write("empty.ogg", Bytes());
    }
    // What ann sent since the last login, up to an end marker, as type and
    // payload; the test's end markers left out.
    std::vector<std::pair<int, std::string>> Wire()
    {
        Announced();
        std::vector<std::pair<int, std::string>> wire;
        for (const auto& m : server.ReceivedFrom("ann")) {
            if (m.type == 2)
                wire.clear();
            else if (m.payload.rfind("end-marker-", 0) != 0)
                wire.emplace_back(m.type, m.payload);
        }
        return wire;
    }
    void Relogin()
    {
        session->Disconnect();
        Estring text = ("127.0.0.1:" + std::to_string(server.Port())).c_str();
        ASSERT_TRUE(session->Connect(text)) << session->ErrorText().Text();
        ASSERT_TRUE(session->Login("ann", "secret")) << session->ErrorText().Text();
    }
    static int Count(const std::vector<std::pair<int, std::string>>& wire, int type)
    {
        return static_cast<int>(
            std::count_if(wire.begin(), wire.end(), [&](const auto& m) { return m.first == type; }));
    }
};

TEST_F(MediaWalkTest, OffOrWithoutMediaTheWireIsMp3Only)
{
    MakeShare(true);
    ASSERT_TRUE(Upload(Name(), false));
    const auto off = Wire();
    ASSERT_EQ(1u, off.size());
    EXPECT_EQ(100, off[0].first);

    // On, with only MP3 files to share: the same messages.
    std::filesystem::remove_all(sandbox.Posix("share"));
    std::filesystem::create_directory(sandbox.Posix("share"));
    MakeShare(false);
    session->Settings().shareMedia = true;
    const size_t before = server.ReceivedFrom("ann").size();
    ASSERT_TRUE(Upload(Name(), false));
    Announced();
    const auto all = server.ReceivedFrom("ann");
    std::vector<int> types;
    for (size_t i = before; i < all.size(); ++i)
        types.push_back(all[i].type);
    EXPECT_EQ((std::vector<int>{100, 207}), types) << "an Add File and the test's end marker";
}

TEST_F(MediaWalkTest, ServerThatTakesThemGetsEachOnceAndAnotherClientFindsThem)
{
    MakeShare(true);
    session->Settings().shareMedia = true;
    ASSERT_TRUE(Upload(Name(), false));
    const auto wire = Wire();
    EXPECT_EQ(1, Count(wire, 100));
    EXPECT_EQ(4, Count(wire, 10300)) << "wav, flac, ogg and the picture; not the document";
    EXPECT_EQ(1, Count(wire, 214)) << "only the first 10300 of the login asks";
    ASSERT_GE(wire.size(), 3u);
    EXPECT_EQ(10300, wire[wire[0].first == 100 ? 1 : 0].first);
    EXPECT_EQ(CNapsterServer::MediaStance::Taken, session->MediaSharing());
    EXPECT_EQ(5, window.count);
    EXPECT_EQ(5u, SharedList().size());
    EXPECT_EQ(5u, session->SharedPayloads().size()) << "a direct browse lists the media files too";
    EXPECT_GE(session->ServerLog().Text().FindText("empty.ogg: The file is empty"), 0)
        << "a file that cannot be shared costs only itself";

    // Another client searches: by default only the MP3, with TYPE audio the sounds.
    CNapsterSettings settings;
    settings.metaServerPort = server.MetaPort();
    settings.replySeconds = 5;
    settings.pollMilliseconds = 10;
    CNapsterServer bob(settings);
    Estring text = ("127.0.0.1:" + std::to_string(server.Port())).c_str();
    ASSERT_TRUE(bob.Connect(text));
    ASSERT_TRUE(bob.Login("bob", "secret"));
    ASSERT_TRUE(bob.Search("tone", BitRateFilter(), NoLinkSpeedFilter));
    EXPECT_EQ(0, bob.Results().Count());
    SearchConditions audio;
    audio.type = "audio";
    ASSERT_TRUE(bob.Search("tone", audio));
    ASSERT_EQ(3, bob.Results().Count());
    bool foundFlac = false;
    for (int i = 0; i < bob.Results().Count(); ++i) {
        const CRemoteFile& r = *bob.Results().ItemAt(i);
        EXPECT_STREQ("ann", r.nick.Text());
        if (std::string(r.fileName.Text()) == Name("tone.flac")) {
            foundFlac = true;
            EXPECT_EQ(static_cast<int64_t>(std::filesystem::file_size(sandbox.Posix("share/tone.flac"))),
                r.size.load());
        }
    }
    EXPECT_TRUE(foundFlac);
    SearchConditions image;
    image.type = "image";
    ASSERT_TRUE(bob.Search("cover", image));
    EXPECT_EQ(1, bob.Results().Count());
}

TEST_F(MediaWalkTest, ServerThatRefusesThemIsToldNothingMore)
{
    server.Configure([](napstertest::WorldOptions& o) { o.shareFile = false; });
    MakeShare(true);
    session->Settings().shareMedia = true;
    ASSERT_TRUE(Upload(Name(), false));
    const auto wire = Wire();
    EXPECT_EQ(1, Count(wire, 100));
    EXPECT_EQ(1, Count(wire, 10300));
    EXPECT_EQ(CNapsterServer::MediaStance::Refused, session->MediaSharing());
    EXPECT_EQ((std::vector<std::string>{Name("song.mp3")}), SharedList());
    EXPECT_EQ(1, window.count);
    EXPECT_TRUE(session->ServerLog().Text().FindText("takes no media files") >= 0);
    EXPECT_TRUE(session->ServerLog().Text().FindText("Unknown command code") < 0)
        << "the refusal is the program's note, not a notice per file";

    // The next walk of this login sends none; the next login asks again.
    ASSERT_TRUE(Upload(Name(), false));
    EXPECT_EQ(1, Count(Wire(), 10300));
    Relogin();
    ASSERT_TRUE(Upload(Name(), false));
    EXPECT_EQ(1, Count(Wire(), 10300)) << "one of the new login";
}

TEST_F(MediaWalkTest, AServerThatNeverAnswersIsTakenToTakeThemAndALostOneEndsTheWait)
{
    MakeShare(true);
    session->Settings().shareMedia = true;
    server.SetSilent(true);
    session->Settings().mediaVerdictMilliseconds = 200;
    ASSERT_TRUE(Upload(Name(), false));
    EXPECT_EQ(CNapsterServer::MediaStance::Taken, session->MediaSharing());
    EXPECT_EQ(5, window.count) << "without an answer the walk goes on";

    // Waiting for an answer that cannot come now: the lost connection ends it.
    // The silent server has read all of the walk before it speaks again,
    // and has seen the old connection go before the new login.
    Announced();
    session->Disconnect();
    ASSERT_TRUE(server.WaitFor([&] { return !server.IsOnline("ann"); }, 5000));
    server.SetSilent(false);
    Relogin();
    server.SetSilent(true);
    session->Settings().mediaVerdictMilliseconds = 600000;
    window = WindowRecorder();
    std::atomic<bool> walked{false};
    std::thread walk([&] {
        Upload(Name(), false);
        walked = true;
    });
    ASSERT_TRUE(server.WaitFor(
        [&] {
            for (const auto& m : server.ReceivedFrom("ann"))
                if (m.type == 214)
                    return true;
            return false;
        },
        5000));
    server.Drop("ann");
    EXPECT_TRUE(server.WaitFor([&] { return walked.load(); }, 20000));
    walk.join();
    EXPECT_NE(CNapsterServer::MediaStance::Taken, session->MediaSharing());
}

TEST_F(MediaWalkTest, RefusalWhileASearchWaitsIsNoSearchFailure)
{
    // The refusal of a file announced just before comes in ahead of the
    // search's results.
    server.SetHook(200, [](const std::string&, const napstertest::NapsterTestServer::Msg&) {
        return std::optional<std::vector<napstertest::NapsterTestServer::Msg>>(
            std::vector<napstertest::NapsterTestServer::Msg>{{404, "Unknown command code 10300"},
                {201, "\"C:\\x\\tone.mp3\" 00000000000000000000000000000000 320000 128 44100 20 bob 16777343 3"},
                {202, ""}});
    });
    ASSERT_TRUE(session->Search("tone", BitRateFilter(), NoLinkSpeedFilter)) << session->ErrorText().Text();
    EXPECT_EQ(1, session->Results().Count());
    EXPECT_EQ(CNapsterServer::MediaStance::Refused, session->MediaSharing());
}

}  // namespace
