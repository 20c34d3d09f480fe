// Shared-file announcements, search and browse.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include "tests/testserver/NapsterTestServer.h"
#include "tests/testserver/selftest/RawClient.h"

namespace napstertest {
namespace {

// Announces files over the wire and checks how the server lists them, searches them, shows them in
// a browse and finds them by digest. AddFile builds an announcement from a path, a size and a bit
// rate, and the expected replies follow from the same numbers. Announcements get no answer, so
// Announce waits on the server's own count before a test asks for the files; a search sent earlier
// could miss them. Virtual users get their files directly from the test, without a connection.
const std::string kMd5 = "0123456789abcdef0123456789abcdef";

// Appends "-" and the size to the digest, and works out the length in whole seconds: 4500000 bytes
// at 128 give 36000000 / 128000 = 281.25, cut to 281. The bit rate must not be 0, as it is the
// divisor.
std::string AddFile(const std::string& path, long long size, int bitRate)
{
    return "\"" + path + "\" " + kMd5 + "-" + std::to_string(size) + " " + std::to_string(size) + " "
           + std::to_string(bitRate) + " 44100 " + std::to_string(size * 8 / (bitRate * 1000));
}

class SharesTest : public ::testing::Test {
protected:
    // These tables check the plain answers; the real servers' extras (channel
    // names with '#', notices, trailing 404s) have a suite of their own.
    void SetUp() override
    {
        // Set before Start, so that no client can log in under the defaults.
        server.Configure(
            [](WorldOptions& o) { o.hashChannelNames = o.joinNotices = o.whoisTrails = o.browseNotices = false; });
        ASSERT_TRUE(server.Start());
    }

    // Announces and waits until the server has listed every file.
    void Announce(RawClient& c, const std::string& nick, const std::vector<std::string>& payloads)
    {
        // Counting from what is already listed lets a test announce for the same nick again. The
        // paths have to be new and the lines well formed, since others are not counted and the
        // wait would run out. A failed ASSERT in here leaves only this helper, and the test goes
        // on.
        const int before = server.SharedCount(nick);
        for (const auto& p : payloads)
            ASSERT_TRUE(c.Send(100, p));
        ASSERT_TRUE(server.WaitFor([&] { return server.SharedCount(nick) == before + int(payloads.size()); }, 2000));
    }

    // Sends a search and returns the 201 payloads up to the 202.
    std::vector<std::string> Search(RawClient& c, const std::string& query)
    {
        std::vector<std::string> results;
        EXPECT_TRUE(c.Send(200, query));
        RawClient::Msg m;
        while (c.Next(m)) {
            if (m.type == 202)
                return results;
            // Has to be EXPECT: an ASSERT returns without a value, which a function with a result
            // cannot do.
            EXPECT_EQ(m.type, 201);
            results.push_back(m.payload);
        }
        // Reached when Next gives up, on a time-out or a close; the results so far are still
        // returned.
        ADD_FAILURE() << "no 202";
        return results;
    }

    NapsterTestServer server;
};

TEST_F(SharesTest, AnnouncementsAreKeptPerUser)
{
    auto ann = LoginAs(server, "ann");
    ASSERT_TRUE(ann);
    Announce(*ann, "ann", {AddFile("C:\\mp3\\one.mp3", 4500000, 128), AddFile("C:\\mp3\\two.mp3", 320000, 64)});
    const auto files = server.SharedFiles("ann");
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0].fileName, "C:\\mp3\\one.mp3");
    // The digest is kept as announced, with the size still attached.
    EXPECT_EQ(files[0].md5, kMd5 + "-4500000");
    EXPECT_EQ(files[0].size, 4500000);
    EXPECT_EQ(files[0].bitRate, 128);
    EXPECT_EQ(files[0].frequency, 44100);
    EXPECT_EQ(files[0].length, 281);

