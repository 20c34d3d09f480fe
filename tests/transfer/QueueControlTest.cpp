// The user's control of queued downloads: pause and resume with the partial
// file kept, the order in which waiting downloads start, clearing the ones
// that gave up, and the per-user limit across a restart.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <atomic>
#include <vector>

#include "tests/transfer/TransferTestSupport.h"
#include "transfer/DownloadQueue.h"
#include "transfer/QueueStore.h"
#include "transfer/TransferFigures.h"

namespace xfertest {
namespace {

class QueueControlTest : public TransferTest {
protected:
    static std::vector<QueueRow> Rows(Client& c) { return c.manager->Queue().Rows(TransferSeconds()); }
    static int64_t RecordBytes(Client& c, int32_t id)
    {
        MutexSemLock hold(c.Transfers().Mutex());
        const CRemoteFile* r = c.Transfers().Lookup(&id);
        return r ? int64_t(r->bytesDone.load()) : -1;
    }
    static int ListCount(Client& c)
    {
        MutexSemLock hold(c.Transfers().Mutex());
        return c.Transfers().Count();
    }
    static int32_t FirstId(Client& c)
    {
        MutexSemLock hold(c.Transfers().Mutex());
        return c.Transfers().Count() > 0 ? c.Transfers().ItemAt(0)->transferId : -1;
    }
    static std::vector<std::string> Nicks(Client& c)
    {
        std::vector<std::string> nicks;
        for (const QueueRow& r : Rows(c))
            nicks.push_back(std::string(r.fileName.Text()));
        return nicks;
    }
};

TEST_F(QueueControlTest, APausedDownloadKeepsItsPartialFileAndResumesAtItsEnd)
{
    const std::string content = Content(120000, 71);
    const std::string remote = "C:\\music\\Paused.mp3";
    Client& bob = MakeClient("bob");
    std::atomic<bool> closed{false};
    int32_t runningId = -1;
    {
        // Sends a third, then holds the connection until the downloader goes.
        ScriptedSharer sharer([&](NetTcpSocket& s) {
            ReadGetRequest(s);
            SendBytes(s, std::to_string(content.size()));
            SendBytes(s, content.substr(0, 40000));
            ReceiveAll(s);
            closed = true;
        });
        AddVirtualSharer("vic", sharer.Port(), remote, content.size());
        CDownloadResult started = bob.manager->Queue().Download(Result(bob, "vic", remote, content.size()));
        ASSERT_EQ(started.start, DownloadDirect) << started.text.Text();
        runningId = started.transferId;
        ASSERT_TRUE(testsupport::WaitUntil([&] { return RecordBytes(bob, runningId) == 40000; }));

        EXPECT_FALSE(bob.manager->Queue().Resume(runningId)) << "it runs: nothing to resume";
        ASSERT_TRUE(bob.manager->Queue().Pause(runningId));
        ASSERT_TRUE(testsupport::WaitUntil([&] {
            auto r = Rows(bob);
            return r.size() == 1 && r[0].state == QueueState::Paused;
        }));
        EXPECT_TRUE(testsupport::WaitUntil([&] { return closed.load(); })) << "the connection was closed";
    }
    std::vector<QueueRow> rows = Rows(bob);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].bytesDone, 40000);
    EXPECT_EQ(ListCount(bob), 0) << "no aborted record beside the paused row";
    EXPECT_EQ(ReadFile(LocalFile(bob, "Paused.mp3")).size(), 40000u) << "the partial file stays";
    EXPECT_FALSE(bob.manager->Queue().Pause(rows[0].id)) << "paused already";

    // A paused download waits for the user, not for its turn.
    bob.manager->Queue().Tick(TransferSeconds() + 3600);
    EXPECT_EQ(Rows(bob)[0].state, QueueState::Paused);
    EXPECT_EQ(ListCount(bob), 0);

    // Resumed: the sharer is asked from the partial file's end and its
    // bytes must overlap what is on disk.
    std::string asked;
    ScriptedSharer rest([&](NetTcpSocket& s) {
        asked = ReadGetRequest(s);
        SendBytes(s, std::to_string(content.size()));
        SendBytes(s, content.substr(40000 - 128));
    });
    AddVirtualSharer("vic", rest.Port(), remote, content.size());
    ASSERT_TRUE(bob.manager->Queue().Resume(rows[0].id));
    EXPECT_TRUE(testsupport::WaitUntil([&] { return bob.manager->Queue().Count() == 0; }));
    CRemoteFile* record = FinishedRecord(bob);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->state, TransferComplete) << record->errorText.Text();
    EXPECT_EQ(record->startOffset, 40000);
    EXPECT_NE(asked.find(" 39872"), std::string::npos) << asked;
    EXPECT_TRUE(SameBytes(ReadFile(DownloadPath(bob, "Paused.mp3")), content));
}

