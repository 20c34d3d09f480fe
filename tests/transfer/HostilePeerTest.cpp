// Peers and servers that try to use up the upload server: connections that
// never finish their request, floods of idle connections, a process out of
// descriptors, and a server forging push requests.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "net/SocketErrorText.h"
#include "tests/transfer/TransferTestSupport.h"

namespace xfertest {
namespace {

class HostilePeerTest : public TransferTest {
protected:
    // Longer than any wait below, so that only the request deadline can
    // end a connection.
    static constexpr int LongSeconds = 60;

    static std::unique_ptr<NetTcpSocket> Greeted(int port)
    {
        auto s = std::make_unique<NetTcpSocket>();
        s->SetTimeout(10);
        if (s->Connect("127.0.0.1", port) != 0 || Receive(*s) != "1")
            return nullptr;
        return s;
    }

    // -1 once the other side closed, 10060 when it is still open.
    static int WhenClosed(NetTcpSocket& s, int seconds)
    {
        s.SetTimeout(seconds);
        char byte;
        int got = 0;
        int rc = 0;
        while ((rc = s.Receive(&byte, 1, &got)) == 0) {
        }
        return rc;
    }
};

TEST_F(HostilePeerTest, ARequestNotWholeInTimeIsDropped)
{
    Client& ann = MakeClient("ann");
    ann.settings.socketTimeoutSeconds = LongSeconds;
    ann.settings.requestSeconds = 1;
    const std::string content = Content(3000, 51);
    const std::string full = Share(ann, "Slow.mp3", content);

    // Nothing at all; the word alone; a line dripping a byte at a time,
    // each byte well inside any per-receive time-out.
    auto silent = Greeted(ann.listenPort);
    auto wordOnly = Greeted(ann.listenPort);
    auto dripping = Greeted(ann.listenPort);
    ASSERT_TRUE(silent && wordOnly && dripping);
    SendBytes(*wordOnly, "GET");
    SendBytes(*dripping, "GET");
    std::atomic<bool> dripStop{false};
    std::thread drip([&] {
        for (char c : std::string("ann \"" + full + "\"")) {
            if (dripStop || !SendBytes(*dripping, std::string(1, c)))
                return;
            // A byte at a time: the slow request is the case.
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    });
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(WhenClosed(*silent, 10), SocketConnectionClosed);
    EXPECT_EQ(WhenClosed(*wordOnly, 10), SocketConnectionClosed);
    EXPECT_EQ(WhenClosed(*dripping, 10), SocketConnectionClosed);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    dripStop = true;
    drip.join();

    // A request that comes whole in time is served however long it runs.
    auto prompt = Greeted(ann.listenPort);
    ASSERT_TRUE(prompt);
    SendWordThenRequest(*prompt, "GET", "ann \"" + full + "\" 0");
    EXPECT_EQ(ReceiveAll(*prompt), std::to_string(content.size()) + content);
}

TEST_F(HostilePeerTest, IdleConnectionsAreBoundedAndTheOldestMakeRoom)
{
    Client& ann = MakeClient("ann");
    ann.settings.socketTimeoutSeconds = LongSeconds;
    ann.settings.requestSeconds = LongSeconds;
    constexpr int Extra = 20;
    std::vector<std::unique_ptr<NetTcpSocket>> idle;
    for (int i = 0; i < CTransferManager::MaxWaitingConnections + Extra; ++i) {
        idle.push_back(Greeted(ann.listenPort));
        ASSERT_TRUE(idle.back()) << i;
    }
    int closed = 0;
    for (int i = 0; i < Extra; ++i)
        closed += WhenClosed(*idle[static_cast<size_t>(i)], 5) == SocketConnectionClosed;
    EXPECT_EQ(closed, Extra) << "the oldest are dropped";
    EXPECT_EQ(WhenClosed(*idle.back(), 1), SocketTimedOut) << "the newest still waits";
    EXPECT_TRUE(LogHas("Too many connections waiting for their request, the oldest is dropped"));
}

TEST_F(HostilePeerTest, RunningOutOfDescriptorsIsAnErrorInTheLog)
{
    Client& ann = MakeClient("ann");
    const std::string full = Share(ann, "Later.mp3", Content(1000, 52));
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &old), 0);

    // The connecting socket first, then every descriptor left is taken, so
    // that the upload server cannot accept.
    NetTcpSocket client;
    client.SetTimeout(10);
    // The log is read through a descriptor opened beforehand.
    int log = ::open(CNapsterServer::LogFileName, O_RDONLY | O_CLOEXEC);
    ASSERT_GE(log, 0);
    auto logHas = [log](const std::string& text) {
        std::string all(1 << 20, '\0');
        ssize_t n = ::pread(log, all.data(), all.size(), 0);
        return n > 0 && all.substr(0, static_cast<size_t>(n)).find(text) != std::string::npos;
    };
    std::vector<int> taken;
    int highest = 0;
    for (int fd = 0; fd < 4096; ++fd)
        if (fcntl(fd, F_GETFD) != -1)
            highest = fd;
    rlimit tight = old;
    tight.rlim_cur = static_cast<rlim_t>(highest + 20);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &tight), 0);
    for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;)
        taken.push_back(fd);
    int rc = client.Connect("127.0.0.1", ann.listenPort);
    bool logged =
        testsupport::WaitUntil([&] { return logHas("Unable to accept connection: Too many open files"); }, 5000);
    for (int fd : taken)
        ::close(fd);
    setrlimit(RLIMIT_NOFILE, &old);
    ::close(log);
    ASSERT_EQ(rc, 0) << "the connection waits in the listen queue";
    EXPECT_TRUE(logged);

    // With descriptors back, the waiting peer is served.
    EXPECT_EQ(Receive(client), "1");
    SendWordThenRequest(client, "GET", "ann \"" + full + "\" 0");
    EXPECT_EQ(ReceiveAll(client).size(), 4u + 1000u);
    EXPECT_TRUE(LogHas("Accepting connections again"));
}