    // The same path again, or a malformed line, adds nothing.
    ASSERT_TRUE(ann->Send(100, AddFile("c:\\MP3\\ONE.mp3", 4500000, 128)));
    ASSERT_TRUE(ann->Send(100, "\"C:\\mp3\\short.mp3\" 12"));
    // The login, the two files and these two lines make 5. SharedCount could not be waited on
    // here: it should stay at 2, and would be 2 before the server had read either line.
    ASSERT_TRUE(server.WaitFor([&] { return server.ReceivedFrom("ann").size() == 5; }, 2000));
    EXPECT_EQ(server.SharedCount("ann"), 2);
    EXPECT_TRUE(ann->Silent(100));  // announcements are not answered

    ann->Close();
    ASSERT_TRUE(server.WaitFor([&] { return !server.IsOnline("ann"); }, 2000));
    // The files go when their owner goes offline.
    EXPECT_EQ(server.SharedCount("ann"), 0);
}

TEST_F(SharesTest, SearchResultPayload)
{
    auto ann = LoginAs(server, "ann", "pw", 6699, 7);
    auto bob = LoginAs(server, "bob");
    ASSERT_TRUE(ann && bob);
    Announce(*ann, "ann", {AddFile("C:\\mp3\\Band - Song.mp3", 4500000, 128)});
    // Both name conditions must hold, whichever side of MAX_RESULTS they stand on, and "band"
    // finds "Band".
    const auto results = Search(*bob, "FILENAME CONTAINS \"band\" MAX_RESULTS 100 FILENAME CONTAINS \"song\"");
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0], "\"C:\\mp3\\Band - Song.mp3\" " + kMd5 + "-4500000 4500000 128 44100 281 ann 16777343 7");

    server.SetAddress("ann", "10.0.0.1");
    EXPECT_EQ(Search(*bob, "MAX_RESULTS 100 FILENAME CONTAINS \"song\""),
        std::vector<std::string>{
            "\"C:\\mp3\\Band - Song.mp3\" " + kMd5 + "-4500000 4500000 128 44100 281 ann 16777226 7"});
}

