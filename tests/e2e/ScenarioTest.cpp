// The program as its users meet it: two Quendrix processes and the test
// server on loopback, driven through their windows. The steps build on each
// other and share one fixture, in this order; a step whose ground is missing
// (an earlier step failed, or a page is not there) fails, saying why: a
// skipped step would let the run pass without it.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <utility>

#include "tests/e2e/DrivenClient.h"
#include "tests/e2e/ScenarioUser.h"
#include "tests/e2e/ScenarioWorld.h"
#include "tests/e2e/SlowProxy.h"
#include "tests/e2e/TestFiles.h"
#include "tests/e2e/driver/DriverProtocol.h"
#include "tests/support/Polling.h"

namespace e2e {
namespace {

using e2edriver::Quote;

const char* const SunnyMorning = "Ann Singer - Sunny Morning.mp3";
const char* const RainyEvening = "Ann Singer - Rainy Evening.mp3";
const char* const BlueSky = "Bob Player - Blue Sky.mp3";
const char* const OldTape = "Bob Player - Old Tape.mp3";  // 64 kbit/s: below the quality asked for
const char* const LongNight = "Bob Player - Long Night.mp3";
const char* const GreenField = "Bob Player - Green Field.mp3";
const char* const MorningStar = "Bob Player - Morning Star.mp3";  // copied in while logged in
// The counts have to equal the number of files MakeShares creates for each user. LoginSharing
// waits for exact equality, so a fifth file for Bob without a change here would make his logins
// time out.
constexpr int BobShares = 4;
constexpr int AnnShares = 2;

class Scenario : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Writing to a socket or pipe whose other end has gone raises SIGPIPE, which would end the
        // whole test process. Ignored, it becomes an ordinary write error, which matters here
        // because clients quit in the middle of the run.
        signal(SIGPIPE, SIG_IGN);
        world = std::make_unique<ScenarioWorld>();
        // The shares are made only after a successful Start. A failure of either is kept in ready
        // and reported by SetUp, before each step.
        world->ready = world->Start() && MakeShares();
        ann = {&world->Ann(), "ann", "annsecret1", world->annPort};
        bob = {&world->Bob(), "bob", "bobsecret2", world->bobPort};
    }
    static void TearDownTestSuite() { world.reset(); }

    // Creates the files by length in seconds and bit rate. Length times rate gives distinct sizes
    // for the sort in step 2: Green Field about 25 x 16,000 = 400,000 bytes, Blue Sky about
    // 480,000, Long Night about 3,840,000. Long Night is the long one because step 3 has to
    // interrupt it.
    static bool MakeShares()
    {
        const std::string a = world->Ann().ShareDir() + "/";
        const std::string b = world->Bob().ShareDir() + "/";
        bool made = MakeMp3(a + SunnyMorning, 20, 128) && MakeMp3(a + RainyEvening, 25, 128)
                    && MakeMp3(b + BlueSky, 30, 128) && MakeMp3(b + OldTape, 45, 64) && MakeMp3(b + LongNight, 240, 128)
                    && MakeMp3(b + GreenField, 25, 128);
        if (!made)
            world->error = "lame could not make the shared files";
        return made;
    }

    // A fatal failure in SetUp keeps the step's body from running, so no step touches clients that
    // were never started, and each one reports the same cause.
    void SetUp() override
    {
        if (!world->ready)
            GTEST_FAIL() << "the scenario did not start: " << world->error;
    }

    // Whether a step that later ones build on passed.
    static bool Passed(int step) { return world->passed[step]; }
    void Mark(int step) { world->passed[step] = !HasFailure(); }

    std::string ServerText() const
    {
        // The default server when the meta-server listens where it says.
        if (world->onDefaultMetaServer)
            return std::string();
        return "127.0.0.1:" + std::to_string(world->Server().Port());
    }

