// The server counts every transfer: one 218 when a download starts and one
// 219 when it ends, one 220 and one 221 for an upload, direct or pushed,
// whatever the outcome. The other side is the independent peer.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <thread>

#include "tests/peer/PeerTransfers.h"
#include "tests/transfer/TransferTestSupport.h"

namespace xfertest {
namespace {

class ServerCountsTest : public TransferTest {
protected:
    // Counts the messages of one type over the whole session of `nick`. Nothing is reset between
    // steps, so the numbers the tests expect are running totals.
    int Count(const std::string& nick, int type)
    {
        int n = 0;
        for (const auto& m : server.ReceivedFrom(nick))
            n += m.type == type;
        return n;
    }
    // The pair arrived once each; a second one would show up at the next check.
    ::testing::AssertionResult Pair(const std::string& nick, int start, int end, int expected)
    {
        // The messages reach the server some time after the transfer ends, so this waits up to 5
        // seconds for both. It waits for "at least" so that a surplus ends the wait at once and is
        // caught by the exact comparison below. With `expected` 0 the condition holds immediately.
        if (!testsupport::WaitUntil([&] { return Count(nick, start) >= expected && Count(nick, end) >= expected; },
                5000)
            && expected > 0)
            return ::testing::AssertionFailure() << Count(nick, start) << " of " << start << " and " << Count(nick, end)
                                                 << " of " << end << ", expected " << expected;
        // The comparison is exact in both directions. A duplicate that arrives after this check
        // still fails the test at the next one, because the totals only grow.
        if (Count(nick, start) != expected || Count(nick, end) != expected)
            return ::testing::AssertionFailure() << Count(nick, start) << " of " << start << " and " << Count(nick, end)
                                                 << " of " << end << ", expected " << expected;
        return ::testing::AssertionSuccess();
    }
};

// One scripted sharer, whether the test aborts the download, and the state its record must end in.
struct DirectCase {
    const char* name;
    testpeer::SharerScript script;
    bool kill;
    uint8_t state;
    int pairs;  // 218/219 pairs so far
};

TEST_F(ServerCountsTest, EveryDirectDownloadThatStartsIsCountedOnceWhateverItsEnd)
{
    Client& bob = MakeClient("bob");
    // Data that starts like an MP3, never with a digit that would run on from the size.
    const std::string content = "ID3" + Content(200 * 1024, 51);
    // The order of the rows matters, because `pairs` is a running total: 1 after the complete
    // download, still 1 after the refused one, then 2 and 3. Moving or adding a row means
    // adjusting the rows after it.
    const DirectCase cases[] = {
        {"complete", {content, "", SIZE_MAX, 0}, false, TransferComplete, 1},
        {"refused: never started, never counted", {content, "INVALID REQUEST", SIZE_MAX, 0}, false, TransferFailed, 1},
        {"sharer closes early", {content, "", 5000, 0}, false, TransferFailed, 2},
        {"killed", {content, "", SIZE_MAX, 20}, true, TransferAborted, 3},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testpeer::PeerListener listener;
        const std::string name = "C:\\music\\Counted" + std::to_string(n++) + ".mp3";
        AddVirtualSharer("vic", listener.Port(), name, content.size());
        // The sharer runs beside the request, which needs its answers before it can return.
        std::thread sharer([&] { testpeer::ServeOneGet(listener, c.script); });
        CDownloadStart rc = bob.manager->RequestDownload(Result(bob, "vic", name, content.size()));
        if (c.kill) {
            ASSERT_EQ(rc, DownloadDirect);
            // The abort must hit a download that is already transferring; one stopped earlier
            // might not have been reported as started, and the total of 3 would not hold.
            ASSERT_TRUE(testsupport::WaitUntil(
                [&] { return CountInState(bob, DirectionDownload, TransferTransferring) == 1; }));
            // The mutex is held from reading the count to the abort, so the list cannot change in
            // between. The last item is the newest, and earlier rows may still have records before
            // it. The lock ends with this block, before the test waits for the transfer to finish.
            MutexSemLock hold(bob.Transfers().Mutex());
            bob.Transfers().RequestAbort(bob.Transfers().ItemAt(bob.Transfers().Count() - 1)->transferId);
        }
        CRemoteFile* record = FinishedRecord(bob);
        sharer.join();
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->state, c.state) << record->errorText.Text();
        EXPECT_TRUE(Pair("bob", MsgDownloadInform, MsgDownloadDoneInform, c.pairs));
    }
    EXPECT_TRUE(SameBytes(ReadFile(DownloadPath(bob, "Counted0.mp3")), content));
    // With each start matched by an end, the server's own tally of running downloads is back at
    // zero, even after the failed and the aborted one.
    EXPECT_EQ(server.Downloads("bob"), 0);
    EXPECT_EQ(Count("bob", MsgUploadInform), 0);
}

// The same client uploads first and downloads afterwards, which shows that the two pairs are kept
// apart: neither direction may add to the other's count.
TEST_F(ServerCountsTest, PushDownloadAndUploadOnRequestAreCountedOnce)
{
    Client& ann = MakeClient("ann");
    const std::string content = Content(30000, 53);
    const std::string full = Share(ann, "Asked.mp3", content);
    testpeer::GetResult got = testpeer::GetFile(ann.listenPort, "peer", full, 0, testpeer::Shape::Together);
    EXPECT_TRUE(SameBytes(got.data, content));
    EXPECT_TRUE(Pair("ann", MsgUploadInform, MsgUploadDoneInform, 1));
    EXPECT_EQ(Count("ann", MsgDownloadInform), 0);

    AddVirtualSharer("vic", 0, "C:\\music\\Pushed.mp3", content.size());
    CDownloadStart rc = DownloadFailed;
    std::thread request(
        [&] { rc = ann.manager->RequestDownload(Result(ann, "vic", "C:\\music\\Pushed.mp3", content.size())); });
    // The peer has to wait for the pending request, as its push would otherwise belong to nothing
    // bob's counterpart ann has asked for.
    ASSERT_TRUE(testsupport::WaitUntil([&] { return CountInState(ann, DirectionDownload, TransferPending) == 1; }));
    // The result of the push is not looked at; ann's record and the messages to the server decide
    // the test.
    testpeer::PushFile(ann.listenPort, "vic", "C:\\music\\Pushed.mp3", content, testpeer::Shape::Together);
    request.join();
    EXPECT_EQ(rc, DownloadPushed);
    CRemoteFile* record = FinishedRecord(ann);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->state, TransferComplete) << record->errorText.Text();
    EXPECT_TRUE(Pair("ann", MsgDownloadInform, MsgDownloadDoneInform, 1));
    // The upload total is still the 1 from the first half. A pushed download arrives on a
    // connection the other side opened, just like a request for an upload, but must not be counted
    // as one.
    EXPECT_TRUE(Pair("ann", MsgUploadInform, MsgUploadDoneInform, 1));
    EXPECT_EQ(server.Downloads("ann"), 0);
    EXPECT_EQ(server.Uploads("ann"), 0);
}

