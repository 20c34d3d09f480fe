// Refusals a request gets in place of its answer end it at once, and a
// download request that the server keeps waiting leaves the request lock
// to others; against the scripted test server.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "net/SocketErrorText.h"
#include "protocol/NapsterServer.h"
#include "tests/protocol/ProtocolTestSupport.h"

namespace {

using Msg = napstertest::NapsterTestServer::Msg;

class Refusals : public prototest::SessionTest {
protected:
    void SetUp() override
    {
        SessionTest::SetUp();
        // A wait would show as a time-out text, not as the refusal's.
        session->Settings().replySeconds = 30;
    }
    void AddSharer(const std::string& nick, int queueLimit = -1)
    {
        napstertest::VirtualUser user;
        user.nick = nick;
        user.dataPort = 6699;
        user.queueLimit = queueLimit;
        user.files.push_back({"C:\\music\\Song.mp3", "0123456789abcdef0123456789abcdef", 1000, 128, 44100, 60});
        server.AddVirtualUser(user);
    }
};

TEST_F(Refusals, ASearchAnsweredOnlyByA404EndsWithItsReason)
{
    server.Configure([](napstertest::WorldOptions& o) { o.searchesPending = true; });
    ASSERT_TRUE(ConnectAndLogin());
    CSessionResult searched = session->Search("song", BitRateFilter{}, NoLinkSpeedFilter);
    EXPECT_EQ(searched.failure, SessionFailure::TooFast);
    EXPECT_STREQ(searched.text.Text(), "search failed: too many pending searches");
    EXPECT_EQ(session->Results().Count(), 0);
    // The 404 was the search's: the window did not get it as a notice.
    EXPECT_EQ(recorder.CountOf(404), 0);
    // The next search, once the server has room again, is answered.
    server.Configure([](napstertest::WorldOptions& o) { o.searchesPending = false; });
    AddSharer("vic");
    ASSERT_TRUE(session->Search("song", BitRateFilter{}, NoLinkSpeedFilter));
    EXPECT_EQ(session->Results().Count(), 1);
}

TEST_F(Refusals, ALoginAnsweredByA404EndsWithItsText)
{
    server.Configure([](napstertest::WorldOptions& o) { o.loginRefusal = "Server is full"; });
    ASSERT_TRUE(ConnectDirect());
    CSessionResult login = session->Login("ann", "secret");
    EXPECT_EQ(login.failure, SessionFailure::Refused);
    EXPECT_STREQ(login.text.Text(), "Error logging in: Server is full");
    EXPECT_STREQ(session->ErrorText().Text(), "Error logging in: Server is full");
    EXPECT_FALSE(session->IsConnected());
    EXPECT_FALSE(session->IsLoggedIn());
}

TEST_F(Refusals, DownloadRequestAnswers)
{
    struct Case {
        const char* what;
        const char* sharer;
        int queueLimit;
        const char* fileName;
        SessionFailure failure;
        const char* text;
    } cases[] = {
        {"the sharer's queue is full", "vic", 3, "C:\\music\\Song.mp3", SessionFailure::QueueFull,
            "No more downloads allowed"},
        {"the file is not shared", "wes", -1, "C:\\music\\Other.mp3", SessionFailure::Refused, "File unavailable"},
        {"the sharer is not online", "nobody", -1, "C:\\music\\Song.mp3", SessionFailure::NotOnline,
            "Error requesting download: User nobody is not online"},
        {"the file is there", "xia", -1, "C:\\music\\Song.mp3", SessionFailure::None, ""},
    };
    ASSERT_TRUE(ConnectAndLogin());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (std::string(c.sharer) != "nobody")
            AddSharer(c.sharer, c.queueLimit);
        CDownloadAnswer answer;
        CSessionResult asked = session->RequestDownload(c.sharer, c.fileName, false, answer);
        EXPECT_EQ(asked.failure, c.failure);
        EXPECT_STREQ(asked.text.Text(), c.text);
        if (asked) {
            EXPECT_STREQ(answer.ip.Text(), "127.0.0.1");
            EXPECT_EQ(answer.port, 6699);
        }
        EXPECT_FALSE(session->QueryMutex().IsHeld());
    }
}

