// A busy sharer: the download it refuses (620, its queue is full) waits in
// the program's queue as "Retrying in ...", with the reason in the row and
// at the head of the row's menu; it stays there across a restart of the
// program, and completes by itself once the sharer has a free slot again.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "tests/e2e/DrivenClient.h"
#include "tests/e2e/OneClientScene.h"
#include "tests/e2e/ScenarioUser.h"
#include "tests/e2e/TestFiles.h"
#include "tests/e2e/driver/DriverProtocol.h"
#include "tests/peer/PeerServerLink.h"
#include "tests/peer/PeerTransfers.h"
#include "tests/support/Polling.h"
#include "tests/support/TempDirectory.h"
#include "tests/testserver/NapsterTestServer.h"

namespace e2e {
namespace {

using e2edriver::Quote;

const std::string Song = "Busy Band - Queue Song.mp3";
const std::string SharedPath = "C:\\music\\" + Song;

// The sharer as another client plays it: every download request refused
// with its queue limit until it has a slot, then one served.
class BusySharer {
public:
    BusySharer(testpeer::PeerServerLink& server, testpeer::PeerListener& listener, std::string file)
        : link(server), data(listener), content(std::move(file)), worker([this] { Run(); })
    {
    }
    ~BusySharer()
    {
        stop = true;
        worker.join();
    }
    void FreeASlot() { slotFree = true; }
    int Refused() const { return refused; }
    bool Served() const { return served; }

private:
    void Run()
    {
        while (!stop && !served) {
            testpeer::ServerMessage asked;
            if (!link.Wait(607, asked, 200))
                continue;
            auto f = testpeer::PayloadFields(asked.payload);
            if (f.size() < 2)
                continue;
            if (!slotFree) {
                link.Send(619, f[0] + " \"" + f[1] + "\" 1");
                ++refused;
                continue;
            }
            link.Send(608, asked.payload);
            testpeer::SharerScript script;
            script.content = content;
            served = testpeer::ServeOneGet(data, script, 20000).served;
        }
    }

    testpeer::PeerServerLink& link;
    testpeer::PeerListener& data;
    const std::string content;
    std::atomic<bool> stop{false};
    std::atomic<bool> slotFree{false};
    std::atomic<int> refused{0};
    std::atomic<bool> served{false};
    std::thread worker;
};

class QueueScene : public OneClientScene {
protected:
    QueueScene() : OneClientScene("quendrix-e2e-queue") {}
    void Prepare() override
    {
        server.AddUser("busy", "busysecret");
        // The first retry pause shortened from 30 s to 1 s (1, 2, 4, 10 s...).
        const std::string config = root + "/ann/config";
        ASSERT_EQ(mkdir((root + "/ann").c_str(), 0700), 0);
        ASSERT_EQ(mkdir(config.c_str(), 0700), 0);
        const std::string ini = "[Quendrix]\nRetryPauseSeconds=1\n";
        int fd = open((config + "/Quendrix.ini").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(write(fd, ini.data(), ini.size()), static_cast<ssize_t>(ini.size()));
        close(fd);
    }
};

TEST_F(QueueScene, ARefusedDownloadWaitsSurvivesARestartAndCompletesWhenASlotIsFree)
{
    DrivenClient& a = client;
    REQUIRE_CONTROL(a, "200", "1053", "The Login page");
    ASSERT_TRUE(Configure(ann));
    ASSERT_TRUE(Register(ann, "127.0.0.1:" + std::to_string(server.Port())));
    ASSERT_TRUE(Login(ann, 0));

    testpeer::PeerListener data;
    testpeer::PeerServerLink link;
    ASSERT_TRUE(link.Login(server.Port(), "busy", "busysecret", data.Port()));
    std::string content = "ID3";
    for (int i = 0; content.size() < 300000; ++i)
        content += static_cast<char>('a' + i % 26);
    const std::string size = std::to_string(content.size());
    ASSERT_TRUE(
        link.Send(100, Quote(SharedPath) + " 0123456789abcdef0123456789abcdef-" + size + " " + size + " 128 44100 25"));
    ASSERT_TRUE(server.WaitFor([&] { return server.SharedCount("busy") == 1; }, 10000));
    BusySharer sharer(link, data, content);

    // 1. Refused: the row waits for a retry and says why, in the row and
    //    at the head of its menu.
    ASSERT_TRUE(Search(ann, "Queue Song", Song));
    ASSERT_TRUE(Do(a, "dblclick 110 115 1 " + Quote(Song)));
    std::string rows;
    ASSERT_TRUE(WaitFor(a, 20000, Song + "\tbusy\tRetrying in ", "rows 305 344", &rows)) << rows;
    EXPECT_NE(std::string::npos, rows.find("No more downloads allowed")) << rows;
    EXPECT_GE(sharer.Refused(), 1);
    ASSERT_TRUE(Do(a, "clearboxes"));
    ASSERT_TRUE(Do(a, "rclick 305 344 0 " + Quote(Song)));
    std::string popups;
    ASSERT_TRUE(Do(a, "popups", &popups));
    EXPECT_NE(std::string::npos, popups.find("heading:No more downloads allowed")) << popups;

    // 2. It waits on in the queue across a restart, partial file and all.
    ASSERT_TRUE(Do(a, "quit"));
    ASSERT_TRUE(a.WaitExit(30000)) << "the program did not end while a download waited";
    std::string why;
    ASSERT_TRUE(a.Start(root + "/ann", why)) << why;
    ASSERT_TRUE(WaitFor(a, 10000, Song + "\tbusy\t", "rows 305 344", &rows)) << "the queue was lost: " << rows;
    ASSERT_TRUE(Login(ann, 0));
    const int before = sharer.Refused();
    ASSERT_TRUE(testsupport::WaitUntil([&] { return sharer.Refused() > before; }, 20000))
        << "no attempt after the login";
    ASSERT_TRUE(WaitFor(a, 20000, Song + "\tbusy\tRetrying in ", "rows 305 344", &rows)) << rows;

    // 3. The sharer has a slot again: the next retry gets the file.
    sharer.FreeASlot();
    ASSERT_TRUE(WaitFor(a, 60000, Song + "\tbusy\tDownload Complete", "rows 305 344", &rows)) << rows;
    EXPECT_TRUE(sharer.Served());
    EXPECT_TRUE(ReadWhole(a.DownloadDir() + "/" + Song) == content) << "the downloaded bytes differ";
}

}  // namespace
}  // namespace e2e