    // Login, then the wait until the server holds every announced file:
    // "Shared: N" shows what the client sent, and a search by the other
    // client may reach the server before the last announcements.
    static ::testing::AssertionResult LoginSharing(const ScenarioUser& u, int count)
    {
        if (auto r = Login(u, count); !r)
            return r;
        // Too many files fail just as too few do. The message reads the count afresh, so it shows
        // the state after the ten seconds have run out.
        if (!testsupport::WaitUntil([&] { return world->Server().SharedCount(u.nick) == count; }, 10000))
            return ::testing::AssertionFailure() << u.nick << " " << world->Server().SharedCount(u.nick)
                                                 << " shared on the server, expected " << count;
        return ::testing::AssertionSuccess();
    }

    static std::unique_ptr<ScenarioWorld> world;
    // The users outlast a restart of their client: steps 3 and 6 start the same client object
    // again and compare its settings with the nick, password and port kept here.
    static ScenarioUser ann;
    static ScenarioUser bob;
};

std::unique_ptr<ScenarioWorld> Scenario::world;
ScenarioUser Scenario::ann;
ScenarioUser Scenario::bob;

#define REQUIRE_STEP(n)                                                                \
    do {                                                                               \
        if (!Passed(n))                                                                \
            GTEST_FAIL() << "not run: builds on step " << n << ", which did not pass"; \
    } while (0)

TEST_F(Scenario, Step0_TwoClientsStartWithTheirOwnProfiles)
{
    DrivenClient& a = *ann.client;
    std::string value;
    ASSERT_TRUE(Do(a, "title main", &value));
    EXPECT_EQ("Quendrix v1.0a21", value);
    ASSERT_TRUE(Do(*bob.client, "status 0", &value));
    EXPECT_EQ("Disconnected", value);
    // The pages sit in the main window's notebook; on a first start (no
    // account yet) the server list stands beside it, and goes with Close.
    auto shownWindows = [&](DrivenClient& c) {
        EXPECT_TRUE(Do(c, "windows", &value));
        int shown = 0;
        for (const auto& row : Rows(value))
            shown += row[0].find(" 1 ") != std::string::npos;
        return shown;
    };
    EXPECT_EQ(2, shownWindows(a)) << value;
    EXPECT_NE(value.find("1201 dialog 1 Servers"), std::string::npos) << value;
    world->Shot(a, "00-start");
    for (DrivenClient* c : {&a, bob.client})
        ASSERT_TRUE(Do(*c, "click 1201 1"));
    EXPECT_EQ(1, shownWindows(a)) << value;
    world->passed[0] = !HasFailure();
}

TEST_F(Scenario, Step1_RegisterLoginAndAnnounceShares)
{
    REQUIRE_STEP(0);
    REQUIRE_CONTROL(*ann.client, "200", "1053", "The Login page");
    for (ScenarioUser* u : {&ann, &bob}) {
        ASSERT_TRUE(Configure(*u)) << u->nick;
        ASSERT_TRUE(Register(*u, ServerText())) << u->nick;
    }
    world->Shot(*ann.client, "01-registered");
    ASSERT_TRUE(LoginSharing(ann, AnnShares));
    ASSERT_TRUE(LoginSharing(bob, BobShares));
    for (ScenarioUser* u : {&ann, &bob}) {
        std::string cell;
        ASSERT_TRUE(Do(*u->client, "status 4", &cell));
        EXPECT_EQ("Server: 127.0.0.1:" + std::to_string(world->Server().Port()), cell);
        ASSERT_TRUE(Do(*u->client, "status 0", &cell));
        EXPECT_EQ("Ready", cell);
    }
    // The last share messages may still be on their way to the server.
    for (auto [nick, count] : {std::pair{"bob", BobShares}, std::pair{"ann", AnnShares}}) {
        testsupport::WaitUntil([&] { return world->Server().SharedCount(nick) == count; }, 10000);
        EXPECT_EQ(count, world->Server().SharedCount(nick)) << nick;
    }
    world->Shot(*ann.client, "01-logged-in");
    Mark(1);
}