TEST_F(HostilePeerTest, AFloodOfForgedPushRequestsStartsFewPushUploads)
{
    Client& ann = MakeClient("ann", true);
    ann.settings.socketTimeoutSeconds = LongSeconds;
    ann.session->Settings().maxUploads = 1000;  // only the start bound holds
    const std::string full = Share(ann, "Wanted.mp3", Content(1000, 53));
    // A "downloader" that never accepts: each push upload waits to connect
    // or for a greeting.
    NetTcpSocket sink;
    ASSERT_EQ(sink.Listen(0), 0);
    const std::string request =
        "bob 16777343 " + std::to_string(sink.LocalPort()) + " \"" + full + "\" " + TestMd5 + " 1000 0";
    constexpr int Forged = 300;
    for (int i = 0; i < Forged; ++i)
        server.SendTo("ann", MsgAltDownloadAck, request);
    EXPECT_TRUE(LogHas("push uploads are starting"));
    EXPECT_TRUE(testsupport::WaitUntil([&] {
        MutexSemLock hold(ann.Transfers().Mutex());
        return ann.Transfers().Count() == CTransferManager::MaxStartingPushUploads;
    }));
    // Every forged request has been read: the count no longer grows.
    server.SendTo("ann", MsgAltDownloadAck, request);
    EXPECT_TRUE(testsupport::WaitUntil([&] {
        std::string log = Log();
        size_t n = 0;
        for (size_t at = log.find("push uploads are starting"); at != std::string::npos;
             at = log.find("push uploads are starting", at + 1))
            ++n;
        return n == static_cast<size_t>(Forged + 1 - CTransferManager::MaxStartingPushUploads);
    }));
    MutexSemLock hold(ann.Transfers().Mutex());
    EXPECT_EQ(ann.Transfers().Count(), CTransferManager::MaxStartingPushUploads);
}

// Forged push requests whose downloader refuses the connection at once:
// each fails, and the failed rows collapse (one per nick and file) and stay
// bounded in all instead of one row per request.
TEST_F(HostilePeerTest, AFloodOfFailingPushUploadsLeavesFewRows)
{
    Client& ann = MakeClient("ann", true);
    ann.session->Settings().maxUploads = 1000;
    const std::string full = Share(ann, "Wanted.mp3", Content(1000, 55));
    const std::string tail = " 16777343 " + std::to_string(FreePort()) + " \"" + full + "\" " + TestMd5 + " 1000 0";
    constexpr int Forged = 1000;
    for (int i = 0; i < Forged; ++i) {
        server.SendTo("ann", MsgAltDownloadAck, "bob" + tail);
        server.SendTo("ann", MsgAltDownloadAck, "n" + std::to_string(i) + tail);
    }
    // Messages are handled in order: once these figures are in, every
    // request was dealt with; then the last pushes end.
    server.SendTo("ann", MsgStats, "7 70 700");
    ASSERT_TRUE(
        testsupport::WaitUntil([&] { return std::string(ann.session->Statistics().Text()) == "7 70 700"; }, 60000));
    ASSERT_TRUE(testsupport::WaitUntil([&] {
        int all = 0;
        int bob = 0;
        ann.Transfers().CountUploads("bob", &all, &bob);
        return all == 0;
    }));
    MutexSemLock hold(ann.Transfers().Mutex());
    EXPECT_LE(ann.Transfers().Count(), CTransferList::MaxFailedUploadRows + CTransferManager::MaxStartingPushUploads);
    int bobRows = 0;
    for (int i = 0; i < ann.Transfers().Count(); ++i)
        bobRows += std::string(ann.Transfers().ItemAt(i)->nick.Text()) == "bob";
    EXPECT_LE(bobRows, CTransferManager::MaxStartingPushUploads);
}

// Connection threads have a bound: at it, a newcomer waits in the listen
// queue, ungreeted, and is served as soon as a connection ends.
TEST_F(HostilePeerTest, ConnectionThreadsAreBoundedAndNewcomersWaitTheirTurn)
{
    Client& ann = MakeClient("ann");
    ann.settings.socketTimeoutSeconds = LongSeconds;
    ann.settings.connectionThreadLimit = 3;
    ann.session->Settings().maxUploads = 10;
    const std::string content = Content(16 << 20, 57);
    const std::string full = Share(ann, "Held.mp3", content);
    // Three uploads to downloaders that read nothing hold three threads.
    std::vector<std::unique_ptr<NetTcpSocket>> held;
    for (int i = 0; i < 3; ++i) {
        held.push_back(Greeted(ann.listenPort));
        ASSERT_TRUE(held.back());
        SendWordThenRequest(*held.back(), "GET", "peer" + std::to_string(i) + " \"" + full + "\" 0");
    }
    ASSERT_TRUE(testsupport::WaitUntil([&] { return ann.manager->ConnectionThreads() == 3; }));
    NetTcpSocket late;
    late.SetTimeout(1);
    ASSERT_EQ(late.Connect("127.0.0.1", ann.listenPort), 0) << "the listen queue takes it";
    EXPECT_EQ(WhenClosed(late, 1), SocketTimedOut) << "no greeting while the threads are at their bound";
    EXPECT_TRUE(LogHas("Too many connections at once"));
    EXPECT_EQ(ann.manager->ConnectionThreads(), 3);
    held.pop_back();
    late.SetTimeout(10);
    EXPECT_EQ(Receive(late), "1");
}

}  // namespace
}  // namespace xfertest
