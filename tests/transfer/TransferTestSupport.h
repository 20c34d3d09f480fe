// SPDX-License-Identifier: GPL-2.0-or-later
// Fixtures of the transfer tests: a sandbox that is the current directory
// (sessions write their upload log there), two sessions with their
// transfer managers against the in-process test server, scripted peers on
// loopback, and helpers to make, announce and compare files.
#pragma once

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include "foundation/Paths.h"
#include "net/NetTcpSocket.h"
#include "protocol/NapsterMessage.h"
#include "protocol/NapsterServer.h"
#include "protocol/RemoteFile.h"
#include "tests/support/FileBytes.h"
#include "tests/support/LoopbackPort.h"
#include "tests/support/Polling.h"
#include "tests/support/ProgramPath.h"
#include "tests/support/TempDirectory.h"
#include "tests/testserver/NapsterTestServer.h"
#include "transfer/TransferManager.h"
#include "transfer/TransferSettings.h"

namespace xfertest {

using testsupport::ReadFile;
using testsupport::WriteFile;

// Bytes that differ from block to block, so a misplaced block shows.
inline std::string Content(size_t size, unsigned seed = 1)
{
    std::string s(size, '\0');
    uint32_t x = seed * 2654435761u + 1;
    for (size_t i = 0; i < size; ++i) {
        x = x * 1103515245u + 12345u;
        s[i] = static_cast<char>(x >> 16);
    }
    return s;
}

// Equal bytes, reported by size and first difference rather than dumped.
inline ::testing::AssertionResult SameBytes(const std::string& actual, const std::string& expected)
{
    if (actual == expected)
        return ::testing::AssertionSuccess();
    size_t i = 0;
    while (i < actual.size() && i < expected.size() && actual[i] == expected[i])
        ++i;
    return ::testing::AssertionFailure() << actual.size() << " bytes, expected " << expected.size()
                                         << ", first difference at " << i;
}

using testsupport::FreePort;
using testsupport::ProgramPath;

// A peer that accepts one connection on loopback and runs a script on it.
class ScriptedSharer {
public:
    using Script = std::function<void(NetTcpSocket& downloader)>;

    explicit ScriptedSharer(Script script)
    {
        listener.Listen(0);
        port = listener.LocalPort();
        thread = std::thread([this, s = std::move(script)] {
            std::unique_ptr<NetTcpSocket> client = listener.Accept(port);
            if (client) {
                client->SetTimeout(5);
                s(*client);
            }
        });
    }
    ~ScriptedSharer()
    {
        ::shutdown(listener.Handle(), SHUT_RDWR);
        thread.join();
    }
    int Port() const { return port; }

private:
    NetTcpSocket listener;
    int port = 0;
    std::thread thread;
};

inline std::string Receive(NetTcpSocket& socket, int size = 4096)
{
    std::string buffer(static_cast<size_t>(size), '\0');
    int got = 0;
    if (socket.Receive(buffer.data(), size, &got) != 0)
        return std::string();
    buffer.resize(static_cast<size_t>(got));
    return buffer;
}

inline bool SendBytes(NetTcpSocket& socket, const std::string& bytes)
{
    return socket.Send(bytes.data(), static_cast<int>(bytes.size())) == 0;
}

// A peer's request: the word ("GET" or "SEND") and the request line in
// packets of their own, as peers send them.
inline bool SendWordThenRequest(NetTcpSocket& socket, const char* word, const std::string& line)
{
    if (!SendBytes(socket, word))
        return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return SendBytes(socket, line);
}

// Everything until the other side closes or goes quiet.
inline std::string ReceiveAll(NetTcpSocket& socket)
{
    std::string all;
    char buffer[65536];
    int got = 0;
    while (socket.Receive(buffer, sizeof buffer, &got) == 0)
        all.append(buffer, static_cast<size_t>(got));
    return all;
}

// The sharer's side of a GET: greets, then returns the request line (the
// downloader sends "GET" alone first; both may still arrive together).
inline std::string ReadGetRequest(NetTcpSocket& socket)
{
    SendBytes(socket, "1");
    std::string first = Receive(socket);
    if (first != "GET")
        return first.rfind("GET", 0) == 0 ? first.substr(3) : std::string();
    return Receive(socket);
}

// The signature text every announced test file carries.
constexpr const char* TestMd5 = "0123456789abcdef0123456789abcdef";

// One client: session, settings and transfer manager, logged in.
struct Client {
    CTransferSettings settings;
    std::unique_ptr<CNapsterServer> session;
    std::unique_ptr<CTransferManager> manager;
    std::string downloads;  // POSIX path of the download directory
    int listenPort = 0;