TEST_F(Scenario, Step2_SearchSortAndDownload)
{
    REQUIRE_STEP(1);
    DrivenClient& a = *ann.client;
    DrivenClient& b = *bob.client;
    REQUIRE_CONTROL(a, "110", "115", "The Search page");
    ASSERT_TRUE(Search(ann, "Player", BlueSky));
    std::string rows;
    ASSERT_TRUE(Do(a, "rows 110 115", &rows));
    EXPECT_EQ(std::string::npos, rows.find(OldTape)) << "64 kbit/s file shown for quality 128 at least";
    EXPECT_EQ(std::string::npos, rows.find(SunnyMorning)) << "own files or files without the word shown";
    EXPECT_EQ(3u, Rows(rows).size()) << rows;

    // Sort by size through the pop-up menu: ascending sizes.
    ASSERT_TRUE(Do(a, "menu 110 115 1 " + Quote(BlueSky) + " 502"));
    ASSERT_TRUE(WaitFor(a, 5000, "", "rows 110 115", &rows));
    // The Size column reads "512 B", "1.5 KB", "3.2 MB" or "4.0 GB".
    auto ShownBytes = [](const std::string& text) {
        double value = std::atof(text.c_str());
        for (const char* unit : {"KB", "MB", "GB", "TB"}) {
            value *= 1024;
            if (text.find(unit) != std::string::npos)
                return static_cast<long long>(value);
        }
        return static_cast<long long>(std::atof(text.c_str()));
    };
    auto bySize = [&](const std::string& text) {
        std::vector<long long> sizes;
        for (const auto& r : Rows(text))
            sizes.push_back(r.size() > 2 ? ShownBytes(r[2]) : -1);
        return sizes;
    };
    auto sizes = bySize(rows);
    for (int turn = 0; turn < 50 && !std::is_sorted(sizes.begin(), sizes.end()); ++turn) {
        Do(a, "waitfor 100 \"\" rows 110 115", &rows);
        sizes = bySize(rows);
    }
    EXPECT_TRUE(std::is_sorted(sizes.begin(), sizes.end())) << rows;
    world->Shot(a, "02-search-by-size");

    ASSERT_TRUE(Do(a, "dblclick 110 115 1 " + Quote(BlueSky)));
    ASSERT_TRUE(WaitFor(a, 60000, "Download Complete", "rows 305 344", &rows)) << rows;
    ASSERT_TRUE(WaitFor(b, 20000, "Upload Complete", "rows 305 344", &rows)) << rows;
    EXPECT_TRUE(SameBytes(b.ShareDir() + "/" + BlueSky, a.DownloadDir() + "/" + BlueSky));
    std::string log = ReadWhole(b.WorkDir() + "/Ostravel.log");
    EXPECT_NE(std::string::npos, log.find("Blue Sky.mp3 to ann")) << log;

    // Words with a minus are left out: of the three, only Green Field.
    ASSERT_TRUE(Search(ann, "Player -night -BLUE", GreenField));
    ASSERT_TRUE(Do(a, "rows 110 115", &rows));
    ASSERT_EQ(1u, Rows(rows).size()) << rows;
    EXPECT_NE(std::string::npos, rows.find(GreenField)) << rows;
    std::string asked;
    for (const auto& m : world->Server().ReceivedFrom("ann"))
        if (m.type == 200)
            asked = m.payload;
    EXPECT_EQ(
        "MAX_RESULTS 100 FILENAME CONTAINS \"Player\" BITRATE \"AT LEAST\" \"128\" FILENAME EXCLUDES \"night "
        "BLUE\"",
        asked);
    world->Shot(a, "02-search-excluding");

    // A browse of bob opens a tab of its own; the search's tab keeps its row.
    ASSERT_TRUE(Do(a, "menu 110 115 1 " + Quote(GreenField) + " 1010"));
    ASSERT_TRUE(WaitFor(a, 20000, BlueSky, "rows 110 115", &rows)) << rows;
    EXPECT_GT(Rows(rows).size(), 1u) << rows;
    std::string tabs;
    ASSERT_TRUE(Do(a, "items 110 120", &tabs));
    std::string searchTab;
    std::istringstream tabLines(tabs);
    for (std::string line; std::getline(tabLines, line);)
        if (line.find("night") != std::string::npos)
            searchTab = line;
    ASSERT_FALSE(searchTab.empty()) << tabs;
    EXPECT_NE(std::string::npos, tabs.find("bob")) << tabs;
    ASSERT_TRUE(Do(a, "select 110 120 " + Quote(searchTab)));
    ASSERT_TRUE(WaitFor(a, 5000, GreenField, "rows 110 115", &rows)) << rows;
    for (int turn = 0; turn < 50 && Rows(rows).size() != 1; ++turn)
        Do(a, "waitfor 100 \"\" rows 110 115", &rows);
    EXPECT_EQ(1u, Rows(rows).size()) << rows;
    world->Shot(a, "02-search-and-browse-tabs");

    Do(a, "page 305");
    world->Shot(a, "02-downloaded");
    Do(b, "page 305");
    world->Shot(b, "02-uploaded");
    Mark(2);
}

