// The download queue: what waits and why, retries with growing pauses,
// our own limits, other sources for the same file, and the queue kept
// across runs.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <mutex>
#include <thread>
#include <vector>

#include "tests/transfer/TransferTestSupport.h"
#include "transfer/DownloadQueue.h"
#include "transfer/RetryPolicy.h"
#include "transfer/TransferFigures.h"

namespace xfertest {
namespace {

// Hands search results to a client's download queue and checks the row that stays there, or the
// finished record and the bytes on disk. Current time is an argument of Rows and Tick, so a test
// gets past a retry pause by passing a later second instead of sleeping. The queue also makes
// passes on its own thread, so results that depend on it are polled with WaitUntil. Sharers are
// either real clients or virtual users whose port leads to a scripted socket.
class DownloadQueueTest : public TransferTest {
protected:
    static std::vector<QueueRow> Rows(Client& c) { return c.manager->Queue().Rows(TransferSeconds()); }
    // Waits until the queue is empty and the newest record is final.
    CRemoteFile* Done(Client& c, int timeoutMs = 15000)
    {
        // The queue has to empty first: while an entry waits, the newest record may belong to an
        // earlier transfer. A timeout is only reported here, and the record may still be null, so
        // callers check it. Each of the two waits gets the full timeout.
        EXPECT_TRUE(testsupport::WaitUntil([&] { return c.manager->Queue().Count() == 0; }, timeoutMs));
        return FinishedRecord(c, timeoutMs);
    }
};

TEST(DownloadQueueRules, PausesGrowAndSomeFailuresAreFinal)
{
    const int32_t pauses[] = {30, 60, 120, 300, 600, 600, 600};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(CRetryPolicy::Pause(i), pauses[i]) << i;
    // A shorter first pause (tests) scales the steps; 30 or none is the default.
    const struct {
        int first;
        int32_t pauses[6];
    } scaled[] = {
        {30, {30, 60, 120, 300, 600, 600}},
        {0, {30, 60, 120, 300, 600, 600}},
        {3, {3, 6, 12, 30, 60, 60}},
        {1, {1, 2, 4, 10, 20, 20}},
    };
    for (const auto& c : scaled)
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(CRetryPolicy::Pause(i, c.first), c.pauses[i]) << c.first << " " << i;
    using F = TransferFailure;
    struct Case {
        const char* name;
        F failure;
        bool retry;
    } cases[] = {
        {"sharer's queue full", F::RemoteQueueFull, true},
        {"file unavailable", F::FileUnavailable, true},
        {"connection refused", F::ConnectFailed, true},
        {"push never came", F::PushNeverCame, true},
        {"404, user not online", F::ServerError, true},
        {"peer closed early", F::PeerClosed, true},
        {"server lost", F::ServerLost, true},
        {"not logged in", F::NotLoggedIn, true},
        {"no reason", F::None, true},
        {"both firewalled", F::BothFirewalled, false},
        {"local file cannot be opened", F::LocalOpen, false},
        {"local file cannot be written", F::LocalWrite, false},
        {"overlap differs", F::DataMismatch, false},
        {"sharer's file smaller", F::RemoteSmaller, false},
        {"sharer's file empty", F::RemoteEmpty, false},
        {"sharer ignores us", F::Ignored, false},
        {"a name that is no file", F::BadName, false},
        {"killed", F::Cancelled, false},
        {"shutting down", F::ShuttingDown, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CRetryPolicy::WorthRetrying(c.failure), c.retry) << c.name;
}

TEST_F(DownloadQueueTest, AFullSharerQueuesTheDownloadAndTheRetryFetchesIt)
{
    Client& ann = MakeClient("ann");
    Client& bob = MakeClient("bob");
    const std::string content = Content(100000, 61);
    const std::string full = Share(ann, "Busy.mp3", content);
    ann.session->Settings().maxUploads = 0;  // answers 619, the server tells bob 620

    EXPECT_EQ(bob.manager->Queue().Download(Result(bob, "ann", full, content.size())), DownloadQueued);
    std::vector<QueueRow> rows = Rows(bob);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].state, QueueState::Waiting);
    EXPECT_GT(rows[0].retryIn, 0);
    EXPECT_STREQ(rows[0].reason.Text(), "No more downloads allowed");
    EXPECT_STREQ(rows[0].fileName.Text(), "Busy.mp3");
    EXPECT_EQ(bob.Transfers().Count(), 0);  // no failed record beside the row

