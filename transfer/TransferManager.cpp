// The transfer manager: starting, watching and killing transfers.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "transfer/TransferManager.h"

#include <sys/socket.h>
#include <unistd.h>

#include "foundation/Clock.h"
#include "net/NetTcpSocket.h"
#include "protocol/NapsterServer.h"
#include "transfer/LocalPath.h"
#include "transfer/TransferHookGate.h"
#include "transfer/UploadListener.h"

CTransferManager::CTransferManager(CNapsterServer& owner, CTransferSettings& values)
    : session(owner), settings(values), queue(std::make_unique<CDownloadQueue>(*this))
{
    RegisterTransferHooks(session, *this);
    StartTransferThread([this] { queue->Run(); });
}

CTransferManager::~CTransferManager()
{
    Stop();
    // A request that still runs starts no thread any more; the threads may
    // end in any order.
    threads.Join();
    std::unique_lock<std::mutex> hold(requestGuard);
    requestsEnded.wait(hold, [this] { return requestsRunning == 0; });
}

void CTransferManager::Stop()
{
    closing = true;
    threads.RequestStop();
    queue->Stop();
    UnregisterTransferHooks(session);
    std::unique_ptr<UploadListener> old;
    {
        std::lock_guard<std::mutex> hold(listenerGuard);
        old = std::move(listener);
    }
    old.reset();  // ends its accept thread outside the guard
    std::lock_guard<std::mutex> hold(socketGuard);
    {
        MutexSemLock list(transfers.Mutex());
        for (int i = 0; i < transfers.Count(); ++i)
            transfers.ItemAt(i)->abortRequested = 1;
    }
    for (auto& [socket, entry] : watched)
        ::shutdown(entry.handle, SHUT_RDWR);
}

void CTransferManager::Kill(int32_t transferId)
{
    // Under the socket lock, so that a socket watched for the record from
    // now on sees the flag, and one watched before is shut down here.
    std::lock_guard<std::mutex> hold(socketGuard);
    transfers.RequestAbort(transferId);
    for (auto& [socket, entry] : watched)
        if (entry.transferId == transferId && transferId != NoTransfer)
            ::shutdown(entry.handle, SHUT_RDWR);
}

Estring CTransferManager::ErrorText() const
{
    std::lock_guard<std::mutex> hold(errorGuard);
    return errorText;
}

void CTransferManager::SetError(const Estring& text)
{
    std::lock_guard<std::mutex> hold(errorGuard);
    errorText = text;
}

Estring CTransferManager::LocalPath(const CRemoteFile& record) const
{
    return ::LocalPath(record, settings.DownloadDirectory());
}

bool CTransferManager::StartTransferThread(std::function<void()> body) { return threads.Start(std::move(body)) > 0; }

// A duplicate of the descriptor keeps the socket itself alive, so a shutdown
// from the destructor can never reach an unrelated descriptor that reused
// the number after the owner closed its own.
void CTransferManager::Watch(NetTcpSocket* socket, int32_t transferId)
{
    if (!socket->HasHandle())
        return;
    std::lock_guard<std::mutex> hold(socketGuard);
    auto it = watched.find(socket);
    if (it == watched.end()) {
        int handle = ::dup(socket->Handle());
        if (handle < 0)
            return;
        it = watched.emplace(socket, WatchedSocket{handle, transferId}).first;
    } else if (transferId != NoTransfer) {
        it->second.transferId = transferId;
    }
    if (closing)
        ::shutdown(it->second.handle, SHUT_RDWR);
}

void CTransferManager::WatchFor(NetTcpSocket* socket, CRemoteFile& record)
{
    Watch(socket, record.transferId);
    std::lock_guard<std::mutex> hold(socketGuard);
    auto it = watched.find(socket);
    if (it != watched.end() && record.abortRequested)
        ::shutdown(it->second.handle, SHUT_RDWR);
}

void CTransferManager::Unwatch(NetTcpSocket* socket)
{
    std::lock_guard<std::mutex> hold(socketGuard);
    auto it = watched.find(socket);
    if (it == watched.end())
        return;
    ::close(it->second.handle);
    watched.erase(it);
}

bool CTransferManager::AdmitConnection(NetTcpSocket* connection, int32_t number)
{
    bool dropped = false;
    {
        std::lock_guard<std::mutex> hold(socketGuard);
        if (closing)
            return false;
        int handle = ::dup(connection->Handle());
        if (handle < 0)
            return false;
        // At the bound the oldest waiting connection makes room: a flood
        // of idle connections then only ever delays itself, while a real
        // peer, which sends its request at once, still gets in.
        int waiting = 0;
        WatchedSocket* oldest = nullptr;
        for (auto& [socket, entry] : watched) {
            if (!entry.awaitingRequest)
                continue;
            ++waiting;
            if (!oldest || entry.admittedMs - oldest->admittedMs > 0x80000000u)
                oldest = &entry;
        }
        if (waiting >= MaxWaitingConnections && oldest) {
            oldest->awaitingRequest = false;
            ::shutdown(oldest->handle, SHUT_RDWR);
            dropped = true;
        }
        WatchedSocket entry{handle, number};
        entry.awaitingRequest = true;
        entry.admittedMs = MilliSeconds();
        watched[connection] = entry;
    }
    if (dropped)
        session.LogLine(number, "Too many connections waiting for their request, the oldest is dropped");
    return true;
}

void CTransferManager::RequestReceived(NetTcpSocket* connection)
{
    std::lock_guard<std::mutex> hold(socketGuard);
    auto it = watched.find(connection);
    if (it != watched.end())
        it->second.awaitingRequest = false;
}

void CTransferManager::DropOverdueConnections()
{
    uint32_t limitMs = static_cast<uint32_t>(settings.requestSeconds.load()) * 1000u;
    uint32_t now = MilliSeconds();
    std::lock_guard<std::mutex> hold(socketGuard);
    for (auto& [socket, entry] : watched) {
        if (entry.awaitingRequest && now - entry.admittedMs >= limitMs) {
            // Its thread's receive ends and it logs the connection's end.
            entry.awaitingRequest = false;
            ::shutdown(entry.handle, SHUT_RDWR);
        }
    }
}

bool CTransferManager::StartUploadListener(int port)
{
    std::lock_guard<std::mutex> hold(listenerGuard);
    if (listener || closing)
        return false;
    listener = std::make_unique<UploadListener>(port, *this);
    return port == 0 || listener->Listening();
}

bool CTransferManager::MoveUploadListener(int port)
{
    std::unique_ptr<UploadListener> old;
    {
        std::lock_guard<std::mutex> hold(listenerGuard);
        if (closing)
            return false;
        if (listener && (port == 0 ? !listener->Listening() : listener->Listening() && listener->Port() == port))
            return true;
        // The new port is taken before the old one is let go.
        auto moved = std::make_unique<UploadListener>(port, *this);
        if (port != 0 && !moved->Listening())
            return false;
        old = std::move(listener);
        listener = std::move(moved);
    }
    return true;  // old ends its accept thread here, outside the guard
}

int CTransferManager::ListenPort() const
{
    std::lock_guard<std::mutex> hold(listenerGuard);
    return listener && listener->Listening() ? listener->Port() : 0;
}
