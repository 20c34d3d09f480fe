// A download that never wrote a byte takes away the file it made, and only
// that: a file that was there before stays, and so do received bytes.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <filesystem>
#include <thread>

#include "tests/peer/PeerTransfers.h"
#include "tests/transfer/TransferTestSupport.h"

namespace xfertest {
namespace {

class LeftoversTest : public TransferTest {};

// Each row pairs what the sharer does with what must be on disk afterwards. `bytesAfter` is
// compared only when `fileAfter` is true, so its 0 in the other rows has no effect.
struct LeftoverCase {
    const char* name;
    bool listening;  // the sharer's port has someone on it
    testpeer::SharerScript script;
    // nullptr and "" are different cases: nullptr leaves the path free, while "" creates a file of
    // no bytes before the request. That file must survive although it is as empty as one the
    // download itself would have made.
    const char* before;  // the local file before, nullptr: none
    bool fileAfter;
    size_t bytesAfter;
};

TEST_F(LeftoversTest, DirectDownloadsThatGetNothingLeaveNothing)
{
    Client& bob = MakeClient("bob");
    const std::string content = "ID3" + Content(20000, 61);
    const LeftoverCase cases[] = {
        {"refused", true, {content, "INVALID REQUEST", SIZE_MAX, 0}, nullptr, false, 0},
        {"file not shared", true, {content, "FILE NOT SHARED", SIZE_MAX, 0}, nullptr, false, 0},
        {"nobody listens", false, {content, "", SIZE_MAX, 0}, nullptr, false, 0},
        {"closed after the size", true, {content, "", 0, 0}, nullptr, false, 0},
        {"an empty file that was there", true, {content, "INVALID REQUEST", SIZE_MAX, 0}, "", true, 0},
        {"a partial file that was there", true, {content, "INVALID REQUEST", SIZE_MAX, 0}, "ID3", true, 3},
        {"some bytes came", true, {content, "", 5000, 0}, nullptr, true, 5000},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = "Left" + std::to_string(n++) + ".mp3";
        const std::string local = DownloadPath(bob, name);
        if (c.before)
            WriteFile(local, c.before);
        auto listener = std::make_unique<testpeer::PeerListener>();
        int port = listener->Port();
        if (!c.listening)
            listener.reset();
        AddVirtualSharer("vic", port, "C:\\music\\" + name, content.size());
        std::thread sharer([&] {
            if (listener)
                testpeer::ServeOneGet(*listener, c.script);
        });
        CDownloadStart rc = bob.manager->RequestDownload(Result(bob, "vic", "C:\\music\\" + name, content.size()));
        if (rc == DownloadDirect) {
            CRemoteFile* record = FinishedRecord(bob);
            ASSERT_NE(record, nullptr);
            EXPECT_EQ(record->state, TransferFailed);
        }
        sharer.join();
        // A file that was there goes on in place; a new one is in progress.
        const std::string after = c.before ? local : local + ".part";
        EXPECT_FALSE(std::filesystem::exists(c.before ? local + ".part" : local));
        EXPECT_EQ(std::filesystem::exists(after), c.fileAfter);
        if (c.fileAfter) {
            EXPECT_EQ(ReadFile(after).size(), c.bytesAfter);
        }
    }
}

TEST_F(LeftoversTest, APushThatNeverComesLeavesNothing)
{
    Client& bob = MakeClient("bob");
    // Three turns of 100 milliseconds make the wait run out after roughly 0.3 seconds, which keeps
    // both timeouts in this test short.
    bob.settings.pushWaitTurns = 3;
    bob.settings.pushTurnMilliseconds = 100;
    const std::string local = DownloadPath(bob, "Never.mp3");
    // With port 0 there is nothing to connect to, so the request depends on the sharer connecting
    // to bob.
    AddVirtualSharer("vic", 0, "C:\\music\\Never.mp3", 1000);
    EXPECT_EQ(bob.manager->RequestDownload(Result(bob, "vic", "C:\\music\\Never.mp3", 1000)), DownloadFailed);
    EXPECT_STREQ(bob.manager->ErrorText().Text(), "Timeout waiting for push connection");
    EXPECT_FALSE(std::filesystem::exists(local));

    // One that was there before stays, though the push never came.
    WriteFile(local, "");
    EXPECT_EQ(bob.manager->RequestDownload(Result(bob, "vic", "C:\\music\\Never.mp3", 1000)), DownloadFailed);
    EXPECT_TRUE(std::filesystem::exists(local));
    // The path must be free again, or the last check of this test would see this file instead of
    // what the malformed push left.
    std::filesystem::remove(local);

    // A push that comes with a size of letters.
    bob.settings.pushWaitTurns = 30;
    CDownloadStart rc = DownloadFailed;
    // RequestDownload blocks until the push arrives or the turns run out, so it needs a thread
    // while the test plays the sharer.
    std::thread request([&] { rc = bob.manager->RequestDownload(Result(bob, "vic", "C:\\music\\Never.mp3", 1000)); });
    // The peer may connect only once the request is pending, because an arriving push is matched
    // with a request that waits for it.
    ASSERT_TRUE(testsupport::WaitUntil([&] { return CountInState(bob, DirectionDownload, TransferPending) == 1; }));
    auto socket = testpeer::PeerSocket::Connect("127.0.0.1", bob.listenPort);
    ASSERT_NE(socket, nullptr);
    EXPECT_EQ(socket->Receive(), "1");
    socket->Send("SENDvic \"C:\\music\\Never.mp3\" lots");
    EXPECT_TRUE(socket->PeerClosed());
    request.join();
    // The request succeeds in the sense that the push came. The unusable size shows up only in the
    // record's state, and no file may be made for it.
    EXPECT_EQ(rc, DownloadPushed);
    CRemoteFile* record = FinishedRecord(bob);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->state, TransferFailed);
    EXPECT_FALSE(std::filesystem::exists(local));
}

}  // namespace
}  // namespace xfertest