    ann.session->Settings().maxUploads = 5;
    bob.manager->Queue().Tick(TransferSeconds() + CRetryPolicy::Pause(0) + 1);
    CRemoteFile* record = Done(bob);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->state, TransferComplete) << record->errorText.Text();
    EXPECT_TRUE(SameBytes(ReadFile(DownloadPath(bob, "Busy.mp3")), content));
}

// A failure that would come back on every attempt is told at once and
// never queued: the caller has the code and the text, nothing to read
// from the manager afterwards.
TEST_F(DownloadQueueTest, AFinalFailureIsReturnedWithItsReasonAndNotQueued)
{
    Client& ann = MakeClient("ann", true);
    Client& bob = MakeClient("bob", true);
    const std::string full = Share(ann, "Walled.mp3", Content(1000, 60));
    CDownloadResult r = bob.manager->Queue().Download(Result(bob, "ann", full, 1000));
    EXPECT_EQ(r.start, DownloadFailed);
    EXPECT_EQ(r.failure, TransferFailure::BothFirewalled);
    EXPECT_STREQ(r.text.Text(), "Both clients are firewalled, transfer not possible");
    EXPECT_EQ(bob.manager->Queue().Count(), 0);
}

// A page that watches the queue hears of an entry that comes or goes at
// once, not at its next pass.
TEST_F(DownloadQueueTest, EntriesThatComeOrGoPostTheChangeEvent)
{
    Client& ann = MakeClient("ann");
    Client& bob = MakeClient("bob");
    const std::string content = Content(1000, 62);
    const std::string full = Share(ann, "Busy.mp3", content);
    ann.session->Settings().maxUploads = 0;
    EventSem changed;
    // Reset before the queue knows the event, so that a post seen below can only come from the
    // queue.
    changed.Reset();
    bob.manager->Queue().SetChangeEvent(&changed);

    EXPECT_EQ(bob.manager->Queue().Download(Result(bob, "ann", full, content.size())), DownloadQueued);
    // A wait of 0 does not block, so the event must already be posted when Download returns.
    EXPECT_EQ(changed.Wait(0), 0) << "queued";
    changed.Reset();
    std::vector<QueueRow> rows = Rows(bob);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_TRUE(bob.manager->Queue().Remove(rows[0].id));
    EXPECT_EQ(changed.Wait(0), 0) << "removed";
    changed.Reset();
    // The same id a second time: the entry is gone, so Remove reports false and must not wake a
    // watcher.
    EXPECT_FALSE(bob.manager->Queue().Remove(rows[0].id));
    EXPECT_NE(changed.Wait(0), 0) << "nothing changed";
    // The event is a local of this test while the client belongs to the fixture, so the queue must
    // let go of it before it is destroyed.
    bob.manager->Queue().SetChangeEvent(nullptr);
}

TEST_F(DownloadQueueTest, OwnLimitsQueueAndTheNextFromThatUserStartsWhenOneEnds)
{
    Client& ann = MakeClient("ann");
    Client& bob = MakeClient("bob");
    const std::string content = Content(50000, 63);
    const std::string full = Share(ann, "Next.mp3", content);
    bob.settings.maxDownloadsPerUser = 1;
    // A download from ann that runs.
    auto* running = new CRemoteFile(bob.session.get(), CNapsterMessage(), Estring());
    running->nick = "ann";
    running->state = TransferTransferring;
    ASSERT_TRUE(bob.Transfers().AddTransfer(running));

    EXPECT_EQ(bob.manager->Queue().Download(Result(bob, "ann", full, content.size())), DownloadQueued);
    std::vector<QueueRow> rows = Rows(bob);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].state, QueueState::Waiting);
    EXPECT_EQ(rows[0].retryIn, 0);
    EXPECT_STREQ(rows[0].reason.Text(), "Waiting for a free download slot");
    // A pass of the queue of our own, as its thread makes once a second.
    bob.manager->Queue().Tick(TransferSeconds());
    EXPECT_EQ(bob.manager->Queue().Count(), 1);  // still waiting for its turn

    running->state = TransferComplete;
    CRemoteFile* record = Done(bob);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->state, TransferComplete) << record->errorText.Text();
    EXPECT_TRUE(SameBytes(ReadFile(DownloadPath(bob, "Next.mp3")), content));
}