// The server relays a 203 to the sharer and the sharer never answers: the
// request gives up after its bound, with its reason, and a search made
// meanwhile is answered at once rather than after it.
TEST_F(Refusals, ADownloadRequestNeverAnsweredIsBoundedAndLetsASearchThrough)
{
    session->Settings().downloadHoldMilliseconds = 200;
    session->Settings().downloadAnswerSeconds = 2;
    AddSharer("vic");
    server.SetHook(203, [](const std::string&, const Msg&) { return std::vector<Msg>{}; });
    ASSERT_TRUE(ConnectAndLogin());
    std::atomic<bool> done{false};
    CSessionResult asked;
    std::thread download([&] {
        CDownloadAnswer answer;
        asked = session->RequestDownload("vic", "C:\\music\\Song.mp3", false, answer);
        done = true;
    });
    ASSERT_TRUE(server.WaitForMessage("ann", 203, 5000));
    ASSERT_TRUE(testsupport::WaitUntil([&] { return !session->QueryMutex().IsHeld() || done; }, 5000));
    // Taken and answered while the download request still waits.
    ASSERT_TRUE(session->Search("song", BitRateFilter{}, NoLinkSpeedFilter));
    EXPECT_FALSE(done.load());
    EXPECT_EQ(session->Results().Count(), 1);
    download.join();
    EXPECT_EQ(asked.failure, SessionFailure::TimedOut);
    EXPECT_STREQ(asked.text.Text(), "Error waiting for download response: Connection timed out");
}

// An answer that comes after the lock was left still reaches the request
// it names, not a search running meanwhile.
TEST_F(Refusals, ALateDownloadAnswerReachesItsRequest)
{
    session->Settings().downloadHoldMilliseconds = 100;
    session->Settings().downloadAnswerSeconds = 20;
    AddSharer("vic");
    server.SetHook(203, [](const std::string&, const Msg&) { return std::vector<Msg>{}; });
    ASSERT_TRUE(ConnectAndLogin());
    CSessionResult asked;
    CDownloadAnswer answer;
    std::thread download([&] { asked = session->RequestDownload("vic", "C:\\music\\Song.mp3", false, answer); });
    ASSERT_TRUE(server.WaitForMessage("ann", 203, 5000));
    ASSERT_TRUE(testsupport::WaitUntil([&] { return !session->QueryMutex().IsHeld(); }, 5000));
    // Another file's answer and another nick's are not this request's.
    ASSERT_TRUE(server.SendTo("ann", 204, "vic 16777343 7000 \"C:\\music\\Else.mp3\" 00 0"));
    ASSERT_TRUE(server.SendTo("ann", 204, "wes 16777343 7001 \"C:\\music\\Song.mp3\" 00 0"));
    ASSERT_TRUE(server.SendTo("ann", 204, "vic 16777343 7002 \"C:\\music\\Song.mp3\" 00 0"));
    download.join();
    ASSERT_TRUE(asked) << asked.text.Text();
    EXPECT_EQ(answer.port, 7002);
}

}  // namespace

namespace {

// Result lines that cannot be read are dropped and counted, for a search
// and for a browse, and the rest is kept.
TEST_F(Refusals, UnreadableResultLinesAreDroppedAndCounted)
{
    ASSERT_TRUE(ConnectAndLogin());
    const std::string good = "\"C:\\music\\Good.mp3\" 0123456789abcdef0123456789abcdef 1000 128 44100 60";
    std::string nul = "\"C:\\music\\Nul.mp3\" 00 1000 128 44100 60";
    nul += '\0';
    nul += "x";
    const std::string open = "\"C:\\music\\Open.mp3 00 1000 128 44100 60";
    server.SetHook(200, [&](const std::string&, const Msg&) {
        return std::vector<Msg>{{201, good + " bob 16777343 3"}, {201, nul + " bob 16777343 3"},
            {201, open + " bob 16777343 3"}, {202, ""}};
    });
    server.SetHook(211, [&](const std::string&, const Msg&) {
        return std::vector<Msg>{{212, "bob " + nul}, {212, "bob " + good}, {212, "bob " + open}, {213, "bob 16777343"}};
    });
    ASSERT_TRUE(session->Search("x", BitRateFilter{}, NoLinkSpeedFilter));
    ASSERT_EQ(session->Results().Count(), 1);
    EXPECT_STREQ(session->Results().ItemAt(0)->fileName.Text(), "C:\\music\\Good.mp3");
    EXPECT_EQ(session->UnreadableResults(), 2);
    std::vector<Estring> notes = session->ServerLog().Lines();
    ASSERT_FALSE(notes.empty());
    EXPECT_NE(notes.back().FindText("2 result lines that could not be read were dropped"), -1);
    ASSERT_TRUE(session->ListUser("bob"));
    ASSERT_EQ(session->Results().Count(), 1);
    EXPECT_EQ(session->UnreadableResults(), 2);
    ASSERT_TRUE(session->Search("x", BitRateFilter{}, NoLinkSpeedFilter));
    EXPECT_EQ(session->UnreadableResults(), 2);
}

}  // namespace
