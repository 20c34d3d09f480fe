// Kill in every phase of every kind of transfer: the record is aborted at
// once, not after the socket time-out, whatever the transfer waits for.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "tests/transfer/TransferTestSupport.h"

namespace xfertest {
namespace {

class KillTest : public TransferTest {
protected:
    // Longer than any wait below: a transfer that only stops at its socket
    // time-out fails the test.
    static constexpr int PeerSeconds = 60;

    void SetUp() override
    {
        TransferTest::SetUp();
        ann = &MakeClient("ann", true);
        bob = &MakeClient("bob");
        for (Client* c : {ann, bob}) {
            c->settings.socketTimeoutSeconds = PeerSeconds;
            c->settings.pushWaitTurns = PeerSeconds;
            c->settings.pushTurnMilliseconds = 1000;
        }
    }
    void TearDown() override
    {
        over = true;
        for (std::thread& t : helpers)
            t.join();
        peers.clear();
        TransferTest::TearDown();
    }

    // The newest record of that direction, once it is in that state.
    static CRemoteFile* NewestIn(Client& c, uint8_t direction, uint8_t state)
    {
        CRemoteFile* found = nullptr;
        testsupport::WaitUntil([&] {
            MutexSemLock hold(c.Transfers().Mutex());
            found = nullptr;
            for (int i = c.Transfers().Count() - 1; i >= 0 && !found; --i)
                if (c.Transfers().ItemAt(i)->direction == direction)
                    found = c.Transfers().ItemAt(i);
            return found && found->state == state;
        });
        return found && found->state == state ? found : nullptr;
    }

    // Once the record's count stands still: its send waits for a peer that
    // does not read.
    static bool Stalled(CRemoteFile* record)
    {
        return record && testsupport::WaitUntil([&] {
            int32_t before = record->bytesDone;
            // Standing still is seen only over a span of time.
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            return before > 0 && record->bytesDone == before;
        });
    }

    // Runs a download request of bob's on a thread of its own, as the
    // Search page does; its result lands in requestResult.
    void RequestOnThread(const std::string& sharer, const std::string& fileName, size_t size)
    {
        CRemoteFile result = Result(*bob, sharer, fileName, size);
        helpers.emplace_back([this, result] { requestResult = bob->manager->RequestDownload(result); });
    }

    // A peer that accepts one connection and runs the script on it.
    int Peer(ScriptedSharer::Script script)
    {
        peers.push_back(std::make_unique<ScriptedSharer>(std::move(script)));
        return peers.back()->Port();
    }

    void UntilOver()
    {
        testsupport::WaitUntil([&] { return over.load(); }, PeerSeconds * 1000);
    }