TEST_F(ServerCountsTest, PushUploadsAreCountedOnceAlsoWhenTheDownloaderGoesAway)
{
    Client& ann = MakeClient("ann", true);
    const std::string content = Content(3 << 20, 55);
    const std::string full = Share(ann, "Firewalled.mp3", content);
    auto ask = [&](int port) {
        server.SendTo("ann", MsgAltDownloadAck,
            "bob 16777343 " + std::to_string(port) + " \"" + full + "\" " + TestMd5 + " "
                + std::to_string(content.size()) + " 0");
    };
    {
        testpeer::PeerListener listener;
        ask(listener.Port());
        testpeer::ReceivedPush pushed = testpeer::ReceivePush(listener, 100);
        EXPECT_TRUE(pushed.ok);
        EXPECT_EQ(pushed.announcement, "ann \"" + full + "\" " + std::to_string(content.size()));
        EXPECT_TRUE(SameBytes(pushed.data, content.substr(100)));
        CRemoteFile* record = FinishedRecord(ann);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->state, TransferComplete);
        EXPECT_TRUE(Pair("ann", MsgUploadInform, MsgUploadDoneInform, 1));
    }
    {
        // The downloader takes the offset's answer and hangs up.
        testpeer::PeerListener listener;
        ask(listener.Port());
        auto socket = listener.Accept();
        ASSERT_NE(socket, nullptr);
        socket->Send("1");
        std::string announcement;
        while (announcement.empty() || announcement.back() < '0' || announcement.back() > '9') {
            std::string more = socket->Receive();
            ASSERT_FALSE(more.empty());
            announcement += more;
        }
        socket->Send("0");
        socket->ReceiveExactly(1000);
        socket.reset();
        ASSERT_TRUE(testsupport::WaitUntil([&] { return CountInState(ann, DirectionUpload, TransferFailed) == 1; }));
        EXPECT_TRUE(Pair("ann", MsgUploadInform, MsgUploadDoneInform, 2));
    }
    {
        // A downloader that never answers the greeting's way: no upload started.
        testpeer::PeerListener listener;
        ask(listener.Port());
        auto socket = listener.Accept();
        ASSERT_NE(socket, nullptr);
        socket->Send("X");
        EXPECT_TRUE(socket->PeerClosed());
        // Its failed row takes the place of the one before, same nick and file.
        CRemoteFile* failed = FinishedRecord(ann);
        ASSERT_NE(failed, nullptr);
        EXPECT_EQ(failed->state, TransferFailed);
        EXPECT_EQ(CountInState(ann, DirectionUpload, TransferFailed), 1);
        EXPECT_TRUE(Pair("ann", MsgUploadInform, MsgUploadDoneInform, 2));
    }
    EXPECT_EQ(server.Uploads("ann"), 0);
}