TEST_F(DownloadQueueTest, TheRetryBoundEndsInAFailedRowThatCanBeTriedAgain)
{
    Client& bob = MakeClient("bob");
    bob.settings.retryLimit = 2;
    CRemoteFile result = Result(bob, "nobody", "C:\\music\\Gone.mp3", 1000);
    ASSERT_EQ(bob.manager->Queue().Download(result), DownloadQueued);  // 404: not online
    std::vector<QueueRow> rows = Rows(bob);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_STREQ(rows[0].reason.Text(), "Error requesting download: User nobody is not online");
    bob.manager->Queue().Tick(TransferSeconds() + 1000);
    ASSERT_TRUE(testsupport::WaitUntil([&] {
        auto r = Rows(bob);
        return r.size() == 1 && r[0].state == QueueState::GaveUp;
    }));
    EXPECT_TRUE(bob.manager->Queue().RetryNow(Rows(bob)[0].id));
    EXPECT_TRUE(bob.manager->Queue().Remove(Rows(bob)[0].id));
    EXPECT_EQ(bob.manager->Queue().Count(), 0);
}

TEST_F(DownloadQueueTest, OnlyDownloadsThatCompleteOrFailForGoodAreToldToTheHook)
{
    Client& ann = MakeClient("ann");
    Client& bob = MakeClient("bob");
    // The hook may run on another thread than the test's, so each access to the list takes the
    // lock.
    std::mutex lock;
    std::vector<DownloadOutcome> told;
    bob.manager->Queue().SetOutcomeHook([&](const DownloadOutcome& o) {
        std::lock_guard<std::mutex> hold(lock);
        told.push_back(o);
    });
    // Takes what was told so far and leaves the list empty, so each step below counts only its own
    // outcomes.
    auto taken = [&] {
        std::lock_guard<std::mutex> hold(lock);
        std::vector<DownloadOutcome> out;
        out.swap(told);
        return out;
    };

    // Completed.
    const std::string content = Content(20000, 67);
    const std::string full = Share(ann, "Told.mp3", content);
    // The sharer has room, so the download starts at once and never has to wait as a row; either
    // way of connecting will do.
    const CDownloadStart started = bob.manager->Queue().Download(Result(bob, "ann", full, content.size()));
    ASSERT_TRUE(started == DownloadDirect || started == DownloadPushed) << started;
    ASSERT_NE(Done(bob), nullptr);
    // A finished record does not mean that the hook has been called yet, so this is waited for
    // separately.
    ASSERT_TRUE(testsupport::WaitUntil([&] {
        std::lock_guard<std::mutex> hold(lock);
        return !told.empty();
    }));
    std::vector<DownloadOutcome> got = taken();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_TRUE(got[0].completed);
    // The hook gets the sharer's full name for the file, where a queue row shows just the last
    // part.
    EXPECT_STREQ(got[0].fileName.Text(), full.c_str());
    EXPECT_STREQ(got[0].nick.Text(), "ann");

    // A failure worth retrying waits in the queue and is not told.
    bob.settings.retryLimit = 0;
    CRemoteFile gone = Result(bob, "nobody", "C:\\music\\Gone.mp3", 1000);
    ASSERT_EQ(bob.manager->Queue().Download(gone), DownloadQueued);
    EXPECT_TRUE(taken().empty());
    // Removed so that row 0 below is the entry of the next download.
    ASSERT_TRUE(bob.manager->Queue().Remove(Rows(bob)[0].id));

    // The retry bound reached: failed for good, with the reason.
    bob.settings.retryLimit = 1;
    // The result is still DownloadQueued although the bound is already reached, because the failed
    // row stays in the queue. The hook has been called by the time Download returns, so nothing is
    // waited for here.
    ASSERT_EQ(bob.manager->Queue().Download(gone), DownloadQueued);
    got = taken();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_FALSE(got[0].completed);
    EXPECT_STREQ(got[0].nick.Text(), "nobody");
    EXPECT_STREQ(got[0].reason.Text(), "Error requesting download: User nobody is not online");
    // Tried again by the queue and given up again: told again, once.
    EXPECT_TRUE(bob.manager->Queue().RetryNow(Rows(bob)[0].id));
    // RetryNow makes the entry due and a pass makes the attempt; the queue's thread may get there
    // first, hence the wait.
    bob.manager->Queue().Tick(TransferSeconds());
    ASSERT_TRUE(testsupport::WaitUntil([&] {
        std::lock_guard<std::mutex> hold(lock);
        return !told.empty();
    }));
    EXPECT_EQ(taken().size(), 1u);

    // No hook: nothing is told, nothing breaks.
    bob.manager->Queue().SetOutcomeHook(nullptr);
    EXPECT_TRUE(bob.manager->Queue().RetryNow(Rows(bob)[0].id));
    bob.manager->Queue().Tick(TransferSeconds());
    EXPECT_TRUE(taken().empty());
}

