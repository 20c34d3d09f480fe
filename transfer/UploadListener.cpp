#include "transfer/UploadListener.h"

#include <sys/socket.h>

#include "foundation/Clock.h"
#include "foundation/Thread.h"
#include "transfer/TransferManager.h"

UploadListener::UploadListener(int listenPort, CTransferManager& owner) : port(listenPort), manager(owner)
{
    if (port == 0 || socket.Listen(port) != 0)
        return;
    acceptThread = StartThread([this] { AcceptLoop(); }, ThreadStackSize);
}

UploadListener::~UploadListener()
{
    stopping = true;
    if (acceptThread > 0) {
        // Only a shutdown wakes a thread blocked in accept; the descriptor
        // stays ours until the thread is gone.
        ::shutdown(socket.Handle(), SHUT_RDWR);
        WaitThread(acceptThread);
    }
}

void UploadListener::AcceptLoop()
{
    while (!stopping) {
        std::unique_ptr<NetTcpSocket> accepted = socket.Accept(port);
        if (stopping)
            return;
        if (!accepted) {
            // Out of descriptors or buffers is passing (a flood of peers);
            // anything else ends the listener.
            int error = socket.LastError();
            if (error != 10024 && error != 10055)
                return;
            SleepMs(100);
            continue;
        }
        int32_t number = manager.Transfers().NextNumber();
        NetTcpSocket* raw = accepted.release();
        CTransferManager* target = &manager;
        if (!manager.StartTransferThread([target, raw, number] {
                target->ServeConnection(std::unique_ptr<NetTcpSocket>(raw), number);
            }))
            delete raw;
    }
}
