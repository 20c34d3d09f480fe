// The test server's sockets.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "tests/testserver/TestSocket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace napstertest {

namespace {

// Opens, accepts, names and closes IPv4 TCP sockets, reporting failure as -1 or an empty text.
// ListenLoopback makes the listening descriptor that AcceptNonBlocking takes, and the caller owns
// both kinds until CloseSocket. Both are non-blocking and closed on exec.
bool SetNonBlocking(int fd)
{
    // F_SETFL replaces the status flags, so the present ones are read first and kept.
    const int flags = fcntl(fd, F_GETFL, 0);
    return flags >= 0 && fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

}  // namespace

int ListenLoopback(int port, int* boundPort)
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    const int one = 1;
    // Must precede bind: it lets a restarted server take the port while old connections linger in
    // TIME_WAIT.
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<unsigned short>(port));
    socklen_t len = sizeof addr;
    // getsockname runs last and overwrites addr, so a requested port 0 has become the port the
    // system chose.
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(fd, 64) != 0 || !SetNonBlocking(fd)
        || getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        const int why = errno;  // the caller tells the user
        close(fd);
        errno = why;
        return -1;
    }
    if (boundPort != nullptr)
        *boundPort = ntohs(addr.sin_port);
    return fd;
}

int AcceptNonBlocking(int listenFd)
{
    const int fd = accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0)
        return -1;
    // Replies are small and a client reads each one as it comes.
    const int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return fd;
}

std::string PeerAddress(int fd)
{
    sockaddr_in addr{};
    socklen_t len = sizeof addr;
    if (getpeername(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0 || addr.sin_family != AF_INET)
        return {};
    char text[INET_ADDRSTRLEN] = {};
    return inet_ntop(AF_INET, &addr.sin_addr, text, sizeof text) != nullptr ? text : std::string();
}

void CloseSocket(int fd)
{
    // A -1 from a failed open or accept may be passed here.
    if (fd >= 0)
        close(fd);
}

}  // namespace napstertest
