// A relay that slows a transfer down, so that it can be stopped midway.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "tests/e2e/SlowProxy.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

namespace e2e {
namespace {

// Gives a connected socket that the caller must close, or -1 with nothing left open.
int ConnectLoopback(int port)
{
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0)
        return fd;
    if (fd >= 0)
        close(fd);
    return -1;
}

bool SendAll(int fd, const char* data, ssize_t n)
{
    while (n > 0) {
        // send may take fewer bytes than offered, hence the loop. MSG_NOSIGNAL turns a closed peer
        // into an error return; otherwise SIGPIPE could end the whole test process.
        ssize_t w = send(fd, data, static_cast<size_t>(n), MSG_NOSIGNAL);
        if (w <= 0)
            return false;
        data += w;
        n -= w;
    }
    return true;
}

}  // namespace

bool SlowProxy::Start(int target, int bytesPerSecond)
{
    targetPort = target;
    rate = bytesPerSecond;
    listenFd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    // The port in the address is 0, so the system picks a free one and getsockname reads it back.
    // After a failure here the socket stays in listenFd until Stop closes it.
    if (listenFd < 0 || bind(listenFd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(listenFd, 8) != 0
        || getsockname(listenFd, reinterpret_cast<sockaddr*>(&a), &len) != 0)
        return false;
    port = ntohs(a.sin_port);
    acceptor = std::thread([this] { Accept(); });
    return true;
}

void SlowProxy::Stop()
{
    // The order matters: once the acceptor has been joined, no relay can be added, and only then
    // are the relays collected and joined. The listening socket is closed last, when nobody polls
    // it. A second call finds nothing left to do. stopping is not reset, so one object serves for
    // one Start.
    stopping = true;
    if (acceptor.joinable())
        acceptor.join();
    std::vector<std::thread> done;
    {
        std::lock_guard g(lock);
        done.swap(relays);
    }
    for (auto& t : done)
        t.join();
    if (listenFd >= 0)
        close(listenFd);
    listenFd = -1;
}

void SlowProxy::Accept()
{
    while (!stopping) {
        pollfd p{listenFd, POLLIN, 0};
        // The timeout of 100 ms bounds how long Stop waits for this thread to see the flag.
        if (poll(&p, 1, 100) <= 0)
            continue;
        int client = accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            continue;
        // Counted before the target is reached, so a connection that the target refuses is
        // included.
        ++connections;
        std::lock_guard g(lock);
        relays.emplace_back([this, client] { Relay(client); });
    }
}

void SlowProxy::Relay(int client)
{
    int target = ConnectLoopback(targetPort);
    if (target < 0) {
        close(client);
        return;
    }
    // Small pieces at a steady pace: 20 a second.
    const size_t piece = static_cast<size_t>(rate / 20 > 0 ? rate / 20 : 1);
    // A rate of 40000 gives pieces of 2000 bytes, and a rate below 20 still gives 1. The buffer is
    // larger than most pieces because data from the client is read with its full size and is not
    // slowed down.
    std::vector<char> buffer(piece > 65536 ? piece : 65536);
    auto next = std::chrono::steady_clock::now();
    while (!stopping) {
        pollfd p[2] = {{client, POLLIN, 0}, {target, POLLIN, 0}};
        if (poll(p, 2, 100) < 0)
            break;
        // Any event counts, a hang-up or an error too: recv then gives 0 or less and the relay
        // ends.
        if (p[0].revents) {
            ssize_t n = recv(client, buffer.data(), buffer.size(), 0);
            if (n <= 0 || !SendAll(target, buffer.data(), n))
                break;
        }
        if (p[1].revents && std::chrono::steady_clock::now() >= next) {
            ssize_t n = recv(target, buffer.data(), piece, 0);
            if (n <= 0 || !SendAll(client, buffer.data(), n))
                break;
            // Counted from now and not from the previous deadline, so a stall is not made up for
            // by a burst.
            next = std::chrono::steady_clock::now() + std::chrono::milliseconds(50);
        } else if (p[1].revents) {
            // Unread data makes poll return at once; without this sleep the loop would spin until
            // the next piece is due.
            std::this_thread::sleep_until(next);
        }
    }
    close(target);
    close(client);
}

}  // namespace e2e
