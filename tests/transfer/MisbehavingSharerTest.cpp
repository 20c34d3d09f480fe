// One table of sharers that misbehave once the data should flow, run over
// both handshakes: the direct download (we connect and GET) and the pushed
// one (the sharer connects and says SEND). Both end the same way, with the
// same failure and, where the handshakes allow, the same text.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <mutex>
#include <thread>
#include <vector>

#include "tests/transfer/TransferTestSupport.h"
#include "transfer/DownloadQueue.h"
#include "transfer/RetryPolicy.h"

namespace xfertest {
namespace {

enum class Handshake { Direct, Pushed };

// What the sharer does after the handshake: states a size, then sends the
// content from the offset asked for (or from 0), up to a bound, and more.
struct SharerCase {
    const char* name;
    size_t localLength;       // bytes of the content already on disk
    const char* statedSize;   // null: the content's size
    bool fromZero;            // ignores the offset asked for (a known bug of real peers)
    size_t sendUpTo;          // content bytes sent at most (from where it starts)
    const char* extra;        // sent after the content
    int silentMs;             // then stays quiet this long before closing
    uint8_t state;            // the record's end
    TransferFailure failure;  // and why
    const char* directText;   // the start of its text (null: none)
    const char* pushedText;   // the same for a pushed download
    size_t bytesAfter;        // the local file's length afterwards
    bool retried;             // the queue would try it again
};

constexpr size_t All = SIZE_MAX;
constexpr size_t ContentSize = 20000;

const SharerCase cases[] = {
    {"sends the whole file", 0, nullptr, false, All, "", 0, TransferComplete, TransferFailure::None, nullptr, nullptr,
        ContentSize, false},
    {"resumes from the offset", 5000, nullptr, false, All, "", 0, TransferComplete, TransferFailure::None, nullptr,
        nullptr, ContentSize, false},
    {"sends more bytes than it stated", 0, nullptr, false, All, "zzzzzzzzzzzzzzzzzzzzzzzzzzzzzz", 0, TransferComplete,
        TransferFailure::None, nullptr, nullptr, ContentSize, false},
    {"closes early", 0, nullptr, false, 7000, "", 0, TransferFailed, TransferFailure::PeerClosed,
        "Error receiving data from file server: Connection closed", "Unexpected end of file", 7000, true},
    {"goes quiet half way", 0, nullptr, false, 7000, "", 2500, TransferFailed, TransferFailure::TimedOut,
        "Error receiving data from file server: ", "Error receiving data from file server: ", 7000, true},
    {"sends from 0 whatever the offset", 5000, nullptr, true, All, "", 0, TransferFailed, TransferFailure::DataMismatch,
        "File data missmatch, not resuming", "File data missmatch, not resuming", 5000, false},
    {"states a size smaller than the local part", 5000, "3000", false, 0, "", 0, TransferFailed,
        TransferFailure::RemoteSmaller, "File server's file is smaller than the local file",
        "File server's file is smaller than the local file", 5000, false},
    {"states a size of 0 for a file announced with bytes", 0, "0", false, 0, "", 0, TransferFailed,
        TransferFailure::RemoteEmpty, "File server's file is empty", "File server's file is empty", 0, false},
};

class MisbehavingSharerTest : public TransferTest, public ::testing::WithParamInterface<Handshake> {
protected:
    // What the sharer sends once it knows the offset asked for.
    static void SendData(NetTcpSocket& s, const SharerCase& c, const std::string& content, size_t offset)
    {
        size_t from = c.fromZero ? 0 : offset;
        if (from < content.size())
            SendBytes(s, content.substr(from, c.sendUpTo));
        if (*c.extra)
            SendBytes(s, c.extra);
        if (c.silentMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(c.silentMs));
    }

    static std::string StatedSize(const SharerCase& c, const std::string& content)
    {
        return c.statedSize ? c.statedSize : std::to_string(content.size());
    }

