// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "foundation/Estring.h"
#include "foundation/ThreadGroup.h"
#include "protocol/RemoteFile.h"
#include "transfer/DirectBrowsePeers.h"
#include "transfer/DownloadQueue.h"
#include "transfer/DownloadStart.h"
#include "transfer/RateLimiter.h"
#include "transfer/TransferList.h"
#include "transfer/TransferSettings.h"
#include "transfer/UploadSlots.h"

class CNapsterMessage;
class CNapsterServer;
class CResultsObserver;
class NetTcpSocket;
class UploadListener;

// The transfer side of one server session: its transfer list, the download
// request, the upload server and the pushes in both directions. The app
// makes one right after the session and destroys it before the session;
// it plugs itself into the session's reader thread for 607 and 501.
//
// Shutdown: Stop (also run by the destructor) stops the upload listener and
// frees its port, marks every record aborted, shuts down every peer socket
// a transfer thread waits on (so its wait ends at once) and lets a waiting
// RequestDownload give up within StopCheckMs. The destructor then waits
// until every thread it started has returned and every RequestDownload has
// left. Only then are the list and its records freed, so no thread ever
// touches a freed record or the session after it. The app calls Stop
// before its pages go, so that no page waits on a transfer.
//
// Wiring: the session's CNapsterSettings hold the listen port, the
// firewalled flag and the upload limit; CTransferSettings holds the download
// directory. Call StartUploadListener once, after the first successful
// Connect, with 0 when firewalled, else the listen port (6699 when unset).
// A record's errorText is complete once its state is final; read it then.

class CTransferManager {
public:
    CTransferManager(CNapsterServer& session, CTransferSettings& settings);
    ~CTransferManager();
    CTransferManager(const CTransferManager&) = delete;
    CTransferManager& operator=(const CTransferManager&) = delete;

    CNapsterServer& Session() { return session; }
    CTransferList& Transfers() { return transfers; }
    CTransferSettings& Settings() { return settings; }
    // Downloads that wait for their turn or their retry.
    CDownloadQueue& Queue() { return *queue; }
    // The caps on the total upload and download rates (the settings' KB/s).
    CRateLimiter& UploadLimiter() { return uploadLimiter; }
    CRateLimiter& DownloadLimiter() { return downloadLimiter; }
    // Why the last BrowseDirect or RequestDownload failed (empty when it
    // gave no reason), for those who show the last failure of the
    // session; RequestDownload's caller has its own in the result.
    Estring ErrorText() const;

    // Asks the server where the result is and starts the download (see
    // CDownloadStart; never DownloadQueued). Blocks the calling worker
    // thread, during a push wait up to about 90 seconds. The result names
    // the record it listed, if any, and on failure why.
    CDownloadResult RequestDownload(const CRemoteFile& result);
    // Connects to the record's peer, requests the file, checks the overlap
    // and starts the download thread. On false the record's failure and
    // errorText say why, and the caller sets the failed state.
    bool StartDirectDownload(CRemoteFile* record, const Estring& ownNick);
    // Where the record is saved (see LocalPath.h); empty when refused.
    Estring LocalPath(const CRemoteFile& record) const;

    // The upload acceptance rule for a 607: fewer uploads than the limit in
    // total and for this nick, and the name (made canonical in place) is
    // shared. Push uploads, GETs that came without a 607 and the slots
    // promised by earlier 608s count alike (see CUploadSlots). Only asks;
    // AnswerUploadRequest promises the slot.
    bool AcceptsUpload(const Estring& nick, Estring& fileName);
    // Nicks whose uploads are refused like those beyond the limits (the
    // app gives its ignore list here when the user wants that; empty: none).
    // Any thread; compared without case, as nicks are.
    void SetRefusedNicks(std::vector<Estring> nicks);
    bool RefusesNick(const Estring& nick) const;
    // The per-user upload limit in force: the setting, never above the total.
    int32_t UploadsPerUser() const;
    // Answers a 607 with 608, promising the nick a slot for the settings'
    // uploadPromiseSeconds, or with 619.
    void AnswerUploadRequest(const CNapsterMessage& message);
    CUploadSlots& UploadSlots() { return uploadSlots; }
    // A 501: lists and starts a push upload of a shared file; false when
    // the file is not shared. Never blocks.
    bool StartPushUpload(const CNapsterMessage& message);