// Transfers that started and then failed or were killed: the pair still
// comes once each.
TEST_F(ServerCountsTest, TransfersThatStartAndThenFailOrAreKilledAreCountedOnce)
{
    Client& ann = MakeClient("ann");
    {
        // A direct upload killed while the downloader has stopped reading.
        const std::string content = Content(16 << 20, 57);
        const std::string full = Share(ann, "Big.mp3", content);
        auto socket = testpeer::PeerSocket::Connect("127.0.0.1", ann.listenPort);
        ASSERT_NE(socket, nullptr);
        EXPECT_EQ(socket->Receive(), "1");
        ASSERT_TRUE(
            testpeer::SendRequest(*socket, "GET", testpeer::RequestLine("peer", full, 0), testpeer::Shape::Together));
        // This one receive shows that the request was accepted. Nothing is read after it, which is
        // what stalls the upload.
        EXPECT_FALSE(socket->Receive().empty());
        ASSERT_TRUE(
            testsupport::WaitUntil([&] { return CountInState(ann, DirectionUpload, TransferTransferring) == 1; }));
        {
            // Finding the newest transfer and aborting it happen under one lock, which must be
            // released before the wait below so that the upload can change its state.
            MutexSemLock hold(ann.Transfers().Mutex());
            ann.Transfers().RequestAbort(ann.Transfers().ItemAt(ann.Transfers().Count() - 1)->transferId);
        }
        // The socket is still open and unread here, so the upload has to end through the abort
        // itself and not because the peer left.
        ASSERT_TRUE(testsupport::WaitUntil([&] { return CountInState(ann, DirectionUpload, TransferAborted) == 1; }));
        EXPECT_TRUE(Pair("ann", MsgUploadInform, MsgUploadDoneInform, 1));
    }
    {
        // A push download whose sharer closes after part of the file.
        const std::string name = "C:\\music\\Cut.mp3";
        AddVirtualSharer("vic", 0, name, 10000);
        CDownloadStart rc = DownloadFailed;
        std::thread request([&] { rc = ann.manager->RequestDownload(Result(ann, "vic", name, 10000)); });
        ASSERT_TRUE(testsupport::WaitUntil([&] { return CountInState(ann, DirectionDownload, TransferPending) == 1; }));
        auto socket = testpeer::PeerSocket::Connect("127.0.0.1", ann.listenPort);
        ASSERT_NE(socket, nullptr);
        EXPECT_EQ(socket->Receive(), "1");
        // The last field of a SEND line is the file's size, 10000, although the same helper puts
        // an offset there for a GET.
        ASSERT_TRUE(testpeer::SendRequest(*socket, "SEND", testpeer::RequestLine("vic", name, 10000),
            testpeer::Shape::Together));
        EXPECT_EQ(socket->Receive(), "0");
        // 3 + 997 = 1000 of the announced 10000 bytes. Closing the socket right after them makes
        // the transfer end short.
        socket->Send("ID3" + std::string(997, 'x'));
        socket.reset();
        request.join();
        // The request reports that the push arrived. That the file was cut off shows only in the
        // record's state, which the next line waits for.
        EXPECT_EQ(rc, DownloadPushed);
        ASSERT_TRUE(testsupport::WaitUntil([&] { return CountInState(ann, DirectionDownload, TransferFailed) == 1; }));
        EXPECT_TRUE(Pair("ann", MsgDownloadInform, MsgDownloadDoneInform, 1));
    }
    EXPECT_EQ(server.Downloads("ann"), 0);
    EXPECT_EQ(server.Uploads("ann"), 0);
}

}  // namespace
}  // namespace xfertest
