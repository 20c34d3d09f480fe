// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "foundation/ThreadGroup.h"
#include "net/NetTcpSocket.h"

class CTransferManager;

// The listen socket of the upload server and its accept thread. Each
// accepted connection takes the next transfer number and gets a thread of
// the manager's. Made by CTransferManager::StartUploadListener; the
// manager destroys it first, before anything the connections use.
class UploadListener {
public:
    // Binds and listens at once (every local address, backlog SOMAXCONN) so that
    // the port is reachable when the constructor returns; port 0 does not
    // listen. A failure leaves Listening() false and accepts nothing.
    UploadListener(int port, CTransferManager& manager);
    // Ends a pending accept and waits for the accept thread.
    ~UploadListener();
    UploadListener(const UploadListener&) = delete;
    UploadListener& operator=(const UploadListener&) = delete;

    bool Listening() const { return listening; }
    int Port() const { return port; }

private:
    // How often the accept thread looks for overdue requests.
    static constexpr int SweepMs = 1000;
    // How often it looks again while the connection threads are at their bound.
    static constexpr int ThreadLimitPauseMs = 20;

    void AcceptLoop();

    NetTcpSocket socket;
    int port;
    CTransferManager& manager;
    bool listening = false;
    // Last, so that it is gone before anything the accept thread uses.
    CThreadGroup acceptThread;
};
