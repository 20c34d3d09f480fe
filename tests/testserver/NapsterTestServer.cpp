// The scripted test server: its loop, clients and meta-server.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "tests/testserver/NapsterTestServer.h"

#include <cerrno>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <cerrno>
#include <chrono>

#include "tests/support/Polling.h"
#include "tests/testserver/TestSocket.h"

namespace napstertest {

namespace {

// Runs a scripted server on loopback, with one background thread that polls a wake pipe, two
// listening sockets and the client sockets. Incoming bytes are decoded into messages, which are
// recorded and then answered by a test's hook or by the simulated world; answers wait in a buffer
// for each connection until the socket takes them. Tests call the public methods from their own
// threads, and one mutex guards the connections, the world and the message records. Methods ending
// in Locked expect that mutex to be held already. Stop joins the thread before it closes the
// sockets, after which Start can be called again.
constexpr int kPollMs = 100;

std::string ListenErrorText(int port, int error)
{
    std::string text = "cannot listen on 127.0.0.1:" + std::to_string(port) + ": ";
    if (error == EADDRINUSE)
        return text + "the port is in use (is another server running?)";
    if (error == EACCES)
        return text + "no permission for this port";
    return text + std::strerror(error);
}

}  // namespace

NapsterTestServer::NapsterTestServer() = default;

NapsterTestServer::~NapsterTestServer() { Stop(); }

bool NapsterTestServer::Start(int wantedPort, int wantedMetaPort)
{
    // The thread stays joinable until Stop has joined it, so a second Start on a running server
    // changes nothing.
    if (thread.joinable())
        return false;
    int fds[2];
    // Neither end may block: the loop reads until the pipe is empty, and Wake may write while it
    // is full.
    if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    wakeRead = fds[0];
    wakeWrite = fds[1];
    startError.clear();
    listenFd = ListenLoopback(wantedPort, &port);
    if (listenFd < 0)
        startError = ListenErrorText(wantedPort, errno);
    metaFd = ListenLoopback(wantedMetaPort, &metaPort);
    // When both ports fail, the two reasons are joined with "; ", so that the caller sees both at
    // once.
    if (metaFd < 0)
        startError += (startError.empty() ? "" : "; ") + ListenErrorText(wantedMetaPort, errno);
    // It is both sockets or none: one failure releases the other socket and the pipe too, and only
    // startError is left to tell why.
    if (listenFd < 0 || metaFd < 0) {
        CloseSocket(listenFd);
        CloseSocket(metaFd);
        close(wakeRead);
        close(wakeWrite);
        listenFd = metaFd = wakeRead = wakeWrite = -1;
        port = metaPort = 0;
        return false;
    }
    // Cleared before the thread exists, since a flag left over from an earlier Stop would end the
    // new loop at once.
    stopping = false;
    thread = std::thread([this] { Loop(); });
    return true;
}

void NapsterTestServer::Stop()
{
    // Without a running thread there is nothing to undo, which lets the destructor call Stop after
    // an explicit Stop or a failed Start.
    if (!thread.joinable())
        return;
    // The flag has to be set before the wake, or the loop could wake, see no reason to end and go
    // back to polling. The mutex is taken only after the join, because the loop needs it to finish
    // its round.
    stopping = true;
    Wake();
    thread.join();
    std::lock_guard<std::mutex> g(lock);
    for (auto& [id, c] : conns) {
        // The world's answers are dropped here, as every connection is about to go. The records of
        // messages received and sent are kept, so tests can still read them after Stop.
        world.Disconnected(id);
        CloseSocket(c->fd);
    }
    conns.clear();
    CloseSocket(listenFd);
    CloseSocket(metaFd);
    close(wakeRead);
    close(wakeWrite);
    listenFd = metaFd = wakeRead = wakeWrite = -1;
    changed.notify_all();
}

// Makes a poll in progress return at once by writing a byte into the pipe. Without a running
// server the descriptor is -1 and nothing happens.
void NapsterTestServer::Wake()
{
    if (wakeWrite >= 0) {
        const char b = 0;
        [[maybe_unused]] auto n = write(wakeWrite, &b, 1);  // a full pipe already wakes the loop
    }
}

void NapsterTestServer::Loop()
{
    std::vector<pollfd> fds;
    std::vector<int> ids;
    while (!stopping) {
        fds.clear();
        ids.clear();
        // The first three slots are fixed, so the client in ids[i] has its events in fds[i + 3].
        // Both lists are rebuilt each round and must be filled in step.
        fds.push_back({wakeRead, POLLIN, 0});
        fds.push_back({listenFd, POLLIN, 0});
        fds.push_back({metaFd, POLLIN, 0});
        {
            // The mutex is held only while the list is copied and not during poll, so that tests
            // can get in while the loop sleeps.
            std::lock_guard<std::mutex> g(lock);
            for (auto& [id, c] : conns) {
                // POLLOUT is asked for only while bytes are waiting. An idle socket is nearly
                // always writable, and asking for it would keep the loop spinning.
                fds.push_back({c->fd, static_cast<short>(POLLIN | (c->out.empty() ? 0 : POLLOUT)), 0});
                ids.push_back(id);
            }
        }
        // The timeout makes the loop look at stopping again within about 100 ms even if no wake
        // arrives. A signal is no reason to end.
        if (poll(fds.data(), fds.size(), kPollMs) < 0 && errno != EINTR)
            break;
        if (fds[0].revents != 0) {
            char buf[64];
            // Emptied completely, since a byte left in the pipe would make the next poll return at
            // once.
            while (read(wakeRead, buf, sizeof buf) > 0) {
            }
        }
        if (fds[1].revents != 0)
            AcceptClients();
        if (fds[2].revents != 0)
            AnswerMetaQuery();
        // Goes by the ids taken before the poll. Clients accepted a moment ago are not among them
        // and have their turn in the next round.
        for (std::size_t i = 0; i < ids.size() && !stopping; ++i) {
            const short ev = fds[i + 3].revents;
            Connection* c = nullptr;
            {
                std::lock_guard<std::mutex> g(lock);
                auto it = conns.find(ids[i]);
                if (it == conns.end())
                    continue;
                c = it->second.get();  // only this thread removes connections
                if ((ev & POLLOUT) != 0)
                    FlushLocked(*c);
            }
            // Called without the mutex, because reading leads to Process, which locks it itself
            // and runs hooks unlocked.
            if ((ev & (POLLIN | POLLHUP | POLLERR)) != 0)
                ReadFrom(*c);
        }
        // The ids are collected first and closed afterwards: CloseConnection takes the same mutex
        // and erases from conns, neither of which can be done inside this loop. A connection with
        // closeWhenSent waits here until its buffer is empty.
        std::vector<int> closing;
        {
            std::lock_guard<std::mutex> g(lock);
            for (auto& [id, c] : conns)
                if (c->closing || (c->closeWhenSent && c->out.empty()))
                    closing.push_back(id);
        }
        for (int id : closing)
            CloseConnection(id);
    }
}

void NapsterTestServer::AcceptClients()
{
    for (;;) {
        const int fd = AcceptNonBlocking(listenFd);
        if (fd < 0)
            return;
        std::lock_guard<std::mutex> g(lock);
        auto c = std::make_unique<Connection>();
        // Ids count upwards and are not handed out again, unlike descriptors, which the system
        // reuses. An old id therefore cannot reach a newer client.
        c->id = nextId++;
        c->fd = fd;
        world.Connected(c->id, PeerAddress(fd));
        // std::move is only a cast, so c->id is still readable for the key; the pointer moves when
        // the assignment runs.
        conns[c->id] = std::move(c);
        changed.notify_all();
    }
}

void NapsterTestServer::AnswerMetaQuery()
{
    for (;;) {
        const int fd = AcceptNonBlocking(metaFd);
        if (fd < 0)
            return;
        std::string line;
        {
            std::lock_guard<std::mutex> g(lock);
            line = metaAnswer ? *metaAnswer : "127.0.0.1:" + std::to_string(port) + "\n";
            // Counted before the line is sent, so a client that has its answer is already included
            // in MetaQueries.
            ++metaQueries;
            changed.notify_all();
        }
        // One short line into a fresh socket's empty buffer goes out whole.
        if (!line.empty()) [[maybe_unused]]
            auto n = send(fd, line.data(), line.size(), MSG_NOSIGNAL);
        shutdown(fd, SHUT_WR);
        CloseSocket(fd);
    }
}

// Reads until the socket has no more for now. A read may end inside a frame or hold several, so
// the decoder keeps the rest and is asked until it has no whole message left. Messages that came
// before the end of the stream are processed before the connection is marked as closing.
void NapsterTestServer::ReadFrom(Connection& c)
{
    char buf[8192];
    for (;;) {
        const ssize_t n = recv(c.fd, buf, sizeof buf, 0);
        if (n > 0) {
            c.decoder.Append(buf, static_cast<std::size_t>(n));
            Msg msg;
            while (!stopping && c.decoder.Next(msg))
                Process(c, msg);
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return;
        if (n < 0 && errno == EINTR)
            continue;
        std::lock_guard<std::mutex> g(lock);
        c.closing = true;  // end of stream or a broken connection
        return;
    }
}

// Works in three steps: records the message under the mutex, runs a hook without it, then takes it
// again to queue the answer.
void NapsterTestServer::Process(Connection& c, const Msg& msg)
{
    Hook hook;
    std::string nick;
    {
        std::lock_guard<std::mutex> g(lock);
        // For these types the first payload field is remembered as the claimed nick, so that
        // messages can be filed under a name before the world knows the client. A type 2 payload
        // "ann pw 6699" gives "ann". The field is cut from a copy, and the record keeps the whole
        // payload.
        if (msg.type == 2 || msg.type == 6 || msg.type == 7) {
            std::string rest = msg.payload;
            c.claimed = NextField(rest);
        }
        nick = NickForLocked(c);
        received.push_back(ReceivedEntry{Record{c.id, nick, msg}, false});
        changed.notify_all();
        // Comes after the recording, so a silent server still shows tests what it received.
        if (silent)
            return;
        // Copied, so that a test may replace or clear the hook while this one is running.
        if (auto h = hooks.find(msg.type); h != hooks.end())
            hook = h->second;
    }
    if (hook) {
        // A hook without a result passes the message on to the world. One that returns an empty
        // list swallows it: nothing is sent, and the world does not see the message.
        if (auto replies = hook(nick, msg)) {
            std::lock_guard<std::mutex> g(lock);
            for (const auto& r : *replies)
                QueueLocked(c.id, r);
            changed.notify_all();
            return;
        }
    }
    std::lock_guard<std::mutex> g(lock);
    // A test may have dropped the client while the hook ran, and a client on its way out must not
    // change the world any more.
    if (c.closing || c.closeWhenSent)
        return;
    QueueLocked(world.Handle(c.id, msg));
    changed.notify_all();
}

void NapsterTestServer::CloseConnection(int id)
{
    std::lock_guard<std::mutex> g(lock);
    auto it = conns.find(id);
    if (it == conns.end())
        return;
    CloseSocket(it->second->fd);
    // Erased before the world is told, so an answer addressed to the client that left finds no
    // connection and is ignored, while the others get theirs.
    conns.erase(it);
    QueueLocked(world.Disconnected(id));
    changed.notify_all();
}

// The world's name comes first, and the claimed one stands in until there is one. Messages of a
// client whose login was not accepted can thus still be found by nick.
std::string NapsterTestServer::NickForLocked(const Connection& c) const
{
    const std::string nick = world.NickOf(c.id);
    return nick.empty() ? c.claimed : nick;
}

// Null when the world's id for the nick has no open connection. The pointer holds only while the
// mutex is held, as the loop may erase the connection afterwards.
NapsterTestServer::Connection* NapsterTestServer::FindByNickLocked(const std::string& nick)
{
    const int id = world.ConnectionOf(nick);
    auto it = conns.find(id);
    return it == conns.end() ? nullptr : it->second.get();
}

void NapsterTestServer::QueueLocked(int connection, const Msg& msg, bool flush)
{
    auto it = conns.find(connection);
    if (it == conns.end() || it->second->closing)
        return;
    Connection& c = *it->second;
    if (!EncodeFrame(msg, c.out))
        return;
    // Recorded when queued, not when the bytes leave, so SentTo may list a message the client has
    // not read yet. A message that could not be encoded is not recorded.
    sent.push_back(Record{c.id, NickForLocked(c), msg});
    if (flush)
        FlushLocked(c);
}

void NapsterTestServer::QueueLocked(const Replies& replies)
{
    // All the answers to one message go out together, as real servers
    // write them: a reply that trails another comes in the same segment.
    for (const auto& r : replies) {
        QueueLocked(r.connection, r.msg, false);
        if (!r.closeAfter)
            continue;
        if (auto it = conns.find(r.connection); it != conns.end()) {
            // Only marks the connection, so later replies of the same batch still go out before it
            // closes. The wake brings the next round at once in case this round has already looked
            // for connections to close.
            it->second->closeWhenSent = true;
            Wake();
        }
    }
    // Flushing empties the buffer where the socket has room, so a client with three replies is
    // normally written to once and passed over the other two times.
    for (const auto& r : replies)
        if (auto it = conns.find(r.connection); it != conns.end() && !it->second->out.empty())
            FlushLocked(*it->second);
}

void NapsterTestServer::FlushLocked(Connection& c)
{
    while (!c.out.empty() && !c.closing) {
        // The socket may take only part of the buffer, in which case just that part is erased.
        // MSG_NOSIGNAL turns a vanished peer into an error instead of a signal that would end the
        // test process.
        const ssize_t n = send(c.fd, c.out.data(), c.out.size(), MSG_NOSIGNAL);
        if (n > 0) {
            c.out.erase(0, static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            Wake();  // the loop waits for room and sends the rest
            return;
        }
        // Only marked here, since callers still hold references to the connection or are walking
        // through conns; the loop removes it.
        c.closing = true;
        Wake();
    }
}

void NapsterTestServer::SetMetaAnswer(const std::string& text)
{
    std::lock_guard<std::mutex> g(lock);
    metaAnswer = text;
}

int NapsterTestServer::MetaQueries() const
{
    std::lock_guard<std::mutex> g(lock);
    return metaQueries;
}

// Like the setters below, this takes the mutex that is held while the world handles a message, so
// a change falls between two messages and not into the middle of one.
void NapsterTestServer::AddUser(const std::string& nick, const std::string& password)
{
    std::lock_guard<std::mutex> g(lock);
    world.AddAccount(nick, password);
}

void NapsterTestServer::AddVirtualUser(const VirtualUser& user)
{
    std::lock_guard<std::mutex> g(lock);
    world.AddVirtualUser(user);
}

void NapsterTestServer::RemoveVirtualUser(const std::string& nick)
{
    std::lock_guard<std::mutex> g(lock);
    world.RemoveVirtualUser(nick);
}

bool NapsterTestServer::AddSharedFile(const std::string& nick, const SharedFile& file)
{
    std::lock_guard<std::mutex> g(lock);
    return world.AddSharedFile(nick, file);
}

void NapsterTestServer::AddChannel(const std::string& name, const std::string& topic)
{
    std::lock_guard<std::mutex> g(lock);
    world.AddChannel(name, topic);
}

void NapsterTestServer::SetAddress(const std::string& nick, const std::string& dotted)
{
    std::lock_guard<std::mutex> g(lock);
    world.SetAddress(nick, dotted);
}

void NapsterTestServer::SetDataPort(const std::string& nick, int dataPort)
{
    std::lock_guard<std::mutex> g(lock);
    world.SetDataPort(nick, dataPort);
}

void NapsterTestServer::SetAutoRegister(bool on)
{
    std::lock_guard<std::mutex> g(lock);
    world.Options().autoRegister = on;
}

void NapsterTestServer::SetMotd(const std::vector<std::string>& lines)
{
    std::lock_guard<std::mutex> g(lock);
    world.Options().motd = lines;
}

void NapsterTestServer::SetSendStats(bool on)
{
    std::lock_guard<std::mutex> g(lock);
    world.Options().sendStats = on;
}

void NapsterTestServer::Configure(const std::function<void(WorldOptions&)>& change)
{
    std::lock_guard<std::mutex> g(lock);
    // The function runs with the mutex held and must not call the server's own methods, which
    // would lock it a second time.
    change(world.Options());
}

void NapsterTestServer::SetSilent(bool on)
{
    std::lock_guard<std::mutex> g(lock);
    silent = on;
}

void NapsterTestServer::SetHook(int type, Hook hook)
{
    std::lock_guard<std::mutex> g(lock);
    // There is one hook for a type, and a new one replaces the old.
    hooks[type] = std::move(hook);
}

void NapsterTestServer::ClearHook(int type)
{
    std::lock_guard<std::mutex> g(lock);
    hooks.erase(type);
}

// The type must fit in 16 bits, 0 to 65535. True means that the message was accepted for a
// connected client, not that the client has read it.
bool NapsterTestServer::SendTo(const std::string& nick, int type, const std::string& payload)
{
    std::lock_guard<std::mutex> g(lock);
    Connection* c = FindByNickLocked(nick);
    if (c == nullptr || c->closing || payload.size() > kMaxPayload || type < 0 || type > 0xFFFF)
        return false;
    QueueLocked(c->id, Msg{type, payload});
    return true;
}

bool NapsterTestServer::SendRawTo(const std::string& nick, const std::string& bytes)
{
    std::lock_guard<std::mutex> g(lock);
    Connection* c = FindByNickLocked(nick);
    if (c == nullptr || c->closing)
        return false;
    // The bytes go out as they are, behind whatever is still waiting, so a test can send half a
    // frame or a malformed one. They do not appear in SentTo.
    c->out += bytes;
    FlushLocked(*c);
    return true;
}

bool NapsterTestServer::Drop(const std::string& nick)
{
    std::lock_guard<std::mutex> g(lock);
    Connection* c = FindByNickLocked(nick);
    if (c == nullptr)
        return false;
    // The peer sees the end at once; the loop closes and forgets the socket.
    shutdown(c->fd, SHUT_RDWR);
    // Not erased here, because the loop thread may be using this connection without the mutex.
    c->closing = true;
    Wake();
    return true;
}

// The world hears of the losses only when the loop closes each connection, so the nicks may count
// as online for a moment longer.
void NapsterTestServer::DropAll()
{
    std::lock_guard<std::mutex> g(lock);
    for (auto& [id, c] : conns) {
        shutdown(c->fd, SHUT_RDWR);
        c->closing = true;
    }
    Wake();
}

// Nicks are compared without regard to case, using the name each message was filed under on
// arrival. Messages already taken by WaitForMessage are still included.
std::vector<NapsterTestServer::Msg> NapsterTestServer::ReceivedFrom(const std::string& nick) const
{
    std::lock_guard<std::mutex> g(lock);
    std::vector<Msg> out;
    for (const auto& e : received)
        if (EqualNoCase(e.record.nick, nick))
            out.push_back(e.record.msg);
    return out;
}

std::vector<NapsterTestServer::Msg> NapsterTestServer::SentTo(const std::string& nick) const
{
    std::lock_guard<std::mutex> g(lock);
    std::vector<Msg> out;
    for (const auto& r : sent)
        if (EqualNoCase(r.nick, nick))
            out.push_back(r.msg);
    return out;
}

std::vector<NapsterTestServer::Record> NapsterTestServer::AllReceived() const
{
    std::lock_guard<std::mutex> g(lock);
    std::vector<Record> out;
    for (const auto& e : received)
        out.push_back(e.record);
    return out;
}

bool NapsterTestServer::WaitFor(const std::function<bool()>& pred, int timeoutMs) const
{
    // pred() may call into the server, so it runs unlocked; the short wait
    // covers a change that lands between the look and the wait.
    return testsupport::WaitUntil(pred, timeoutMs, [this] {
        std::unique_lock<std::mutex> g(lock);
        changed.wait_for(g, std::chrono::milliseconds(10));
    });
}

// Hands out each message once: with two of the same type from one nick, the first call takes the
// earlier and the second call the later. A message that arrived before the call counts too. On a
// timeout, out is left untouched.
bool NapsterTestServer::WaitForMessage(const std::string& nick, int type, int timeoutMs, Msg* out)
{
    return WaitFor(
        [&] {
            std::lock_guard<std::mutex> g(lock);
            for (auto& e : received) {
                if (e.taken || e.record.msg.type != type || !EqualNoCase(e.record.nick, nick))
                    continue;
                e.taken = true;
                if (out != nullptr)
                    *out = e.record.msg;
                return true;
            }
            return false;
        },
        timeoutMs);
}

bool NapsterTestServer::WaitForLogin(const std::string& nick, int timeoutMs) const
{
    // IsOnline locks the mutex itself, which works because WaitFor runs the condition unlocked.
    return WaitFor([&] { return IsOnline(nick); }, timeoutMs);
}

bool NapsterTestServer::IsOnline(const std::string& nick) const
{
    std::lock_guard<std::mutex> g(lock);
    return world.IsOnline(nick);
}

// Like the queries below, this returns a copy made under the mutex, so the result is a snapshot
// that later messages do not change.
std::vector<std::string> NapsterTestServer::OnlineNicks() const
{
    std::lock_guard<std::mutex> g(lock);
    return world.OnlineNicks();
}

int NapsterTestServer::SharedCount(const std::string& nick) const
{
    std::lock_guard<std::mutex> g(lock);
    return world.SharedCount(nick);
}

std::vector<SharedFile> NapsterTestServer::SharedFiles(const std::string& nick) const
{
    std::lock_guard<std::mutex> g(lock);
    return world.SharedFiles(nick);
}

std::vector<std::string> NapsterTestServer::IgnoreList(const std::string& nick) const
{
    std::lock_guard<std::mutex> g(lock);
    return world.IgnoreList(nick);
}

void NapsterTestServer::SetIgnoreList(const std::string& nick, const std::vector<std::string>& nicks)
{
    std::lock_guard<std::mutex> g(lock);
    world.SetIgnoreList(nick, nicks);
}

NapsterTestWorld::UserSettings NapsterTestServer::SettingsOf(const std::string& nick) const
{
    std::lock_guard<std::mutex> g(lock);
    return world.SettingsOf(nick);
}

std::vector<std::string> NapsterTestServer::Watches(const std::string& nick) const
{
    std::lock_guard<std::mutex> g(lock);
    return world.Watches(nick);
}

std::vector<std::string> NapsterTestServer::ChannelMembers(const std::string& channel) const
{
    std::lock_guard<std::mutex> g(lock);
    return world.ChannelMembers(channel);
}

std::string NapsterTestServer::Topic(const std::string& channel) const
{
    std::lock_guard<std::mutex> g(lock);
    return world.Topic(channel);
}

int NapsterTestServer::Downloads(const std::string& nick) const
{
    std::lock_guard<std::mutex> g(lock);
    return world.Downloads(nick);
}

int NapsterTestServer::Uploads(const std::string& nick) const
{
    std::lock_guard<std::mutex> g(lock);
    return world.Uploads(nick);
}

// Counts open connections whether or not they have logged in, including dropped ones the loop has
// not yet removed.
int NapsterTestServer::ConnectionCount() const
{
    std::lock_guard<std::mutex> g(lock);
    return static_cast<int>(conns.size());
}

}  // namespace napstertest
