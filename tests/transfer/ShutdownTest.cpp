// Destroying a manager (and then its session) while transfers run: every
// thread it started ends first, so nothing touches a freed record. Run
// under AddressSanitizer to see it.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <atomic>
#include <chrono>
#include <thread>

#include "tests/transfer/TransferTestSupport.h"

namespace xfertest {
namespace {

class ShutdownTest : public TransferTest {
protected:
    // Milliseconds the destruction of the client took.
    int Destroy(const std::string& nick)
    {
        auto start = std::chrono::steady_clock::now();
        // Resetting the pointer destroys the client but leaves its entry in the map. A reference
        // obtained from MakeClient is dangling from here on and must not be used again.
        clients[nick].reset();
        return static_cast<int>(
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
    }
};

TEST_F(ShutdownTest, DuringADownloadFromAStalledSharer)
{
    Client& bob = MakeClient("bob");
    const std::string content = Content(100000, 41);
    std::atomic<bool> done{false};
    ScriptedSharer sharer([&](NetTcpSocket& s) {
        ReadGetRequest(s);
        SendBytes(s, std::to_string(content.size()));
        SendBytes(s, content.substr(0, 10000));
        // Keeps the connection open without sending more. The 4 seconds are twice the time allowed
        // for the destruction, so the download cannot finish in time merely because the sharer
        // gave up.
        testsupport::WaitUntil([&] { return done.load(); }, 4000);
    });
    AddVirtualSharer("vic", sharer.Port(), "C:\\music\\Stall.mp3", content.size());
    ASSERT_EQ(bob.manager->RequestDownload(Result(bob, "vic", "C:\\music\\Stall.mp3", content.size())), DownloadDirect);
    // Once all 10000 bytes sent are accounted for, the download is waiting for data that does not
    // come, which is the state the destruction has to interrupt. The lock is needed because the
    // transfer's thread updates this number.
    ASSERT_TRUE(testsupport::WaitUntil([&] {
        MutexSemLock hold(bob.Transfers().Mutex());
        return bob.Transfers().ItemAt(0)->bytesDone == 10000;
    }));
    EXPECT_LT(Destroy("bob"), 2000);
    done = true;
}

TEST_F(ShutdownTest, DuringAnUploadToAPeerThatDoesNotRead)
{
    Client& ann = MakeClient("ann");
    // The file is large enough to fill the socket buffers, so the upload is blocked in sending,
    // not finished, when its client is destroyed.
    const std::string full = Share(ann, "Huge.mp3", Content(16 << 20, 43));
    NetTcpSocket s;
    s.SetTimeout(5);
    ASSERT_EQ(s.Connect("127.0.0.1", ann.listenPort), 0);
    Receive(s);
    SendWordThenRequest(s, "GET", "raw \"" + full + "\" 0");
    ASSERT_TRUE(testsupport::WaitUntil([&] { return CountInState(ann, DirectionUpload, TransferTransferring) == 1; }));
    EXPECT_LT(Destroy("ann"), 2000);
    ReceiveAll(s);
}

TEST_F(ShutdownTest, DuringAPushWaitAndWithIdleConnections)
{
    Client& bob = MakeClient("bob");
    // So many turns keep the request from timing out by itself; it must end because the manager
    // goes away.
    bob.settings.pushWaitTurns = 100;
    AddVirtualSharer("vic", 0, "C:\\music\\Never.mp3", 1000);
    std::vector<std::unique_ptr<NetTcpSocket>> idle;
    // These connections never send a word, so the manager is left with peers that are connected
    // but have asked for nothing, and it must not wait for them.
    for (int i = 0; i < 5; ++i) {
        idle.push_back(std::make_unique<NetTcpSocket>());
        idle.back()->Connect("127.0.0.1", bob.listenPort);
    }
    // The request thread gets the plain pointer, because the reset below changes `bob.manager`
    // while that thread may be using it.
    CTransferManager* manager = bob.manager.get();
    // The starting value differs from the expected DownloadFailed, so the check at the end proves
    // that the request returned and set it.
    CDownloadStart rc = DownloadDirect;
    std::thread request([&] { rc = manager->RequestDownload(Result(bob, "vic", "C:\\music\\Never.mp3", 1000)); });
    ASSERT_TRUE(testsupport::WaitUntil([&] { return CountInState(bob, DirectionDownload, TransferPending) == 1; }));
    auto start = std::chrono::steady_clock::now();
    bob.manager.reset();  // the session stays; the waiting request gives up
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    request.join();
    EXPECT_EQ(rc, DownloadFailed);
}

TEST_F(ShutdownTest, DuringAPushUploadAndAfterwardsTheSessionRefusesUploads)
{
    Client& ann = MakeClient("ann", true);
    Client& bob = MakeClient("bob");
    const std::string full = Share(ann, "Later.mp3", Content(1000, 45));
    std::atomic<bool> done{false};
    // The scripted sharer serves as the downloader here. It greets and takes the word, then stays
    // silent, which holds ann's upload in the connecting state.
    ScriptedSharer downloader([&](NetTcpSocket& s) {
        SendBytes(s, "1");
        Receive(s);  // "SEND"; the announcement is never answered
        testsupport::WaitUntil([&] { return done.load(); }, 4000);
    });
    server.SendTo("ann", MsgAltDownloadAck,
        "bob 16777343 " + std::to_string(downloader.Port()) + " \"" + full + "\" " + TestMd5 + " 1000 0");
    ASSERT_TRUE(testsupport::WaitUntil([&] { return CountInState(ann, DirectionUpload, TransferConnecting) == 1; }));
    auto start = std::chrono::steady_clock::now();
    ann.manager.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    // Lets the silent peer go before the second half, which needs only the session that ann still
    // has.
    done = true;

    // Without its manager the session still answers 607, with a refusal.
    EXPECT_EQ(bob.manager->RequestDownload(Result(bob, "ann", full, 1000)), DownloadFailed);
    EXPECT_STREQ(bob.manager->ErrorText().Text(), "No more downloads allowed");
}

}  // namespace
}  // namespace xfertest