TEST_F(Scenario, Step3_SharerQuitsMidDownloadThenResumes)
{
    REQUIRE_STEP(2);
    DrivenClient& a = *ann.client;
    DrivenClient& b = *bob.client;
    // Loopback is too fast to stop a download in the middle: the sharer is
    // reached through a slow relay for this step.
    SlowProxy proxy;
    ASSERT_TRUE(proxy.Start(bob.listenPort, 300 * 1024));
    world->Server().SetDataPort("bob", proxy.Port());
    ASSERT_TRUE(Search(ann, "Long Night", LongNight));
    ASSERT_TRUE(Do(a, "dblclick 110 115 1 " + Quote(LongNight)));
    ASSERT_TRUE(WaitFor(a, 30000, "Downloading", "rows 305 344"));
    const std::string partial = a.DownloadDir() + "/" + LongNight + ".part";  // in progress
    for (int turn = 0; turn < 100 && FileSize(partial) < 200 * 1024; ++turn)
        Do(a, "waitfor 100 never ping");
    const long long full = FileSize(b.ShareDir() + "/" + LongNight);
    ASSERT_GT(FileSize(partial), 0);
    ASSERT_LT(FileSize(partial), full) << "the download ended before the sharer quit";
    world->Shot(a, "03-downloading");

    ASSERT_TRUE(Do(b, "quit"));
    EXPECT_TRUE(b.WaitExit(30000)) << "the sharer did not end within 30 s while uploading";
    if (b.Running())
        b.Kill();
    std::string rows;
    // The download that lost its sharer waits in the queue for a retry.
    EXPECT_TRUE(WaitFor(a, 60000, "\tRetrying in ", "rows 305 344", &rows)) << rows;
    world->Shot(a, "03-failed");
    proxy.Stop();
    world->Server().SetDataPort("bob", -1);
    const long long kept = FileSize(partial);
    EXPECT_GT(kept, 0);
    EXPECT_LT(kept, full);

    // The sharer comes back with the profile it left.
    ASSERT_TRUE(world->StartClient(b, "bob")) << world->error;
    ASSERT_TRUE(Do(b, "settext 317 335 " + std::to_string(bob.listenPort)));
    ASSERT_TRUE(LoginSharing(bob, BobShares));
    ASSERT_TRUE(Search(ann, "Long Night", LongNight));
    ASSERT_TRUE(Do(a, "rows 110 115", &rows));
    auto found = Rows(rows);
    ASSERT_FALSE(found.empty());
    EXPECT_EQ("*", found[0][0]) << "the partial download is not marked: " << rows;
    world->Shot(a, "03-marked");
    ASSERT_TRUE(Do(a, "dblclick 110 115 1 " + Quote(LongNight)));
    ASSERT_TRUE(WaitFor(a, 60000, "Download Complete\t", "rows 305 344", &rows));
    for (int turn = 0;
         turn < 100 && rows.find(std::string(LongNight) + "\tbob\tDownload Complete") == std::string::npos; ++turn)
        Do(a, "waitfor 100 never ping"), Do(a, "rows 305 344", &rows);
    EXPECT_NE(std::string::npos, rows.find(std::string(LongNight) + "\tbob\tDownload Complete")) << rows;
    EXPECT_TRUE(SameBytes(b.ShareDir() + "/" + LongNight, a.DownloadDir() + "/" + LongNight));
    std::string log = ReadWhole(b.WorkDir() + "/Ostravel.log");
    // The sharer sent the second time from near the end of what was kept
    // (less the overlap the downloader checks), not from 0.
    const std::string sending = "Long Night.mp3 to ann from offset ";
    size_t second = log.rfind(sending);
    ASSERT_NE(std::string::npos, second) << log;
    long long offset = std::atoll(log.c_str() + second + sending.size());
    EXPECT_GT(offset, 0) << log;
    EXPECT_LE(offset, kept) << log;
    world->Shot(a, "03-resumed");
    Mark(3);
}