TEST_F(SharesTest, SearchConditionsTable)
{
    auto slow = LoginAs(server, "slow", "pw", 6699, 2);
    auto fast = LoginAs(server, "fast", "pw", 6699, 8);
    auto asker = LoginAs(server, "asker");
    ASSERT_TRUE(slow && fast && asker);
    Announce(*slow, "slow", {AddFile("C:\\s\\Tune 96.mp3", 400000, 96), AddFile("C:\\s\\Tune 128.mp3", 400000, 128)});
    Announce(*fast, "fast",
        {AddFile("C:\\f\\Tune 192.mp3", 400000, 192), AddFile("C:\\f\\Other 128.mp3", 4000000, 128)});

    auto names = [&](const std::string& query) {
        std::vector<std::string> out;
        for (auto payload : Search(*asker, query))
            out.push_back(NextField(payload));
        return out;
    };
    struct Case {
        std::string query;
        std::vector<std::string> files;
    } cases[] = {
        {"MAX_RESULTS 100 FILENAME CONTAINS \"tune\"",
            {"C:\\s\\Tune 96.mp3", "C:\\s\\Tune 128.mp3", "C:\\f\\Tune 192.mp3"}},
        {"MAX_RESULTS 2 FILENAME CONTAINS \"tune\"", {"C:\\s\\Tune 96.mp3", "C:\\s\\Tune 128.mp3"}},
        // 0 asks for no limit: the server's own is used.
        {"MAX_RESULTS 0 FILENAME CONTAINS \"tune\"",
            {"C:\\s\\Tune 96.mp3", "C:\\s\\Tune 128.mp3", "C:\\f\\Tune 192.mp3"}},
        {"MAX_RESULTS 100 FILENAME CONTAINS \"128\"", {"C:\\s\\Tune 128.mp3", "C:\\f\\Other 128.mp3"}},
        {"FILENAME CONTAINS \"tune\" MAX_RESULTS 100 FILENAME CONTAINS \"128\"", {"C:\\s\\Tune 128.mp3"}},
        {"MAX_RESULTS 100 FILENAME CONTAINS \"mp3\" BITRATE \"AT LEAST\" \"128\"",
            {"C:\\s\\Tune 128.mp3", "C:\\f\\Tune 192.mp3", "C:\\f\\Other 128.mp3"}},
        {"MAX_RESULTS 100 FILENAME CONTAINS \"mp3\" BITRATE \"AT BEST\" \"128\"",
            {"C:\\s\\Tune 96.mp3", "C:\\s\\Tune 128.mp3", "C:\\f\\Other 128.mp3"}},
        {"MAX_RESULTS 100 FILENAME CONTAINS \"mp3\" BITRATE \"EQUAL TO\" \"192\"", {"C:\\f\\Tune 192.mp3"}},
        {"MAX_RESULTS 100 FILENAME CONTAINS \"tune\" LINESPEED \"AT LEAST\" \"7\"", {"C:\\f\\Tune 192.mp3"}},
        {"MAX_RESULTS 100 FILENAME CONTAINS \"tune\" LINESPEED \"AT LEAST\" \"0\"",
            {"C:\\s\\Tune 96.mp3", "C:\\s\\Tune 128.mp3", "C:\\f\\Tune 192.mp3"}},
        {"MAX_RESULTS 100 FILENAME CONTAINS \"nothing like it\"", {}},
        {"FILENAME CONTAINS \"tune -96\"", {"C:\\s\\Tune 128.mp3", "C:\\f\\Tune 192.mp3"}},
        {"FILENAME CONTAINS \"tune\" FILENAME EXCLUDES \"96 192\"", {"C:\\s\\Tune 128.mp3"}},
        {"FILENAME CONTAINS \"mp3\" SIZE \"AT LEAST\" \"400001\"", {"C:\\f\\Other 128.mp3"}},
        {"FILENAME CONTAINS \"mp3\" SIZE \"AT BEST\" \"400000\" BITRATE \"AT LEAST\" \"128\" LINESPEED "
         "\"AT BEST\" \"2\"",
            {"C:\\s\\Tune 128.mp3"}},
        {"FILENAME CONTAINS \"mp3\" DURATION \"AT LEAST\" \"100\" FREQ \"EQUAL TO\" \"44100\"",
            {"C:\\f\\Other 128.mp3"}},
        {"FILENAME CONTAINS \"tune\" TYPE any", {"C:\\s\\Tune 96.mp3", "C:\\s\\Tune 128.mp3", "C:\\f\\Tune 192.mp3"}},
        {"FILENAME CONTAINS \"tune\" TYPE video", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        EXPECT_EQ(names(c.query), c.files);
    }
    // What the server will not search is refused with its 404 alone.
    for (const char* refused : {"MAX_RESULTS 100", "FILENAME CONTAINS \"tune\" SIZE \"OVER\" 1"}) {
        SCOPED_TRACE(refused);
        ASSERT_TRUE(asker->Send(200, refused));
        RawClient::Msg m;
        ASSERT_TRUE(asker->Next(m));
        EXPECT_EQ(m.type, 404);
        EXPECT_TRUE(asker->Silent(100));
    }
}

TEST_F(SharesTest, BrowseTable)
{
    auto ann = LoginAs(server, "ann");
    auto bob = LoginAs(server, "bob");
    auto empty = LoginAs(server, "empty");
    ASSERT_TRUE(ann && bob && empty);
    Announce(*ann, "ann", {AddFile("C:\\mp3\\a b.mp3", 4500000, 128), AddFile("C:\\mp3\\c.mp3", 400000, 64)});
    // Gives this user an address unlike ann's, so the 213 shows that it carries the address of the
    // one being browsed.
    server.SetAddress("empty", "10.0.0.1");

    // Asking for "ANN" brings the same replies as "ann", under the nick from the login. The length
    // of the second file is 400000 * 8 / 64000 = 50.
    struct Case {
        std::string nick;
        std::vector<RawClient::Msg> replies;
    } cases[] = {
        {"ann", {{212, "ann \"C:\\mp3\\a b.mp3\" " + kMd5 + "-4500000 4500000 128 44100 281"},
                    {212, "ann \"C:\\mp3\\c.mp3\" " + kMd5 + "-400000 400000 64 44100 50"}, {213, "ann 16777343"}}},
        {"ANN", {{212, "ann \"C:\\mp3\\a b.mp3\" " + kMd5 + "-4500000 4500000 128 44100 281"},
                    {212, "ann \"C:\\mp3\\c.mp3\" " + kMd5 + "-400000 400000 64 44100 50"}, {213, "ann 16777343"}}},
        {"empty", {{213, "empty 16777226"}}},
        {"ghost", {{210, "ghost"}, {213, "ghost"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.nick);
        ASSERT_TRUE(bob->Send(211, c.nick));
        for (const auto& e : c.replies) {
            RawClient::Msg m;
            ASSERT_TRUE(bob->Next(m));
            EXPECT_EQ(m, e);
        }
    }
    // One check at the end is enough: a surplus reply in an earlier case would have been read as
    // the first reply of the next.
    EXPECT_TRUE(bob->Silent(100));
}

TEST_F(SharesTest, Md5SearchTable)
{
    auto ann = LoginAs(server, "ann", "pw", 6699, 7);
    auto bob = LoginAs(server, "bob");
    ASSERT_TRUE(ann && bob);
    Announce(*ann, "ann", {AddFile("C:\\mp3\\a.mp3", 4500000, 128)});
    // The bare digest finds a file announced with the size attached, and so does the long form in
    // upper case. Four leading digits find nothing, so the start of a digest is not enough. The
    // 216 gives the data port 6699 after the address and the link speed 7 at the end, both from
    // ann's login.
    struct Case {
        std::string payload;
        std::vector<RawClient::Msg> replies;
    } cases[] = {
        {kMd5, {{216, "ann 16777343 6699 \"C:\\mp3\\a.mp3\" " + kMd5 + "-4500000 4500000 7"}, {217, ""}}},
        {"0123456789ABCDEF0123456789ABCDEF-4500000",
            {{216, "ann 16777343 6699 \"C:\\mp3\\a.mp3\" " + kMd5 + "-4500000 4500000 7"}, {217, ""}}},
        {"ffffffffffffffffffffffffffffffff", {{217, ""}}},
        {"0123", {{217, ""}}},
        {"", {{217, ""}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.payload);
        ASSERT_TRUE(bob->Send(215, c.payload));
        for (const auto& e : c.replies) {
            RawClient::Msg m;
            ASSERT_TRUE(bob->Next(m));
            EXPECT_EQ(m, e);
        }
    }
}

TEST_F(SharesTest, VirtualUsersAreFoundAndBrowsed)
{
    server.AddVirtualUser(VirtualUser{"peer", "127.0.0.1", 5555, 9, "virtual",
        {SharedFile{"C:\\share\\x.mp3", kMd5, 1000, 160, 48000, 5}}});
    EXPECT_TRUE(server.AddSharedFile("peer", SharedFile{"C:\\share\\y.mp3", kMd5, 2000, 128, 44100, 9}));
    // A file can only be added to a user that is there.
    EXPECT_FALSE(server.AddSharedFile("nobody", SharedFile{}));
    auto bob = LoginAs(server, "bob");
    ASSERT_TRUE(bob);
    // "share" occurs only in the directory, so this also shows that a search looks at the whole
    // path.
    ASSERT_TRUE(bob->Send(200, "MAX_RESULTS 100 FILENAME CONTAINS \"share\""));
    RawClient::Msg m;
    ASSERT_TRUE(bob->Next(m));
    // The digest was given without a size here and comes back that way: the server attaches none
    // of its own.
    EXPECT_EQ(m, (RawClient::Msg{201, "\"C:\\share\\x.mp3\" " + kMd5 + " 1000 160 48000 5 peer 16777343 9"}));
    ASSERT_TRUE(bob->Expect(201));
    ASSERT_TRUE(bob->Expect(202));
    EXPECT_EQ(server.SharedCount("peer"), 2);

    server.RemoveVirtualUser("peer");
    ASSERT_TRUE(bob->Send(211, "peer"));
    ASSERT_TRUE(bob->Next(m));
    // Once removed, a virtual user is answered for like any nick that is not online.
    EXPECT_EQ(m, (RawClient::Msg{210, "peer"}));
}

TEST_F(SharesTest, ShareFileAndTypeAsOpenNapTakeThem)
{
    auto ann = LoginAs(server, "ann");
    ASSERT_TRUE(ann);
    // 10300 "<path>" <size> <hash> <content-type>: only refusals are answered.
    const struct {
        const char* payload;
        const char* answer;  // the 404's text; nullptr: taken, no answer
    } shares[] = {
        {"\"C:\\music\\tone.flac\" 112599 0123456789abcdef0123456789abcdef-112599 audio", nullptr},
        {"\"C:\\music\\clip.mkv\" 9000000 0123456789abcdef0123456789abcdef-9000000 VIDEO", nullptr},
        {"\"C:\\pics\\tone cover.jpg\" 2000 0123456789abcdef0123456789abcdef-2000 image", nullptr},
        {"\"C:\\music\\a.mp3\" 400000 0123456789abcdef0123456789abcdef-400000 mp3", "mp3 is not a valid type"},
        {"\"C:\\music\\b.ogg\" 400000 audio", "wrong number of fields"},
    };
    for (const auto& c : shares) {
        SCOPED_TRACE(c.payload);
        ASSERT_TRUE(ann->Send(10300, c.payload));
        if (c.answer == nullptr) {
            EXPECT_TRUE(ann->Silent(100));
        } else {
            ExpectSequence(*ann, {{404, c.answer}});
        }
    }
    ASSERT_EQ(server.SharedCount("ann"), 3);
    EXPECT_EQ(server.SharedFiles("ann")[1].type, "video");
    Announce(*ann, "ann", {AddFile("C:\\mp3\\tone song.mp3", 4500000, 128)});

    // Named by OpenNap-NG, handled by none.
    ASSERT_TRUE(ann->Send(10301, ""));
    ExpectSequence(*ann, {{404, "Unknown command code 10301"}});

    auto bob = LoginAs(server, "bob");
    ASSERT_TRUE(bob);
    const struct {
        const char* query;
        size_t found;
    } searches[] = {
        {"FILENAME CONTAINS \"tone\" MAX_RESULTS 100", 1},  // mp3 when absent
        {"FILENAME CONTAINS \"tone\" MAX_RESULTS 100 TYPE audio", 1},
        {"FILENAME CONTAINS \"tone\" MAX_RESULTS 100 TYPE Image", 1},
        {"FILENAME CONTAINS \"tone\" MAX_RESULTS 100 TYPE any", 3},
        {"FILENAME CONTAINS \"tone\" MAX_RESULTS 100 TYPE text", 0},
    };
    for (const auto& c : searches) {
        SCOPED_TRACE(c.query);
        EXPECT_EQ(Search(*bob, c.query).size(), c.found);
    }
    const auto audio = Search(*bob, "FILENAME CONTAINS \"tone\" MAX_RESULTS 100 TYPE audio");
    ASSERT_EQ(audio.size(), 1u);
    EXPECT_EQ(audio[0].substr(0, audio[0].find(" ann ")),
        "\"C:\\music\\tone.flac\" 0123456789abcdef0123456789abcdef-112599 112599 0 0 0")
        << "no rate, frequency or time for other media";
    ASSERT_TRUE(bob->Send(200, "FILENAME CONTAINS \"tone\" MAX_RESULTS 100 TYPE ogg"));
    ExpectSequence(*bob, {{404, "ogg: invalid type for search"}});
    EXPECT_TRUE(bob->Silent(100)) << "no 202 after it";

    // A server without 10300.
    server.Configure([](WorldOptions& o) { o.shareFile = false; });
    ASSERT_TRUE(ann->Send(10300, shares[0].payload));
    ExpectSequence(*ann, {{404, "Unknown command code 10300"}});
}

}  // namespace
}  // namespace napstertest