    CTransferList& Transfers() { return manager->Transfers(); }
};

class TransferTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        sandbox.emplace("quendrix-xfer");
        ASSERT_TRUE(sandbox->Enter());
        dir = sandbox->Root();
        std::filesystem::create_directories(dir / "share");
        ASSERT_TRUE(server.Start());
    }
    void TearDown() override
    {
        clients.clear();
        server.Stop();
        sandbox.reset();
    }

    CNapsterSettings SessionSettings(bool firewalled)
    {
        CNapsterSettings s;
        s.metaServerHost = "127.0.0.1";
        s.metaServerPort = server.MetaPort();
        s.replySeconds = 3;
        s.pollMilliseconds = 10;
        s.socketTimeoutSeconds = 5;
        s.firewalled = firewalled;
        return s;
    }

    // Makes the client anew under the same nick; its download directory stays.
    Client& MakeClient(const std::string& nick, bool firewalled = false)
    {
        auto& slot = clients[nick];
        if (slot) {
            slot.reset();
            EXPECT_TRUE(testsupport::WaitUntil([&] { return !server.IsOnline(nick); }, 5000));
        }
        slot = std::make_unique<Client>();
        Client& c = *slot;
        c.downloads = (dir / ("downloads-" + nick)).string();
        std::filesystem::create_directories(c.downloads);
        c.settings.SetDownloadDirectory(ProgramPath(c.downloads).c_str());
        c.settings.socketTimeoutSeconds = 5;
        c.settings.pushWaitTurns = 10;
        c.settings.pushTurnMilliseconds = 300;
        c.settings.pingTimeLimitMs = 2000;
        c.settings.replySeconds = 5;
        c.session = std::make_unique<CNapsterServer>(SessionSettings(firewalled));
        c.manager = std::make_unique<CTransferManager>(*c.session, c.settings);
        if (!firewalled) {
            c.listenPort = FreePort();
            EXPECT_TRUE(c.manager->StartUploadListener(c.listenPort));
            c.session->Settings().listenPort = c.listenPort;
        }
        Estring text = ("127.0.0.1:" + std::to_string(server.Port())).c_str();
        EXPECT_TRUE(c.session->Connect(text));
        EXPECT_TRUE(c.session->Login(nick.c_str(), "secret"));
        EXPECT_TRUE(server.WaitForLogin(nick, 5000));
        return c;
    }

    // Writes a file into share/ and announces it; returns its program path.
    std::string Share(Client& c, const std::string& name, const std::string& content)
    {
        std::string posix = (dir / "share" / name).string();
        WriteFile(posix, content);
        std::string full = ProgramPath(posix);
        std::string size = std::to_string(content.size());
        int before = server.SharedCount(c.session->Nick().Text());
        const Estring payload = ("\"" + full + "\" " + TestMd5 + "-" + size + " " + size + " 128 44100 281").c_str();
        c.session->Send(CNapsterMessage(MsgAddFile, payload));
        c.session->AddShared(full.c_str(), payload);
        EXPECT_TRUE(
            testsupport::WaitUntil([&] { return server.SharedCount(c.session->Nick().Text()) > before; }, 5000));
        return full;
    }

    // The search result a client would hold for a file of a sharer.
    static CRemoteFile Result(Client& downloader, const std::string& sharer, const std::string& fileName, size_t size)
    {
        std::string payload = "\"" + fileName + "\" " + TestMd5 + "-" + std::to_string(size) + " "
                              + std::to_string(size) + " 128 44100 281 " + sharer + " 16777343 0";
        return CRemoteFile(downloader.session.get(), CNapsterMessage(MsgFound, payload.c_str()), "tune search");
    }

    // The newest record of the list, waited for to reach a final state.
    static CRemoteFile* FinishedRecord(Client& c, int timeoutMs = 15000)
    {
        CRemoteFile* record = nullptr;
        testsupport::WaitUntil(
            [&] {
                MutexSemLock hold(c.Transfers().Mutex());
                int n = c.Transfers().Count();
                record = n > 0 ? c.Transfers().ItemAt(n - 1) : nullptr;
                return record && record->state >= TransferComplete;
            },
            timeoutMs);
        return record;
    }

    static int CountInState(Client& c, uint8_t direction, uint8_t state)
    {
        MutexSemLock hold(c.Transfers().Mutex());
        int n = 0;
        for (int i = 0; i < c.Transfers().Count(); ++i)
            n += c.Transfers().ItemAt(i)->direction == direction && c.Transfers().ItemAt(i)->state == state;
        return n;
    }

    // The upload log, shared by every session of the test.
    static std::string Log() { return ReadFile(CNapsterServer::LogFileName); }
    static bool LogHas(const std::string& text)
    {
        // A transfer's last log line may follow its record's end by a while on a busy machine.
        return testsupport::WaitUntil([&] { return Log().find(text) != std::string::npos; }, 15000);
    }

    std::string DownloadPath(Client& c, const std::string& name) { return c.downloads + "/" + name; }
    // Where a download's bytes are: its in-progress file while there is
    // one, else the final name.
    std::string LocalFile(Client& c, const std::string& name)
    {
        std::string partial = DownloadPath(c, name) + ".part";
        return std::filesystem::exists(partial) ? partial : DownloadPath(c, name);
    }

    // A made-up sharer the test plays itself; port 0 makes it firewalled.
    void AddVirtualSharer(const std::string& nick, int dataPort, const std::string& fileName, size_t size)
    {
        server.RemoveVirtualUser(nick);
        napstertest::VirtualUser user;
        user.nick = nick;
        user.dataPort = dataPort;
        user.files.push_back(napstertest::SharedFile{fileName, std::string(TestMd5) + "-" + std::to_string(size),
            static_cast<long long>(size), 128, 44100, 281});
        server.AddVirtualUser(user);
    }

    std::optional<testsupport::TempDirectory> sandbox;
    std::filesystem::path dir;
    napstertest::NapsterTestServer server;
    std::map<std::string, std::unique_ptr<Client>> clients;
};

}  // namespace xfertest
