// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

#include "foundation/Estring.h"

// One blocking IPv4 TCP stream whose every wait for readiness is bounded.
// Results: 0 success, 10060 timed out, -1 closed by the peer, 11001..11004
// resolver failures, else 10000 + BSD error number (SocketErrorText.h).
//
// Not locked: one thread at a time, except that one thread may Receive while
// others Send, and that Close may come from another thread to end an Accept.
class NetTcpSocket {
public:
    static constexpr int DefaultTimeout = 180;  // seconds
    static constexpr int LineBufferSize = 1024;
    // ReadLine gives up (-1, 10040) on a longer line.
    static constexpr int MaxLineLength = 65536;

    NetTcpSocket();                             // creates a socket
    explicit NetTcpSocket(int existingHandle);  // adopts an accepted one
    virtual ~NetTcpSocket();                    // shutdown both ways, then close
    NetTcpSocket(const NetTcpSocket&) = delete;
    NetTcpSocket& operator=(const NetTcpSocket&) = delete;

    int Connect(const char* hostText, int portNumber);
    virtual int Send(const void* bytes, int length);
    virtual int Receive(void* destination, int size, int* received);
    int ReceiveAll(void* destination, int length, int* received);
    int ReadLine(Estring& line);  // length without CR/LF, or -1 at end of data or on a line too long
    int SendText(const Estring& text);

    // Listens on the port on first use (every local address, the longest
    // backlog the system allows, SOMAXCONN), then
    // waits without time-out for one connection; null on failure. After a
    // Close, null at once (10009) until Listen is called again.
    std::unique_ptr<NetTcpSocket> Accept(int portNumber);
    // The bind-and-listen half of Accept, for callers (and tests) that must be
    // reachable before they start waiting. Port 0 picks a free port.
    int Listen(int portNumber);
    int LocalPort() const;  // the bound port, 0 when unknown

    // Closes the socket. The one call that may come from another thread
    // than the one using the socket: an Accept waiting on it, or about to,
    // returns null, and the descriptor is closed only once that Accept has
    // let go of it, so that it never waits on a number reused meanwhile.
    int Close();
    Estring PeerAddress() const;
    Estring PeerName() const;
    int SetNoDelay(bool on);
    // Bytes the system holds for this socket that no Receive has taken yet
    // (0 without a socket); safe beside a Receive on another thread.
    int PendingBytes() const;
    int Resolve(const char* hostText, uint8_t address[4]);
    int LastError() const { return lastError; }

    int Handle() const
    {
        int h = handle;
        return h < 0 ? 0 : h;  // 0: no socket
    }
    bool HasHandle() const { return handle >= 0; }
    const Estring& Host() const { return host; }
    int Port() const { return port; }

    // The program keeps the default of 180 s; tests shorten it. 0 waits
    // without bound.
    void SetTimeout(int seconds) { timeout = seconds; }
    int Timeout() const { return timeout; }

private:
    int WaitReady(short events);  // 0, 10060 or an error number
    int Fail(int error);          // stores and returns error

    Estring host;
    int port = 0;
    uint8_t remoteAddress[4] = {};
    std::atomic<int> lastError{0};
    // Atomic because a listener's Close may come from another thread while
    // one waits in Accept: the one exception to one thread at a time.
    std::atomic<int> handle{-1};
    std::atomic<bool> listening{false};
    // The handshake between Accept and a Close from another thread: Close
    // shuts a descriptor that an Accept uses down and waits for it to leave.
    std::mutex acceptGuard;
    std::condition_variable acceptLeft;
    bool accepting = false;
    bool closed = false;
    char lineBuffer[LineBufferSize];
    int buffered = 0;
    int position = 0;
    int timeout = DefaultTimeout;
};