TEST_F(Scenario, Step4_FirewalledSharerPushes)
{
    REQUIRE_STEP(1);
    DrivenClient& a = *ann.client;
    DrivenClient& b = *bob.client;
    REQUIRE_CONTROL(a, "110", "115", "The Search page");
    ASSERT_TRUE(Do(b, "click 200 1014"));
    ASSERT_TRUE(WaitFor(b, 10000, "Disconnected", "status 0"));
    ASSERT_TRUE(Do(b, "check 317 333 1"));
    ASSERT_TRUE(WaitFor(b, 5000, "1", "checked 317 333"));
    ASSERT_TRUE(LoginSharing(bob, BobShares));
    ASSERT_TRUE(Search(ann, "Green Field", GreenField));
    ASSERT_TRUE(Do(a, "dblclick 110 115 1 " + Quote(GreenField)));
    std::string rows;
    ASSERT_TRUE(WaitFor(a, 60000, std::string(GreenField) + "\tbob\tDownload Complete", "rows 305 344", &rows)) << rows;
    EXPECT_TRUE(WaitFor(b, 20000, "Upload Complete", "rows 305 344"));
    EXPECT_TRUE(SameBytes(b.ShareDir() + "/" + GreenField, a.DownloadDir() + "/" + GreenField));
    std::string log = ReadWhole(b.WorkDir() + "/Ostravel.log");
    EXPECT_NE(std::string::npos, log.find("Push upload to ann")) << log;
    Do(a, "page 305");
    world->Shot(a, "04-pushed");
    Mark(4);
}

