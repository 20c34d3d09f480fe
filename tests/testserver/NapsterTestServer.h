// SPDX-License-Identifier: GPL-2.0-or-later
// A scripted Napster server and meta-server on loopback, for tests and for
// trying the client by hand. It answers as the servers' contract says
// (NapsterTestWorld) and lets a test record, wait for, inject, suppress and
// replace messages, and drop connections.
//
// One thread runs a poll loop over every socket; all public calls are safe
// from any thread. Hooks run on that thread: they must not block, and may
// call the server (its lock is not held while they run).
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/testserver/NapsterTestWorld.h"
#include "tests/testserver/TestWire.h"

namespace napstertest {

class NapsterTestServer {
public:
    using Msg = NapsterTestMsg;
    // Replies to the sender in place of the normal handling, or std::nullopt
    // to leave the message to it. An empty vector answers nothing.
    using Hook = std::function<std::optional<std::vector<Msg>>(const std::string& nick, const Msg& msg)>;

    struct Record {
        int connection = 0;
        std::string nick;  // logged-in nick, or the nick a login message names
        Msg msg;
    };

    NapsterTestServer();
    ~NapsterTestServer();  // Stop()
    NapsterTestServer(const NapsterTestServer&) = delete;
    NapsterTestServer& operator=(const NapsterTestServer&) = delete;

    // Listens on 127.0.0.1 (port 0: a free one) and starts the loop thread.
    bool Start(int port = 0, int metaPort = 0);
    // Closes every connection and ends the loop thread; returns promptly.
    void Stop();
    int Port() const { return port; }
    int MetaPort() const { return metaPort; }
    // Why the last Start failed, port by port ("... the port is in use").
    const std::string& StartError() const { return startError; }

    // The meta-server's line; by default "127.0.0.1:<Port()>\n". An empty
    // text makes it close the connection without a word.
    void SetMetaAnswer(const std::string& text);
    int MetaQueries() const;

    // Accounts and scripted content.
    void AddUser(const std::string& nick, const std::string& password);
    void AddVirtualUser(const VirtualUser& user);
    void RemoveVirtualUser(const std::string& nick);
    bool AddSharedFile(const std::string& nick, const SharedFile& file);
    void AddChannel(const std::string& name, const std::string& topic);
    void SetAddress(const std::string& nick, const std::string& dotted);
    void SetDataPort(const std::string& nick, int port);
    void SetAutoRegister(bool on);
    void SetMotd(const std::vector<std::string>& lines);
    void SetSendStats(bool on);
    // Changes the world's options (what real servers do, and the test's own).
    void Configure(const std::function<void(WorldOptions&)>& change);

    // Scripting.
    void SetSilent(bool on);  // record everything, answer nothing
    void SetHook(int type, Hook hook);
    void ClearHook(int type);
    bool SendTo(const std::string& nick, int type, const std::string& payload);
    // Sends raw bytes as they are, e.g. a broken frame.
    bool SendRawTo(const std::string& nick, const std::string& bytes);
    bool Drop(const std::string& nick);
    void DropAll();

    // What happened. Nicks compare without regard to ASCII case.
    std::vector<Msg> ReceivedFrom(const std::string& nick) const;
    std::vector<Msg> SentTo(const std::string& nick) const;
    std::vector<Record> AllReceived() const;
    // Waits until pred() holds; false after timeoutMs.
    bool WaitFor(const std::function<bool()>& pred, int timeoutMs) const;
    // Waits for a message of the type from the nick that no earlier call has
    // returned, and marks it returned.
    bool WaitForMessage(const std::string& nick, int type, int timeoutMs, Msg* out = nullptr);
    bool WaitForLogin(const std::string& nick, int timeoutMs) const;

    // State of the world.
    bool IsOnline(const std::string& nick) const;
    std::vector<std::string> OnlineNicks() const;
    int SharedCount(const std::string& nick) const;
    std::vector<SharedFile> SharedFiles(const std::string& nick) const;
    std::vector<std::string> Watches(const std::string& nick) const;
    std::vector<std::string> ChannelMembers(const std::string& channel) const;
    std::string Topic(const std::string& channel) const;
    int Downloads(const std::string& nick) const;
    int Uploads(const std::string& nick) const;
    int ConnectionCount() const;
    std::vector<std::string> IgnoreList(const std::string& nick) const;
    void SetIgnoreList(const std::string& nick, const std::vector<std::string>& nicks);
    NapsterTestWorld::UserSettings SettingsOf(const std::string& nick) const;

private:
    struct Connection {
        int id = 0;
        int fd = -1;
        FrameDecoder decoder;
        std::string out;
        std::string claimed;  // nick named by the last login message
        bool closing = false;
        bool closeWhenSent = false;  // closed once its output is gone, reading nothing more
    };
    struct ReceivedEntry {
        Record record;
        bool taken = false;
    };

    void Loop();
    void AcceptClients();
    void AnswerMetaQuery();
    void ReadFrom(Connection& c);
    void Process(Connection& c, const Msg& msg);
    void CloseConnection(int id);
    // The rest need the lock held.
    std::string NickForLocked(const Connection& c) const;
    Connection* FindByNickLocked(const std::string& nick);
    void QueueLocked(int connection, const Msg& msg, bool flush = true);
    void QueueLocked(const Replies& replies);
    void FlushLocked(Connection& c);
    void Wake();

    mutable std::mutex lock;
    mutable std::condition_variable changed;
    NapsterTestWorld world;
    std::map<int, std::unique_ptr<Connection>> conns;
    std::map<int, Hook> hooks;
    std::vector<ReceivedEntry> received;
    std::vector<Record> sent;
    std::optional<std::string> metaAnswer;
    int metaQueries = 0;
    bool silent = false;
    int nextId = 1;

    int port = 0;
    int metaPort = 0;
    std::string startError;
    int listenFd = -1;
    int metaFd = -1;
    int wakeRead = -1;
    int wakeWrite = -1;
    std::atomic<bool> stopping{false};
    std::thread thread;
};

}  // namespace napstertest