TEST_F(DownloadQueueTest, OtherSourcesContinueTheSamePartialFile)
{
    const std::string content = Content(120000, 65);
    const std::string remote = "C:\\music\\Twice.mp3";
    Client& bob = MakeClient("bob");
    int32_t failedId = -1;
    {
        // The first sharer stops half way.
        ScriptedSharer sharer([&](NetTcpSocket& s) {
            ReadGetRequest(s);
            SendBytes(s, std::to_string(content.size()));
            SendBytes(s, content.substr(0, 50000));
        });
        AddVirtualSharer("vic", sharer.Port(), remote, content.size());
        CDownloadResult started = bob.manager->RequestDownload(Result(bob, "vic", remote, content.size()));
        ASSERT_EQ(started.start, DownloadDirect) << started.text.Text();
        failedId = started.transferId;
        CRemoteFile* record = FinishedRecord(bob);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->state, TransferFailed);
    }
    // Another user has the same file under another name.
    Client& ann = MakeClient("ann");
    const std::string other = Share(ann, "Same tune.mp3", content);
    ASSERT_TRUE(bob.manager->Queue().Requeue(failedId, true));
    CRemoteFile* record = Done(bob);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->state, TransferComplete) << record->errorText.Text();
    EXPECT_STREQ(record->nick.Text(), "ann");
    EXPECT_EQ(record->startOffset, 50000);
    EXPECT_TRUE(SameBytes(ReadFile(DownloadPath(bob, "Twice.mp3")), content));
    EXPECT_FALSE(std::filesystem::exists(DownloadPath(bob, "Same tune.mp3")));
    bool asked = false;
    for (const auto& m : server.ReceivedFrom("bob"))
        asked = asked || (m.type == MsgMd5Search && m.payload == std::string(TestMd5) + " 120000");
    EXPECT_TRUE(asked);

    // A file no one else has: the row says so.
    CRemoteFile lonely = Result(bob, "vic", remote, 777);
    ParseMd5Field("ffffffffffffffffffffffffffffffff", lonely.md5);
    server.RemoveVirtualUser("vic");
    ASSERT_EQ(bob.manager->Queue().Download(lonely), DownloadQueued);
    ASSERT_TRUE(bob.manager->Queue().FindOtherSources(Rows(bob)[0].id));
    EXPECT_TRUE(testsupport::WaitUntil([&] {
        auto r = Rows(bob);
        return r.size() == 1
               && std::string(r[0].reason.Text()).rfind("No other sources: the server knows none", 0) == 0;
    }));
}