TEST_F(Scenario, Step5_ChatChannelAndFriends)
{
    REQUIRE_STEP(1);
    DrivenClient& a = *ann.client;
    DrivenClient& b = *bob.client;
    REQUIRE_CONTROL(a, "1037", "1041", "The Chat page");
    // Friends: each adds the other and sees them online.
    ASSERT_TRUE(Do(a, "settext 1037 1018 bob"));
    ASSERT_TRUE(Do(a, "click 1037 1038"));
    ASSERT_TRUE(Do(b, "settext 1037 1018 ann"));
    ASSERT_TRUE(Do(b, "click 1037 1038"));
    ASSERT_TRUE(WaitFor(a, 10000, "@\tbob", "rows 1037 1041"));
    ASSERT_TRUE(WaitFor(b, 10000, "@\tann", "rows 1037 1041"));
    world->Shot(a, "05-friends");

    // A private chat, opened from the friend's pop-up menu (right mouse
    // button on the row), closed, and opened again with a double click.
    ASSERT_TRUE(Do(a, "rclick 1037 1041 1 bob 1044"));
    ASSERT_TRUE(WaitFor(a, 10000, "1", "exists chat:bob")) << "the menu did not open on the row clicked";
    ASSERT_TRUE(Do(a, "close chat:bob"));
    ASSERT_TRUE(WaitFor(a, 10000, "0", "exists chat:bob"));
    ASSERT_TRUE(Do(a, "dblclick 1037 1041 1 bob"));
    ASSERT_TRUE(WaitFor(a, 10000, "1", "exists chat:bob"));
    ASSERT_TRUE(Do(a, "settext chat:bob 201 " + Quote("Hello Bob")));
    ASSERT_TRUE(Do(a, "key chat:bob 201 Return"));
    ASSERT_TRUE(WaitFor(a, 10000, "> Hello Bob", "text chat:bob 200"));
    ASSERT_TRUE(WaitFor(b, 10000, "1", "exists chat:ann"));
    ASSERT_TRUE(WaitFor(b, 10000, "ann> Hello Bob", "text chat:ann 200"));
    ASSERT_TRUE(Do(b, "settext chat:ann 201 " + Quote("Hi Ann")));
    ASSERT_TRUE(Do(b, "key chat:ann 201 Return"));
    ASSERT_TRUE(WaitFor(a, 10000, "bob> Hi Ann", "text chat:bob 200"));
    world->Shot(a, "05-chat", "chat:bob");

    // A channel: both join from the channel list, where the server names it
    // with a '#' in front.
    for (DrivenClient* c : {&a, &b}) {
        ASSERT_TRUE(Do(*c, "click 1037 1048"));
        ASSERT_TRUE(WaitFor(*c, 20000, "Quendrix", "rows 1037 1042"));
        ASSERT_TRUE(WaitFor(*c, 20000, "Ready", "status 0"));
        ASSERT_TRUE(Do(*c, "dblclick 1037 1042 0 #Quendrix"));
        ASSERT_TRUE(WaitFor(*c, 10000, "1", "exists channel:#Quendrix"));
    }
    world->Shot(a, "05-channels");
    ASSERT_TRUE(WaitFor(a, 10000, "bob", "rows channel:#Quendrix 202"));
    ASSERT_TRUE(WaitFor(b, 10000, "ann", "rows channel:#Quendrix 202"));
    ASSERT_TRUE(WaitFor(a, 10000, "# bob has joined the channel", "text channel:#Quendrix 200"));

    ASSERT_TRUE(Do(a, "settext channel:#Quendrix 201 " + Quote("Hi all")));
    ASSERT_TRUE(Do(a, "key channel:#Quendrix 201 Return"));
    ASSERT_TRUE(Do(b, "settext channel:#Quendrix 201 " + Quote("/me waves")));
    ASSERT_TRUE(Do(b, "key channel:#Quendrix 201 Return"));
    ASSERT_TRUE(Do(a, "settext channel:#Quendrix 201 " + Quote("/topic Testing Quendrix together")));
    ASSERT_TRUE(Do(a, "key channel:#Quendrix 201 Return"));
    for (DrivenClient* c : {&a, &b}) {
        EXPECT_TRUE(WaitFor(*c, 10000, "ann> Hi all", "text channel:#Quendrix 200"));
        EXPECT_TRUE(WaitFor(*c, 10000, "* bob waves *", "text channel:#Quendrix 200"));
        EXPECT_TRUE(
            WaitFor(*c, 10000, "Chatting on channel #Quendrix: Testing Quendrix together", "title channel:#Quendrix"));
    }
    EXPECT_EQ("Testing Quendrix together", world->Server().Topic("Quendrix"));
    world->Shot(a, "05-channel", "channel:#Quendrix");
    world->Shot(b, "05-channel-bob", "channel:#Quendrix");
    Mark(5);
}