    // Runs the case against bob; returns the record once final.
    CRemoteFile* Run(Client& bob, const SharerCase& c, const std::string& name, const std::string& content)
    {
        const std::string remote = "C:\\music\\" + name;
        if (GetParam() == Handshake::Direct) {
            ScriptedSharer sharer([&](NetTcpSocket& s) {
                std::string line = ReadGetRequest(s);
                size_t offset = std::stoul(line.substr(line.rfind(' ') + 1));
                SendBytes(s, StatedSize(c, content));
                // The size in a segment of its own, as real sharers send it.
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                if (c.statedSize == nullptr || std::string(c.statedSize) != "0")
                    SendData(s, c, content, offset);
            });
            AddVirtualSharer("vic", sharer.Port(), remote, content.size());
            bob.manager->RequestDownload(Result(bob, "vic", remote, content.size()));
            return FinishedRecord(bob);
        }
        AddVirtualSharer("vic", 0, remote, content.size());
        CDownloadResult started;
        std::thread request(
            [&] { started = bob.manager->RequestDownload(Result(bob, "vic", remote, content.size())); });
        EXPECT_TRUE(testsupport::WaitUntil([&] { return CountInState(bob, DirectionDownload, TransferPending) == 1; }));
        {
            NetTcpSocket s;
            s.SetTimeout(5);
            if (s.Connect("127.0.0.1", bob.listenPort) == 0 && Receive(s) == "1") {
                SendBytes(s, "SEND");
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                SendBytes(s, "vic \"" + remote + "\" " + StatedSize(c, content));
                std::string offset = Receive(s);
                if (!offset.empty())
                    SendData(s, c, content, std::stoul(offset));
            }
        }
        request.join();
        EXPECT_EQ(started.start, DownloadPushed) << started.text.Text();
        return FinishedRecord(bob);
    }
};

TEST_P(MisbehavingSharerTest, EveryHandshakeEndsWithTheSameStateAndReason)
{
    const std::string content = Content(ContentSize, 5);
    Client& bob = MakeClient("bob");
    bob.settings.socketTimeoutSeconds = 1;
    int n = 0;
    for (const SharerCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = "Sharer" + std::to_string(n++) + ".mp3";
        if (c.localLength > 0)
            WriteFile(DownloadPath(bob, name), content.substr(0, c.localLength));
        CRemoteFile* record = Run(bob, c, name, content);
        ASSERT_NE(record, nullptr);
        const char* text = GetParam() == Handshake::Direct ? c.directText : c.pushedText;
        EXPECT_EQ(record->state, c.state) << record->errorText.Text();
        EXPECT_EQ(FailureOf(*record), c.failure) << record->errorText.Text();
        if (text) {
            EXPECT_EQ(std::string(record->errorText.Text()).rfind(text, 0), 0u) << record->errorText.Text();
        } else {
            EXPECT_EQ(record->errorText.Length(), 0) << record->errorText.Text();
        }
        if (c.state == TransferFailed) {
            EXPECT_EQ(CRetryPolicy::WorthRetrying(FailureOf(*record)), c.retried);
        } else {
            EXPECT_EQ(record->startOffset, static_cast<int64_t>(c.localLength));
        }
        EXPECT_TRUE(SameBytes(ReadFile(LocalFile(bob, name)), content.substr(0, c.bytesAfter)));
        bob.Transfers().RemoveFinished();
    }
    if (GetParam() == Handshake::Pushed) {
        EXPECT_EQ(Log().find("See log file"), std::string::npos);
        EXPECT_TRUE(LogHas("File server's file is smaller than the local file, not resuming"));
        EXPECT_TRUE(LogHas("File server's file is empty"));
    }
}

// The fault this table came from: a pushed resume against a smaller file
// was retried for hours. Through the queue it now ends at once, for good,
// with its reason told.
TEST_P(MisbehavingSharerTest, ASharerWithLessThanTheLocalPartIsNotRetried)
{
    const std::string content = Content(ContentSize, 7);
    Client& bob = MakeClient("bob");
    std::mutex lock;
    std::vector<DownloadOutcome> told;
    bob.manager->Queue().SetOutcomeHook([&](const DownloadOutcome& o) {
        std::lock_guard<std::mutex> hold(lock);
        told.push_back(o);
    });
    const SharerCase& smaller = cases[6];
    ASSERT_EQ(smaller.failure, TransferFailure::RemoteSmaller);
    const std::string name = "Smaller.mp3";
    const std::string remote = "C:\\music\\" + name;
    WriteFile(DownloadPath(bob, name), content.substr(0, smaller.localLength));
    if (GetParam() == Handshake::Direct) {
        ScriptedSharer sharer([&](NetTcpSocket& s) {
            ReadGetRequest(s);
            SendBytes(s, smaller.statedSize);
        });
        AddVirtualSharer("vic", sharer.Port(), remote, content.size());
        CDownloadResult r = bob.manager->Queue().Download(Result(bob, "vic", remote, content.size()));
        EXPECT_EQ(r.start, DownloadFailed);
        EXPECT_EQ(r.failure, TransferFailure::RemoteSmaller);
        EXPECT_STREQ(r.text.Text(), "File server's file is smaller than the local file, not resuming");
    } else {
        AddVirtualSharer("vic", 0, remote, content.size());
        CDownloadResult r;
        std::thread request([&] { r = bob.manager->Queue().Download(Result(bob, "vic", remote, content.size())); });
        ASSERT_TRUE(testsupport::WaitUntil([&] { return CountInState(bob, DirectionDownload, TransferPending) == 1; }));
        {
            NetTcpSocket s;
            s.SetTimeout(5);
            ASSERT_EQ(s.Connect("127.0.0.1", bob.listenPort), 0);
            EXPECT_EQ(Receive(s), "1");
            SendBytes(s, "SEND");
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            SendBytes(s, "vic \"" + remote + "\" " + smaller.statedSize);
            EXPECT_EQ(ReceiveAll(s), "") << "no offset is asked for";
        }
        request.join();
        EXPECT_EQ(r.start, DownloadPushed);
        // The queue's own pass takes the failed attempt back and ends it.
        EXPECT_TRUE(testsupport::WaitUntil([&] {
            std::lock_guard<std::mutex> hold(lock);
            return !told.empty();
        }));
    }
    EXPECT_TRUE(testsupport::WaitUntil([&] { return bob.manager->Queue().Count() == 0; }));
    CRemoteFile* record = FinishedRecord(bob);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->state, TransferFailed);
    EXPECT_TRUE(SameBytes(ReadFile(DownloadPath(bob, name)), content.substr(0, smaller.localLength)));
    if (GetParam() == Handshake::Pushed) {
        std::lock_guard<std::mutex> hold(lock);
        ASSERT_EQ(told.size(), 1u);
        EXPECT_FALSE(told[0].completed);
        EXPECT_EQ(told[0].failure, TransferFailure::RemoteSmaller);
        EXPECT_STREQ(told[0].reason.Text(), "File server's file is smaller than the local file, not resuming");
    }
    bob.manager->Queue().SetOutcomeHook(nullptr);
}

INSTANTIATE_TEST_SUITE_P(BothHandshakes, MisbehavingSharerTest, ::testing::Values(Handshake::Direct, Handshake::Pushed),
    [](const ::testing::TestParamInfo<Handshake>& param) {
        return param.param == Handshake::Direct ? std::string("Direct") : std::string("Pushed");
    });

}  // namespace
}  // namespace xfertest