// A grouped result comes with its other sharers: when the first stops, the
// next goes on with the same partial file at once, and the server is not
// asked for sources.
TEST_F(DownloadQueueTest, TheSharersGivenWithADownloadAreTriedInTurn)
{
    const std::string content = Content(120000, 66);
    const std::string remote = "C:\\music\\Group.mp3";
    Client& bob = MakeClient("bob");
    ScriptedSharer sharer([&](NetTcpSocket& s) {
        ReadGetRequest(s);
        SendBytes(s, std::to_string(content.size()));
        SendBytes(s, content.substr(0, 40000));
    });
    AddVirtualSharer("vic", sharer.Port(), remote, content.size());
    Client& ann = MakeClient("ann");
    const std::string other = Share(ann, "Group copy.mp3", content);

    CDownloadQueue::Sources others;
    others.push_back(std::make_unique<CRemoteFile>(Result(bob, "vic", remote, content.size())));     // the same one
    others.push_back(std::make_unique<CRemoteFile>(Result(bob, "ann", other, content.size() + 1)));  // another size
    others.push_back(std::make_unique<CRemoteFile>(Result(bob, "ann", other, content.size())));
    CDownloadResult started =
        bob.manager->Queue().Download(Result(bob, "vic", remote, content.size()), std::move(others));
    ASSERT_NE(started.start, DownloadFailed) << started.text.Text();
    CRemoteFile* record = Done(bob);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->state, TransferComplete) << record->errorText.Text();
    EXPECT_STREQ(record->nick.Text(), "ann");
    EXPECT_EQ(record->startOffset, 40000) << "the partial file went on";
    EXPECT_TRUE(SameBytes(ReadFile(DownloadPath(bob, "Group.mp3")), content));
    for (const auto& m : server.ReceivedFrom("bob"))
        EXPECT_NE(m.type, MsgMd5Search) << "the server was asked for sources";
}

TEST_F(DownloadQueueTest, TheQueueSurvivesARestartAndResumesItsPartialFile)
{
    const std::string content = Content(80000, 67);
    const std::string remote = "C:\\music\\Later.mp3";
    const std::string store = (dir / "Quendrix.queue").string();
    {
        Client& bob = MakeClient("bob");
        bob.manager->Queue().SetStoreFile(store.c_str());
        WriteFile(DownloadPath(bob, "Later.mp3"), content.substr(0, 30000));
        ASSERT_EQ(bob.manager->Queue().Download(Result(bob, "vic", remote, content.size())), DownloadQueued);
        EXPECT_EQ(bob.manager->Queue().Count(), 1);
    }
    Client& bob = MakeClient("bob");
    bob.manager->Queue().SetStoreFile(store.c_str());
    std::vector<QueueRow> rows = Rows(bob);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_STREQ(rows[0].fileName.Text(), "Later.mp3");
    EXPECT_STREQ(rows[0].nick.Text(), "vic");
    EXPECT_EQ(rows[0].size, 80000);
    EXPECT_STREQ(rows[0].reason.Text(), "Error requesting download: User vic is not online");
    EXPECT_EQ(rows[0].bytesDone, 30000) << "the part already on disk";

    ScriptedSharer sharer([&](NetTcpSocket& s) {
        std::string line = ReadGetRequest(s);
        SendBytes(s, std::to_string(content.size()));
        SendBytes(s, content.substr(30000 - 128));
    });
    AddVirtualSharer("vic", sharer.Port(), remote, content.size());
    bob.manager->Queue().SessionIsBack();
    CRemoteFile* record = Done(bob);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->state, TransferComplete) << record->errorText.Text();
    EXPECT_EQ(record->startOffset, 30000);
    EXPECT_TRUE(SameBytes(ReadFile(DownloadPath(bob, "Later.mp3")), content));
    // Nothing left to keep, once the queue's next pass has written it.
    EXPECT_TRUE(testsupport::WaitUntil([&] { return ReadFile(store).empty(); }));
}

}  // namespace
}  // namespace xfertest