    // A 640 (on the reader thread): accepts a direct browse of our files
    // with 641; when we are firewalled, also connects to the requester and
    // sends the list. Never blocks.
    void AnswerBrowseRequest(const CNapsterMessage& message);
    // Lists the nick's files straight from the nick's client into the
    // session's results, telling the observer at the end. False when the
    // peer refuses, fails or does not answer in time (ErrorText says why);
    // the caller then browses through the server. A peer that did not
    // answer is not asked again in this session. The request lock is held
    // only for the server's answer, never while the peer is reached.
    bool BrowseDirect(const Estring& nick, CResultsObserver* observer = nullptr);

    // Listens on the port (0: not at all) and accepts connections until the
    // manager goes. False when the port cannot be had; one listener per
    // manager. ListenPort() is the port in use, 0 when none.
    bool StartUploadListener(int port);
    // The listener moves to another port (0: stops listening); transfers
    // already running go on. False, the old listener kept, when the new
    // port cannot be had.
    bool MoveUploadListener(int port);
    int ListenPort() const;

    // The handler of one accepted connection, run on its own thread.
    void ServeConnection(std::unique_ptr<NetTcpSocket> connection, int32_t number);
    // Starts ServeConnection on a thread of its own, counted against the
    // settings' connectionThreadLimit; false (the connection closed and
    // logged) when no thread could be started.
    bool StartConnectionThread(std::unique_ptr<NetTcpSocket> connection, int32_t number);
    // Connection threads running now.
    int ConnectionThreads() const { return connectionThreads.load(); }
    // After "SEND": matches the peer's push to a Pending download and
    // receives it on this thread. received: what came after the word.
    void ServePushDownload(NetTcpSocket& connection, int32_t number, std::string received);

    // Several sessions share one listener: a "SEND" that matches none of
    // this manager's downloads is offered to the forwarder (any thread),
    // which is true when another manager took the connection.
    using PushForwarder = std::function<bool(NetTcpSocket& connection, int32_t number, const Estring& fileName,
        const Estring& lengthField)>;
    void SetPushForwarder(PushForwarder forward);
    // Likewise a "GET" of a file this session did not announce: the path as
    // another session announced it (the canonical name given), or empty.
    using SharedLookup = std::function<Estring(const Estring& canonicalName)>;
    void SetSharedElsewhere(SharedLookup lookup);
    // For a forwarder: takes the Pending download of that peer and file,
    // if this manager has one and is not closing; then ServeForwardedPush
    // receives it, on the listener's thread. Between the two this manager
    // waits for it before it goes.
    CRemoteFile* ClaimForwardedPush(const Estring& peerAddress, const Estring& fileName);
    void ServeForwardedPush(NetTcpSocket& connection, int32_t number, CRemoteFile& record, const Estring& lengthField);

    // Kill: asks the transfer to stop and wakes whatever it waits for (a
    // connect, a receive, a send, the wait for a push), so that it ends
    // within a second in every phase. Any thread.
    void Kill(int32_t transferId);
    // See Shutdown above; any thread, more than once.
    void Stop();

    // Runs body on a new thread that the destructor waits for; false when
    // the manager is shutting down or no thread could be started.
    bool StartTransferThread(std::function<void()> body);
    bool Closing() const { return closing.load(); }

    // A socket a transfer waits on; shut down at once when the manager
    // closes, or when the transfer with that number is killed. WatchFor
    // names the record the socket serves (from then on, or from the start)
    // and shuts the socket down at once when that record was already killed.
    // Unwatch before deleting it.
    void Watch(NetTcpSocket* socket, int32_t transferId = NoTransfer);
    void WatchFor(NetTcpSocket* socket, CRemoteFile& record);
    void Unwatch(NetTcpSocket* socket);

    // Connections of the upload server whose request has not come yet:
    // the accept thread admits a new one, and RequestReceived says the
    // request came whole. Each is dropped when its request is overdue
    // (settings' requestSeconds); DropOverdueConnections, run by the accept
    // thread every second, does that. AdmitConnection is false (close it)
    // only when the manager stops or no descriptor is left.
    bool AdmitConnection(NetTcpSocket* connection, int32_t number);
    void RequestReceived(NetTcpSocket* connection);
    void DropOverdueConnections();

    // At most this many connections wait for their request at once; one
    // more drops the oldest. A real peer sends its request at once, so
    // only a flood waits; 50 of them hold about 100 descriptors (socket and
    // watch) of the usual 1,024 and a thread each.
    static constexpr int MaxWaitingConnections = 50;
    // At most this many push uploads are connecting to their downloaders
    // at once, whatever the upload limit: a server that forges 501s gets
    // no more threads and sockets than these. Ten covers a burst of real
    // requests, which connect within moments.
    static constexpr int MaxStartingPushUploads = 10;
    // At most this many file lists are sent to direct browsers at once when
    // we are firewalled; further requests get no answer, so a flood of
    // 640s starts no more threads and connections than these.
    static constexpr int MaxListPushes = 4;

