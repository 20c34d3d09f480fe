// The data port's listener: accepting peers.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "transfer/UploadListener.h"

#include <poll.h>
#include <sys/socket.h>
#include <cerrno>

#include "foundation/Clock.h"
#include "net/SocketErrorText.h"
#include "protocol/NapsterServer.h"
#include "transfer/TransferManager.h"

UploadListener::UploadListener(int listenPort, CTransferManager& owner) : port(listenPort), manager(owner)
{
    if (port == 0 || socket.Listen(port) != 0)
        return;
    listening = acceptThread.Start([this] { AcceptLoop(); }) > 0;
}

UploadListener::~UploadListener()
{
    acceptThread.RequestStop();
    if (listening) {
        // Only a shutdown wakes a thread blocked in accept; the descriptor
        // stays ours until the thread is gone.
        ::shutdown(socket.Handle(), SHUT_RDWR);
        acceptThread.Join();
    }
}

void UploadListener::AcceptLoop()
{
    bool outOfDescriptors = false;
    bool atThreadLimit = false;
    while (!acceptThread.StopRequested()) {
        // At the thread bound, newcomers wait in the listen queue until a
        // connection ends; overdue requests are still dropped meanwhile.
        if (manager.ConnectionThreads() >= manager.Settings().connectionThreadLimit.load()) {
            if (!atThreadLimit)
                manager.Session().LogLine(0, "Too many connections at once, the next wait for one to end");
            atThreadLimit = true;
            SleepMs(ThreadLimitPauseMs);
            manager.DropOverdueConnections();
            continue;
        }
        atThreadLimit = false;
        // Awake once a second at least, to drop connections whose request
        // is overdue.
        pollfd ready{socket.Handle(), POLLIN, 0};
        int n = ::poll(&ready, 1, SweepMs);
        manager.DropOverdueConnections();
        if (acceptThread.StopRequested())
            return;
        if (n == 0 || (n < 0 && errno == EINTR))
            continue;
        std::unique_ptr<NetTcpSocket> accepted = socket.Accept(port);
        if (acceptThread.StopRequested())
            return;
        if (!accepted) {
            // Out of descriptors or buffers is passing (a flood of peers);
            // anything else ends the listener. Either is said in the log
            // once, never left as a silent stall.
            int error = socket.LastError();
            bool passing = error == SocketTooManyOpenFiles || error == SocketNoBufferSpace;
            if (!passing || !outOfDescriptors)
                manager.Session().LogLine(0, "Unable to accept connection: " + SocketErrorText(error));
            if (!passing)
                return;
            outOfDescriptors = true;
            SleepMs(100);
            continue;
        }
        if (outOfDescriptors)
            manager.Session().LogLine(0, "Accepting connections again");
        outOfDescriptors = false;
        int32_t number = manager.Transfers().NextNumber();
        if (!manager.AdmitConnection(accepted.get(), number))
            continue;
        manager.StartConnectionThread(std::move(accepted), number);
    }
}