TEST_F(QueueControlTest, WaitingDownloadsStartInTheOrderTheUserGaveThemAndKeepIt)
{
    const std::string store = (dir / "Quendrix.queue").string();
    std::vector<int32_t> ids;
    {
        Client& bob = MakeClient("bob");
        bob.manager->Queue().SetStoreFile(store.c_str());
        // Nobody is online: each waits for its next try.
        for (const char* name : {"A.mp3", "B.mp3", "C.mp3"})
            ASSERT_EQ(bob.manager->Queue().Download(Result(bob, "vic", std::string("C:\\music\\") + name, 1000)),
                DownloadQueued);
        for (const QueueRow& r : Rows(bob))
            ids.push_back(r.id);
        ASSERT_EQ(ids.size(), 3u);
        EXPECT_FALSE(bob.manager->Queue().MoveUp(ids[0])) << "first already";
        EXPECT_FALSE(bob.manager->Queue().MoveDown(ids[2])) << "last already";
        EXPECT_TRUE(bob.manager->Queue().MoveUp(ids[2]));
        EXPECT_EQ(Nicks(bob), (std::vector<std::string>{"A.mp3", "C.mp3", "B.mp3"}));
        EXPECT_TRUE(bob.manager->Queue().MoveDown(ids[0]));
        EXPECT_EQ(Nicks(bob), (std::vector<std::string>{"C.mp3", "A.mp3", "B.mp3"}));
        // A paused one moves too, and stays paused.
        EXPECT_TRUE(bob.manager->Queue().Pause(ids[1]));
        EXPECT_TRUE(bob.manager->Queue().MoveUp(ids[1]));
        EXPECT_EQ(Nicks(bob), (std::vector<std::string>{"C.mp3", "B.mp3", "A.mp3"}));
        EXPECT_FALSE(bob.manager->Queue().MoveUp(12345)) << "no such entry";
    }
    // The store keeps the order and the pause: the next run shows the same.
    Client& bob = MakeClient("bob");
    bob.manager->Queue().SetStoreFile(store.c_str());
    std::vector<QueueRow> rows = Rows(bob);
    EXPECT_EQ(Nicks(bob), (std::vector<std::string>{"C.mp3", "B.mp3", "A.mp3"}));
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[1].state, QueueState::Paused);
    EXPECT_NE(rows[0].state, QueueState::Paused);

    // The order is the order of start: with the sharer back and room for
    // one download at a time, the first row is the one asked for first.
    bob.settings.maxDownloads = 1;
    ScriptedSharer sharer([&](NetTcpSocket& s) {
        ReadGetRequest(s);
        ReceiveAll(s);
    });
    AddVirtualSharer("vic", sharer.Port(), "C:\\music\\C.mp3", 1000);
    bob.manager->Queue().SessionIsBack();
    ASSERT_TRUE(testsupport::WaitUntil([&] { return ListCount(bob) == 1; }));
    {
        MutexSemLock hold(bob.Transfers().Mutex());
        EXPECT_STREQ(bob.Transfers().ItemAt(0)->fileName.Text(), "C:\\music\\C.mp3");
    }
    bob.manager->Kill(FirstId(bob));
}

TEST_F(QueueControlTest, ClearingTakesTheDownloadsThatGaveUpAndLeavesTheOthers)
{
    Client& bob = MakeClient("bob");
    bob.settings.retryLimit = 1;
    ASSERT_EQ(bob.manager->Queue().Download(Result(bob, "nobody", "C:\\music\\Gone.mp3", 1000)), DownloadQueued);
    bob.settings.retryLimit = 0;
    ASSERT_EQ(bob.manager->Queue().Download(Result(bob, "nobody", "C:\\music\\Waits.mp3", 1000)), DownloadQueued);
    ASSERT_EQ(bob.manager->Queue().Download(Result(bob, "nobody", "C:\\music\\Paused.mp3", 1000)), DownloadQueued);
    std::vector<QueueRow> rows = Rows(bob);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].state, QueueState::GaveUp);
    ASSERT_TRUE(bob.manager->Queue().Pause(rows[2].id));
    EXPECT_EQ(bob.manager->Queue().RemoveGaveUp(), 1);
    EXPECT_EQ(Nicks(bob), (std::vector<std::string>{"Waits.mp3", "Paused.mp3"}));
    EXPECT_EQ(bob.manager->Queue().RemoveGaveUp(), 0);
}

TEST_F(QueueControlTest, ThePerUserLimitHoldsForDownloadsQueuedInAnEarlierRun)
{
    const std::string store = (dir / "Quendrix.queue").string();
    {
        Client& bob = MakeClient("bob");
        bob.manager->Queue().SetStoreFile(store.c_str());
        for (const char* name : {"One.mp3", "Two.mp3", "Three.mp3"})
            ASSERT_EQ(bob.manager->Queue().Download(Result(bob, "vic", std::string("C:\\music\\") + name, 1000)),
                DownloadQueued);
    }
    Client& bob = MakeClient("bob");
    bob.settings.maxDownloadsPerUser = 1;
    bob.manager->Queue().SetStoreFile(store.c_str());
    ASSERT_EQ(bob.manager->Queue().Count(), 3);
    // vic is back with a sharer that holds every connection open.
    ScriptedSharer sharer([&](NetTcpSocket& s) {
        ReadGetRequest(s);
        ReceiveAll(s);
    });
    AddVirtualSharer("vic", sharer.Port(), "C:\\music\\One.mp3", 1000);
    auto asked = [&] {
        int n = 0;
        for (const auto& m : server.ReceivedFrom("bob"))
            n += m.type == MsgDownloadReq ? 1 : 0;
        return n;
    };
    const int before = asked();
    bob.manager->Queue().SessionIsBack();
    ASSERT_TRUE(testsupport::WaitUntil([&] { return ListCount(bob) == 1; }));
    for (int i = 0; i < 3; ++i)
        bob.manager->Queue().Tick(TransferSeconds() + 3600);
    EXPECT_EQ(ListCount(bob), 1) << "one download from vic at a time";
    EXPECT_EQ(asked() - before, 1) << "the others were not even asked for";
    int waiting = 0;
    for (const QueueRow& r : Rows(bob))
        waiting += r.state == QueueState::Waiting ? 1 : 0;
    EXPECT_EQ(waiting, 2);
    bob.manager->Kill(FirstId(bob));
}

}  // namespace
}  // namespace xfertest