// While logged in, a file copied into a share is announced once it is
// complete, and found by the other user's search; deleted, it is withdrawn.
TEST_F(Scenario, Step6_AFileCopiedIntoAShareWhileLoggedInIsFound)
{
    REQUIRE_STEP(1);
    DrivenClient& b = *bob.client;
    REQUIRE_CONTROL(*ann.client, "110", "115", "The Search page");
    const int before = world->Server().SharedCount("bob");
    const std::string added = b.ShareDir() + "/" + MorningStar;
    // lame writes the file where it lies, as a slow copy would.
    ASSERT_TRUE(MakeMp3(added, 20, 128));
    ASSERT_TRUE(testsupport::WaitUntil([&] { return world->Server().SharedCount("bob") == before + 1; }, 20000))
        << world->Server().SharedCount("bob");
    EXPECT_TRUE(WaitFor(b, 10000, "Shared: " + std::to_string(before + 1), "status 1"));
    ASSERT_TRUE(Search(ann, "Morning Star", MorningStar));
    world->Shot(*ann.client, "06-found-live");

    std::filesystem::remove(added);
    EXPECT_TRUE(testsupport::WaitUntil([&] { return world->Server().SharedCount("bob") == before; }, 20000))
        << world->Server().SharedCount("bob");
    Mark(6);
}

TEST_F(Scenario, Step7_QuitAndRestartKeepProfiles)
{
    REQUIRE_STEP(1);
    DrivenClient& a = *ann.client;
    DrivenClient& b = *bob.client;
    const bool friends = Passed(5);
    // Bob quits first: Ann sees her friend go offline.
    ASSERT_TRUE(Do(b, "quit"));
    ASSERT_TRUE(b.WaitExit(30000)) << "bob did not end within 30 s";
    if (friends) {
        EXPECT_TRUE(WaitNot(a, 10000, "@", "rows 1037 1041"));
        world->Shot(a, "06-friend-offline");
    }
    ASSERT_TRUE(Do(a, "quit"));
    ASSERT_TRUE(a.WaitExit(30000)) << "ann did not end within 30 s";

    for (ScenarioUser* u : {&ann, &bob}) {
        DrivenClient& c = *u->client;
        const std::string ini = ReadWhole(c.ConfigDir() + "/Quendrix.ini");
        EXPECT_NE(std::string::npos, ini.find(u->nick)) << ini;
        EXPECT_EQ(std::string::npos, ini.find(u->password)) << "password in the clear: " << ini;
        EXPECT_GT(FileSize(c.ConfigDir() + "/Quendrix.key"), 0);
        if (friends) {
            EXPECT_NE(std::string::npos, ini.find(u == &ann ? "FriendList=bob" : "FriendList=ann")) << ini;
        }

        ASSERT_TRUE(world->StartClient(c, u->nick.c_str())) << world->error;
        std::string value;
        EXPECT_TRUE(Do(c, "text 200 1059", &value));
        EXPECT_EQ(u->nick, value) << "the account chosen last is not chosen again";
        EXPECT_TRUE(Do(c, "text 317 335", &value));
        EXPECT_EQ(std::to_string(u->listenPort), value);
        EXPECT_TRUE(Do(c, "text 317 1007", &value));
        EXPECT_NE(std::string::npos, value.find("share")) << value;
        if (friends) {
            EXPECT_TRUE(Do(c, "rows 1037 1041", &value));
            EXPECT_NE(std::string::npos, value.find(u == &ann ? "bob" : "ann")) << value;
        }
        EXPECT_TRUE(Do(c, "click 200 1053"));
        EXPECT_TRUE(WaitFor(c, 10000, u->nick, "rows 1054 1056"));
        world->Shot(c, "06-restart-accounts-" + u->nick, "1054");
        EXPECT_TRUE(Do(c, "click 1054 1"));
        EXPECT_TRUE(WaitFor(c, 10000, "0", "exists 1054"));
        // Logging in again works with the stored (sealed) password.
        EXPECT_TRUE(Login(*u, -1));
        world->Shot(c, "06-restart-" + u->nick);
    }
}

}  // namespace
}  // namespace e2e
