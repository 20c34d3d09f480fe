// A raw client for the test server's own tests.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "tests/testserver/selftest/RawClient.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <chrono>

namespace napstertest {

namespace {

// Speaks the server's framed protocol over a blocking loopback socket, so that a test sees the
// replies in the order they arrive. An outgoing message is encoded into one frame and written
// whole. Incoming bytes go from poll and recv into the decoder, and whole messages are taken out
// of that. The calls that wait turn their time-out into a deadline first and pass on what is left
// of it, so a stream of other messages cannot stretch the wait. The end of the connection is
// noticed while reading, and sets closed.
int ConnectLoopback(int port)
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<unsigned short>(port));
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

using Clock = std::chrono::steady_clock;

// Clamped at zero because poll takes a negative time-out as waiting for ever.
int MsLeft(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

}  // namespace

RawClient::~RawClient() { Close(); }

void RawClient::Close()
{
    if (fd >= 0)
        close(fd);
    // With -1 here a second Close, or the destructor after one, cannot close a descriptor number
    // the process has since reused.
    fd = -1;
}

bool RawClient::Connect(int port)
{
    Close();
    fd = ConnectLoopback(port);
    // Left set from an earlier connection, this would stop Fill from ever reading the new one.
    closed = false;
    return fd >= 0;
}

bool RawClient::SendBytes(const std::string& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        // MSG_NOSIGNAL turns a write to a closed connection into an error here, where SIGPIPE
        // would end the whole test program.
        const ssize_t n = send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool RawClient::Send(int type, const std::string& payload)
{
    std::string frame;
    return EncodeFrame(Msg{type, payload}, frame) && SendBytes(frame);
}

bool RawClient::Fill(int timeoutMs)
{
    if (fd < 0 || closed)
        return false;
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, timeoutMs) <= 0)
        return false;
    char buf[4096];
    const ssize_t n = recv(fd, buf, sizeof buf, 0);
    if (n <= 0) {
        closed = true;
        return false;
    }
    decoder.Append(buf, static_cast<std::size_t>(n));
    return true;
}

bool RawClient::Next(Msg& out, int timeoutMs)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    // The decoder is asked before the socket, so messages left over from an earlier read still
    // come out after the server has closed.
    while (!decoder.Next(out))
        if (!Fill(MsLeft(deadline)))
            return false;
    return true;
}

bool RawClient::Expect(int type, Msg* out, int timeoutMs)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    Msg m;
    while (Next(m, MsLeft(deadline)))
        if (m.type == type) {
            if (out != nullptr)
                *out = m;
            return true;
        }
    return false;
}

bool RawClient::Silent(int ms)
{
    Msg m;
    // Next is false for a time-out and for a close alike; closed tells them apart.
    return !Next(m, ms) && !closed;
}

bool RawClient::ClosedWithin(int timeoutMs)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    Msg m;
    // Messages still under way are read and dropped, since the end of the stream lies behind them.
    while (!closed && Clock::now() < deadline)
        Next(m, MsLeft(deadline));
    return closed;
}

std::string LoginPayload(const std::string& nick, const std::string& password, int dataPort, int linkSpeed)
{
    return nick + " " + password + " " + std::to_string(dataPort) + " \"Quendrix v1.0a21\" "
           + std::to_string(linkSpeed);
}

std::unique_ptr<RawClient> LoginAs(const NapsterTestServer& server, const std::string& nick,
    const std::string& password, int dataPort, int linkSpeed)
{
    auto c = std::make_unique<RawClient>();
    if (!c->Connect(server.Port()) || !c->Send(2, LoginPayload(nick, password, dataPort, linkSpeed)))
        return nullptr;
    RawClient::Msg m;
    if (!c->Next(m) || m.type != 3)
        return nullptr;
    // The welcome ends with the statistics; a server told not to send them
    // sends the message of the day at most, which the caller may meet.
    c->Expect(214, nullptr, 300);
    return c;
}

bool ReadMetaServer(int port, std::string* text, int timeoutMs)
{
    const int fd = ConnectLoopback(port);
    if (fd < 0)
        return false;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    text->clear();
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, MsLeft(deadline)) <= 0)
            break;
        char buf[256];
        const ssize_t n = recv(fd, buf, sizeof buf, 0);
        if (n <= 0) {
            close(fd);
            // Only an orderly close counts as success; after a reset the result is false, though
            // text keeps what had arrived.
            return n == 0;
        }
        text->append(buf, static_cast<std::size_t>(n));
    }
    close(fd);
    return false;
}

}  // namespace napstertest
