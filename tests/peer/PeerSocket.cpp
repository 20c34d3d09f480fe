// The scripted peer's socket, on plain POSIX calls.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "tests/peer/PeerSocket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

namespace testpeer {
namespace {

// True once poll reports the descriptor ready, false on time-out or error. A hang-up also counts
// as ready, so the call that follows has to tell data from a close. A signal restarts the poll
// with the full timeoutMs.
bool WaitFor(int fd, short events, int timeoutMs)
{
    pollfd p{fd, events, 0};
    for (;;) {
        int n = ::poll(&p, 1, timeoutMs);
        if (n >= 0)
            return n > 0;
        if (errno != EINTR)
            return false;
    }
}

}  // namespace

PeerSocket::~PeerSocket()
{
    if (fd >= 0)
        ::close(fd);
}

std::unique_ptr<PeerSocket> PeerSocket::Connect(const std::string& host, int port, int timeoutMs)
{
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return nullptr;
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(static_cast<uint16_t>(port));
    if (::inet_pton(AF_INET, host.c_str(), &at.sin_addr) != 1) {
        ::close(fd);
        return nullptr;
    }
    // The socket is non-blocking only while connecting, so that connect returns at once and
    // WaitFor can bound the wait. The old flags come back afterwards because Send and the reads do
    // not handle EAGAIN.
    int flags = ::fcntl(fd, F_GETFL, 0);
    ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    int rc = ::connect(fd, reinterpret_cast<sockaddr*>(&at), sizeof at);
    // Writable means the attempt has ended, not that it succeeded; SO_ERROR holds the outcome. On
    // a time-out rc keeps its -1 and the descriptor is closed below.
    if (rc != 0 && errno == EINPROGRESS && WaitFor(fd, POLLOUT, timeoutMs)) {
        int error = 0;
        socklen_t length = sizeof error;
        ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length);
        rc = error == 0 ? 0 : -1;
    }
    ::fcntl(fd, F_SETFL, flags);
    if (rc != 0) {
        ::close(fd);
        return nullptr;
    }
    // Each Send is meant to leave as one segment.
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return std::make_unique<PeerSocket>(fd);
}

bool PeerSocket::Send(const std::string& bytes)
{
    size_t sent = 0;
    while (sent < bytes.size()) {
        // MSG_NOSIGNAL turns a write to a closed connection into an error return; otherwise
        // SIGPIPE would by default end the process. One call may take only part of the bytes,
        // hence the loop.
        ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        sent += static_cast<size_t>(n);
    }
    return true;
}

std::string PeerSocket::Receive(int timeoutMs, size_t max)
{
    // Bytes that ReceiveLine read too far come first, without touching the socket: with "abcdef"
    // pending and max 4, this returns "abcd" and keeps "ef".
    if (!pending.empty()) {
        std::string out = pending.substr(0, max);
        pending.erase(0, out.size());
        return out;
    }
    if (!WaitFor(fd, POLLIN, timeoutMs))
        return std::string();
    std::string buffer(max, '\0');
    ssize_t n;
    do {
        n = ::recv(fd, buffer.data(), max, 0);
    } while (n < 0 && errno == EINTR);
    buffer.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return buffer;
}

std::string PeerSocket::ReceiveExactly(size_t n, int timeoutMs)
{
    std::string all;
    while (all.size() < n) {
        // Asks only for what is missing, so nothing past n is taken. timeoutMs bounds each read,
        // not the whole call.
        std::string more = Receive(timeoutMs, n - all.size());
        if (more.empty())
            break;
        all += more;
    }
    return all;
}

std::string PeerSocket::ReceiveAll(int timeoutMs)
{
    std::string all;
    for (;;) {
        std::string more = Receive(timeoutMs);
        if (more.empty())
            return all;
        all += more;
    }
}

bool PeerSocket::ReceiveLine(std::string& line, int timeoutMs)
{
    line.clear();
    for (;;) {
        size_t feed = pending.find('\n');
        // With "ab\ncd" pending, line becomes "ab\n" and "cd" stays for the next read.
        if (feed != std::string::npos) {
            line = pending.substr(0, feed + 1);
            pending.erase(0, feed + 1);
            return true;
        }
        // A time-out leaves the partial line in pending, so a later call can still complete it.
        if (!WaitFor(fd, POLLIN, timeoutMs))
            return false;
        char buffer[65536];
        ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // After a close or an error no line feed can follow, so the unfinished line is handed
            // over along with the false result.
            line = pending;
            pending.clear();
            return false;
        }
        pending.append(buffer, static_cast<size_t>(n));
    }
}

bool PeerSocket::PeerClosed(int timeoutMs)
{
    if (!pending.empty() || !WaitFor(fd, POLLIN, timeoutMs))
        return false;
    char c;
    // MSG_PEEK leaves the byte for a later read. Only 0, an orderly close, counts; an error gives
    // false.
    return ::recv(fd, &c, 1, MSG_PEEK) == 0;
}

void PeerSocket::ShutdownWrite() { ::shutdown(fd, SHUT_WR); }

PeerListener::PeerListener(int wanted)
{
    fd = ::socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(static_cast<uint16_t>(wanted));
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0 || ::listen(fd, 16) != 0) {
        ::close(fd);
        // Accept tests for this -1 and then returns null; port stays 0.
        fd = -1;
        return;
    }
    // When wanted is 0 the system picks the port during bind, so the real number has to be read
    // back.
    socklen_t length = sizeof at;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&at), &length);
    port = ntohs(at.sin_port);
}

PeerListener::~PeerListener()
{
    if (fd >= 0)
        ::close(fd);
}

std::unique_ptr<PeerSocket> PeerListener::Accept(int timeoutMs)
{
    if (fd < 0 || !WaitFor(fd, POLLIN, timeoutMs))
        return nullptr;
    int client = ::accept(fd, nullptr, nullptr);
    if (client < 0)
        return nullptr;
    int one = 1;
    ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return std::make_unique<PeerSocket>(client);
}

}  // namespace testpeer