    static constexpr int32_t NoTransfer = -1;
    // How often a wait with no socket to shut down (the push wait) looks
    // for Kill and Stop: well inside the second that Kill may take.
    static constexpr int StopCheckMs = 100;

private:
    void SetError(const Estring& text);
    CDownloadResult RunDownloadRequest(const CRemoteFile& result);
    // The request's failure: kept as the last error text, and returned.
    CDownloadResult Failed(CDownloadResult& result, TransferFailure failure, const Estring& text);
    void WaitForPush(CRemoteFile* record, CDownloadResult& result);
    void DownloadThread(CRemoteFile* record, std::string leftover);
    void PushUploadThread(CRemoteFile* record, Estring announcedPath);
    void ServeGet(NetTcpSocket& connection, int32_t number, std::string received);
    void ServeBrowseList(NetTcpSocket& connection, int32_t number);
    void ServeSendList(NetTcpSocket& connection, int32_t number, std::string received);
    void PushBrowseList(Estring address, int port, int32_t number);
    // The Pending download that the peer's push is for, its event posted so
    // that no other connection takes it; null when none.
    CRemoteFile* ClaimPendingPush(const Estring& peerAddress, const Estring& fileName);
    void ReceivePush(NetTcpSocket& connection, int32_t number, CRemoteFile& record, const Estring& lengthField);
    void ForwardedPushEnded();
    std::mutex forwardGuard;
    PushForwarder forwarder;
    SharedLookup sharedElsewhere;
    // The files of a direct browse, and how many came beyond what it keeps.
    struct BrowseList {
        std::vector<std::unique_ptr<CRemoteFile>> files;
        int dropped = 0;
        int unreadable = 0;  // lines that could not be read as a file
    };
    bool ReadBrowseList(NetTcpSocket& connection, std::string buffer, const Estring& nick, const Estring& address,
        BrowseList& into);
    // A direct browse of a firewalled peer waits for its SENDLIST here.
    struct PendingBrowse {
        Estring nick;
        std::unique_ptr<BrowseList> list;
        bool done = false;
        bool ok = false;
    };
    bool WaitForSendList(const std::shared_ptr<PendingBrowse>& pending, BrowseList& into);
    std::mutex browseGuard;
    std::condition_variable browseArrived;
    std::shared_ptr<PendingBrowse> pendingBrowse;
    std::atomic<int> listPushes{0};
    CDirectBrowsePeers silentPeers;
    std::atomic<int> connectionThreads{0};
    // True while the nick may have one more upload.
    bool UploadRoomFor(const Estring& nick);
    // A slot for an upload the nick asked for without a promise, or the one
    // promised; NoTicket when the nick is refused or the limits are reached.
    CUploadSlots::Ticket TakeUploadSlot(const Estring& nick, const Estring& fileName);
    // 619 for a request beyond the limits, carrying the per-user limit.
    void RefuseUpload(const Estring& nick, const Estring& fileName);

    CNapsterServer& session;
    CTransferSettings& settings;
    CTransferList transfers;
    CUploadSlots uploadSlots{transfers};

    mutable std::mutex refusedGuard;
    std::vector<Estring> refusedNicks;

    mutable std::mutex errorGuard;
    Estring errorText;

    std::atomic<bool> closing{false};
    // RequestDownload calls that run on their callers' threads.
    std::mutex requestGuard;
    std::condition_variable requestsEnded;
    int requestsRunning = 0;  // under requestGuard
    struct WatchedSocket {
        int handle;  // a duplicate descriptor
        int32_t transferId;
        bool awaitingRequest = false;
        uint32_t admittedMs = 0;  // MilliSeconds() when admitted
    };
    std::mutex socketGuard;  // taken before the list's mutex, never after
    std::map<NetTcpSocket*, WatchedSocket> watched;
    mutable std::mutex listenerGuard;
    std::unique_ptr<UploadListener> listener;
    std::unique_ptr<CDownloadQueue> queue;
    CRateLimiter uploadLimiter{settings.uploadRateKBps};
    CRateLimiter downloadLimiter{settings.downloadRateKBps};
    // Every thread the manager starts; last, so that it is gone first.
    CThreadGroup threads;
};
