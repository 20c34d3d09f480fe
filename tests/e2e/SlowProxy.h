// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

// A TCP relay on 127.0.0.1 that passes what the target sends at a limited
// rate, so that a download on loopback lasts long enough to be interrupted.
// Either side closing closes the other.

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace e2e {

class SlowProxy {
public:
    ~SlowProxy() { Stop(); }
    bool Start(int targetPort, int bytesPerSecond);
    void Stop();
    int Port() const { return port; }
    int Connections() const { return connections.load(); }

private:
    void Accept();
    void Relay(int client);

    int listenFd = -1;
    int port = 0;
    int targetPort = 0;
    int rate = 0;
    std::atomic<bool> stopping{false};
    std::atomic<int> connections{0};
    std::thread acceptor;
    std::mutex lock;
    std::vector<std::thread> relays;
};

}  // namespace e2e