    Client* ann = nullptr;
    Client* bob = nullptr;
    std::atomic<bool> over{false};
    std::atomic<int> requestResult{-1};
    std::vector<std::thread> helpers;
    std::vector<std::unique_ptr<ScriptedSharer>> peers;
};

// A file of 32 MB fills any socket buffer: an upload to a peer that does
// not read waits in its send.
constexpr size_t BigFile = 32 << 20;

TEST_F(KillTest, EveryKindOfTransferStopsAtOnceInEveryPhase)
{
    struct Case {
        const char* name;
        // Starts the transfer; returns its record once in the phase to kill.
        std::function<CRemoteFile*()> start;
        Client* owner;
        int requestResult;  // the CDownloadStart a blocked RequestDownload returns; -1 none
    };
    const std::string shared = Share(*ann, "Pushed.mp3", Content(BigFile, 3));
    const std::string uploaded = Share(*bob, "Uploaded.mp3", Content(BigFile, 4));
    const Case cases[] = {
        {"direct download, waiting for the greeting",
            [&] {
                int port = Peer([&](NetTcpSocket&) { UntilOver(); });
                AddVirtualSharer("vic", port, "C:\\music\\Greeting.mp3", 1000);
                RequestOnThread("vic", "C:\\music\\Greeting.mp3", 1000);
                return NewestIn(*bob, DirectionDownload, TransferConnecting);
            },
            bob, DownloadKilled},
        {"direct download, receiving from a sharer that went silent",
            [&] {
                int port = Peer([&](NetTcpSocket& s) {
                    ReadGetRequest(s);
                    SendBytes(s, "100000");
                    SendBytes(s, Content(10000, 5));
                    UntilOver();
                });
                AddVirtualSharer("vic", port, "C:\\music\\Silent.mp3", 100000);
                EXPECT_EQ(bob->manager->RequestDownload(Result(*bob, "vic", "C:\\music\\Silent.mp3", 100000)),
                    DownloadDirect);
                CRemoteFile* record = NewestIn(*bob, DirectionDownload, TransferTransferring);
                EXPECT_TRUE(record && testsupport::WaitUntil([&] { return record->bytesDone == 10000; }));
                return record;
            },
            bob, -1},
        {"waiting for a push that does not come",
            [&] {
                AddVirtualSharer("vic", 0, "C:\\music\\Never.mp3", 1000);
                RequestOnThread("vic", "C:\\music\\Never.mp3", 1000);
                return NewestIn(*bob, DirectionDownload, TransferPending);
            },
            bob, DownloadKilled},
        {"pushed download, receiving from a sharer that went silent",
            [&] {
                AddVirtualSharer("vic", 0, "C:\\music\\Stalled.mp3", 100000);
                RequestOnThread("vic", "C:\\music\\Stalled.mp3", 100000);
                EXPECT_NE(NewestIn(*bob, DirectionDownload, TransferPending), nullptr);
                helpers.emplace_back([&] {
                    NetTcpSocket s;
                    s.SetTimeout(PeerSeconds);
                    if (s.Connect("127.0.0.1", bob->listenPort) != 0)
                        return;
                    Receive(s);
                    SendWordThenRequest(s, "SEND", "vic \"C:\\music\\Stalled.mp3\" 100000");
                    Receive(s);
                    SendBytes(s, Content(5000, 6));
                    UntilOver();
                });
                CRemoteFile* record = NewestIn(*bob, DirectionDownload, TransferTransferring);
                EXPECT_TRUE(record && testsupport::WaitUntil([&] { return record->bytesDone == 5000; }));
                return record;
            },
            bob, DownloadPushed},
        {"upload to a peer that does not read",
            [&] {
                helpers.emplace_back([&] {
                    NetTcpSocket s;
                    s.SetTimeout(PeerSeconds);
                    if (s.Connect("127.0.0.1", bob->listenPort) != 0)
                        return;
                    Receive(s);
                    SendWordThenRequest(s, "GET", "raw \"" + uploaded + "\" 0");
                    UntilOver();
                });
                CRemoteFile* record = NewestIn(*bob, DirectionUpload, TransferTransferring);
                EXPECT_TRUE(Stalled(record));
                return record;
            },
            bob, -1},
        {"push upload, waiting for the greeting",
            [&] {
                int port = Peer([&](NetTcpSocket&) { UntilOver(); });
                server.SendTo("ann", MsgAltDownloadAck,
                    "bob 16777343 " + std::to_string(port) + " \"" + shared + "\" " + TestMd5 + " 1000 0");
                return NewestIn(*ann, DirectionUpload, TransferConnecting);
            },
            ann, -1},
        {"push upload to a peer that does not read",
            [&] {
                int port = Peer([&](NetTcpSocket& s) {
                    SendBytes(s, "1");
                    Receive(s);  // "SEND"
                    Receive(s);  // the announcement
                    SendBytes(s, "0");
                    UntilOver();
                });
                server.SendTo("ann", MsgAltDownloadAck,
                    "bob 16777343 " + std::to_string(port) + " \"" + shared + "\" " + TestMd5 + " 1000 0");
                CRemoteFile* record = NewestIn(*ann, DirectionUpload, TransferTransferring);
                EXPECT_TRUE(Stalled(record));
                return record;
            },
            ann, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        requestResult = -1;
        CRemoteFile* record = c.start();
        ASSERT_NE(record, nullptr);
        auto start = std::chrono::steady_clock::now();
        c.owner->manager->Kill(record->transferId);
        // Well below the peers' time-out; Kill is meant to take well under a second.
        EXPECT_TRUE(testsupport::WaitUntil([&] { return record->state >= TransferComplete; }, 3000));
        EXPECT_EQ(record->state, TransferAborted) << record->errorText.Text();
        std::cout
            << "[ killed   ] " << c.name << " in "
            << std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count()
            << " ms\n";
        if (c.requestResult >= 0) {
            EXPECT_TRUE(testsupport::WaitUntil([&] { return requestResult.load() >= 0; }, 3000));
            EXPECT_EQ(requestResult.load(), c.requestResult);
        }
    }
}

}  // namespace
}  // namespace xfertest
