// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "foundation/Estring.h"
#include "foundation/MutexSem.h"
#include "foundation/SortedCollection.h"
#include "foundation/StdFile.h"
#include "foundation/ThreadGroup.h"
#include "protocol/ChannelList.h"
#include "protocol/DownloadAnswer.h"
#include "protocol/NapsterMessage.h"
#include "protocol/NapsterMessageQueue.h"
#include "protocol/NapsterServerConnection.h"
#include "protocol/NapsterSettings.h"
#include "protocol/PingTable.h"
#include "protocol/QueryLock.h"
#include "protocol/RemoteFile.h"
#include "protocol/SearchPayload.h"
#include "protocol/ServerLog.h"
#include "protocol/SessionResult.h"
#include "protocol/WhoisInfo.h"

class CNapsterMessageReceiver;

// Told of results while a request still runs, on the request's own thread,
// so that work on them can begin before the last one is in.
class CResultsObserver {
public:
    virtual ~CResultsObserver() = default;
    // Results from `from` to the end of the list are new. They are complete
    // except for the address, which a browse sets on all at its end.
    virtual void ResultsArrived(const RemoteFileList& list, int from) = 0;
};
class CTransferHooks;
class NetTcpSocket;

// The client's session with a Napster server: finds the server, connects,
// logs in or registers, runs the reader thread and offers the requests.
// Requests that wait for a reply run one at a time under a CQueryLock; the
// one-way requests may be sent from any thread. A request that waits for
// an answer returns what it came to (CSessionResult: the kind of failure and
// its text); every failure also leaves its text in ErrorText() for the pages
// that show the session's last error.
//
// The implementation is split by concern: NapsterServer.cpp (lifetime,
// Send, WaitReply, LogLine), NapsterServerConnect.cpp, NapsterServerLogin.cpp,
// NapsterServerReader.cpp, NapsterServerSearch.cpp, NapsterServerUsers.cpp.
class CNapsterServer {
public:
    static constexpr const char* LogFileName = "Ostravel.log";
    static constexpr const char* IniFileName = "Ostravel.ini";

    // Opens the trace and the upload log in the current directory and reads
    // the link speed from "Ostravel.ini".
    explicit CNapsterServer(const CNapsterSettings& settings = CNapsterSettings());
    // Disconnects, then waits until every reader thread it started is gone.
    ~CNapsterServer();
    CNapsterServer(const CNapsterServer&) = delete;
    CNapsterServer& operator=(const CNapsterServer&) = delete;

    // Server text: empty (ask the meta-server), "host:8875" (ask the
    // meta-server on host), or "host:port". Rewritten with the meta-server's
    // answer when one was asked.
    CSessionResult Connect(Estring& serverText);
    // A refusal (a login error, or a 404 in its place) ends the connection.
    CSessionResult Login(const Estring& nick, const Estring& password);
    CSessionResult Register(const Estring& nick, const Estring& password);
    // Never waits for the reader thread and takes no lock a request holds,
    // so the receiver may call it while handling a message.
    void Disconnect();

    // 0, or the error number; SocketConnectionClosed when not connected.
    int Send(const CNapsterMessage& message);
    // The oldest queued reply, waiting up to seconds; 10060 when none came,
    // the reader thread's error when the connection is gone. Call it under
    // a CQueryLock.
    int WaitReply(CNapsterMessage& message, int seconds);
    int WaitReplyMilliseconds(CNapsterMessage& message, int milliseconds);
    // One flushed line "[yyyy-mm-dd hh:mm:ss #number] text" in the upload log.
    void LogLine(int number, const Estring& text);

    // Search and browse fill Results(). A search keeps the first results,
    // as many as it asked for; DroppedResults() counts the ones beyond.
    // A 404 in place of the first result ends it with that text (a busy
    // server's "too many pending searches" comes with no 202).
    CSessionResult Search(const Estring& text, const BitRateFilter& filter, uint8_t linkSpeedFilter);
    CSessionResult Search(const Estring& text, const SearchConditions& conditions);
    // observer, when given, hears of the results as they arrive. A browse
    // keeps the first browseMaxResults results and counts the rest the same way.
    CSessionResult ListUser(const Estring& nick, CResultsObserver* observer = nullptr);
    // Other sharers of the same file: 215 with the signature and size, the
    // 216 answers into sources until 217. A server that keeps no digests
    // answers with an empty list, which is no failure.
    CSessionResult FindSources(const Estring& md5Text, int64_t size, RemoteFileList& sources);

    CSessionResult Whois(const Estring& nick, CWhoisInfo& info);

    // Download requests (NapsterServerTransfer.cpp). A 203 for the user's
    // file: where the sharer waits, or why not. The request lock is held
    // only for downloadHoldMilliseconds; an answer that takes longer (the
    // server asks the sharer, who may never answer) is waited for beside
    // other requests, downloadAnswerSeconds in all. stop, when it becomes
    // true, ends the wait.
    CSessionResult RequestDownload(const Estring& user, const Estring& fileName, bool utf8, CDownloadAnswer& answer,
        const std::atomic<bool>* stop = nullptr);
    // A 500 for the file of a firewalled sharer. Sent under a CQueryLock
    // that takes 206, 620 and 404 for the user: the server's refusals come
    // to WaitReply while the push is awaited.
    CSessionResult RequestPush(const Estring& user, const Estring& fileName, bool utf8);
    // What a reply other than a 204 means for a download or push request.
    static CSessionResult DownloadRefusal(const CNapsterMessage& reply);
    bool SendPrivateMessage(const Estring& nick, const Estring& text);
    bool WatchUser(const Estring& nick);
    bool UnwatchUser(const Estring& nick);
    CSessionResult ListChannels();
    bool SendPublicMessage(const Estring& channel, const Estring& text, bool emote);
    bool JoinChannel(const Estring& channel);
    bool LeaveChannel(const Estring& channel);
    bool SetTopic(const Estring& channel, const Estring& topic);

    // Settings changed while logged in (NapsterServerLive.cpp): each goes
    // out at once and needs a login ("Not logged in" otherwise). The link
    // speed and port also become the ones of later logins.
    bool ChangeLinkSpeed(int8_t code);
    bool ChangePassword(const Estring& password);
    bool ChangeEmail(const Estring& address);
    bool ChangeDataPort(int port);

    // The server's ignore list (NapsterServerLive.cpp). One-way: the
    // answers reach the receiver as unprompted messages.
    bool RequestIgnoreList();
    bool IgnoreUser(const Estring& user);
    bool UnignoreUser(const Estring& user);

    // Sends 751 to the user and notes the time. The 752 that answers it
    // reaches the receiver with the payload "nick milliseconds" (a pong we
    // did not ask for never does);
    // ExpirePings gives up on those older than seconds.
    bool PingUser(const Estring& user);
    std::vector<Estring> ExpirePings(int seconds);
    bool PingsWaiting() const { return !pings.Empty(); }

    // Set before connecting; not owned. Without a receiver unsolicited
    // messages are dropped; without hooks upload requests are refused.
    void SetReceiver(CNapsterMessageReceiver* receiver);
    void SetTransferHooks(CTransferHooks* hooks);
    // Hands a message to the receiver, as the reader thread does.
    void HandOver(const CNapsterMessage& message);

    CNapsterSettings& Settings() { return settings; }
    // A copy taken under a lock: workers set it while others read it.
    Estring ErrorText() const;
    Estring ServerAddress() const;
    Estring Nick() const;
    int8_t LinkSpeed() const { return linkSpeed.load(); }
    void SetLinkSpeed(int8_t code) { linkSpeed = code; }
    Estring Statistics() const;
    bool IsConnected() const { return connected.load(); }
    bool IsLoggedIn() const { return loggedIn.load(); }
    // Counts the logins that succeeded: what is remembered about peers for
    // one session is forgotten when this changes.
    uint32_t LoginNumber() const { return loginNumber.load(); }
    int ReaderResult() const;
    bool TraceOpen() const { return connection.TraceOpen(); }

    RemoteFileList& Results() { return results; }
    int DroppedResults() const { return droppedResults.load(); }
    // Result lines of the last search or browse that could not be read (a
    // NUL, an unbalanced quote): dropped rather than shown as junk rows.
    int UnreadableResults() const { return unreadableResults.load(); }
    void SetUnreadableResults(int count) { unreadableResults = count; }
    // For a browse that fills Results() by other means (a direct browse).
    void SetDroppedResults(int count) { droppedResults = count; }
    CChannelList& Channels() { return channels; }
    // The server-messages log: notices no request took, and notes that
    // anything in the program may add about the server.
    CServerLog& ServerLog() { return serverLog; }

    // The shared list: take SharedListLock around every use.
    StringCollection& SharedList() { return sharedList; }
    MutexSem& SharedListLock() { return sharedListLock; }
    // Inserts a copy under the lock; false when it was there already.
    // payload: the file's announcement, kept for direct browses.
    bool AddShared(const Estring& path, const Estring& payload = Estring());
    // The announcements of the shared files, in the order they were made.
    std::vector<Estring> SharedPayloads();
    // Under the lock: is this exact text (ASCII case ignored) shared?
    bool IsShared(const Estring& path);
    // Takes the paths for which unshare is true out of the shared list (and
    // their announcements), under the lock, so that no upload starts for
    // them from then on; returns them. The server is not told here.
    std::vector<Estring> RemoveShared(const std::function<bool(const Estring& path)>& unshare);

    // Media files other than MP3 (10300; NapsterServerMedia.cpp). Servers
    // answer a 10300 only when they refuse it, so the first one of a login
    // is followed by a 214: its answer comes after any refusal, and until
    // it comes no more go out. A refusal holds until the next login.
    enum class MediaStance : uint8_t { Unknown, Asking, Taken, Refused };
    MediaStance MediaSharing() const;
    // Sends the 10300 payload; when the server took it, enters the path
    // with listing, the line a direct browse gives for the file. Refused,
    // or SendFailed, otherwise; never touches the session's error text.
    CSessionResult ShareMedia(const Estring& path, const Estring& payload, const Estring& listing);

    // For CQueryLock and for requests of other parts of the program.
    MutexSem& QueryMutex() { return queryMutex; }
    // Called by CQueryLock with the query mutex held: waits until the
    // replies trailing the last request have settled (a short quiet time
    // after it ended), empties the queue and from then on queues only what
    // this request takes. EndRequest stops that.
    void BeginRequest(const CRequestReplies& replies);
    void EndRequest();
    // The waiting request goes on to another exchange: from now on it takes
    // these replies only, and what it queued so far is dropped.
    void ExpectReplies(std::initializer_list<uint16_t> types);
    CNapsterMessageQueue& Queue() { return queue; }
    CNapsterServerConnection& Connection() { return connection; }

private:
    // One reader thread and the socket it reads; a stopped reader keeps its
    // socket open until it ends, so the descriptor is never reused under it.
    struct Reader {
        explicit Reader(std::shared_ptr<NetTcpSocket> s) : frames(std::move(s)) {}
        CNapsterFrameReader frames;
        // Messages for the window that arrived together, handed over in one
        // call when no more are buffered.
        std::vector<CNapsterMessage> run;
        // Why the server ended the connection, when it said so (reader
        // thread only): someone else logged in with our nick, or a kill.
        bool ghost = false;
        Estring killText;
        // Replies queued since the waiting request was last woken.
        int unwoken = 0;
        std::atomic<bool> running{true};
        std::atomic<bool> stopping{false};
        std::atomic<int> result{0};
    };

    void SetError(const Estring& text);
    // Keeps the text as the error text and returns it with its kind.
    CSessionResult Failed(SessionFailure failure, const Estring& text);
    // A failed WaitReply: timed out, or the connection went.
    CSessionResult WaitFailed(int error, const Estring& prefix);
    // The answer to a login: logged in, refused (the connection ends) or
    // an answer of another kind.
    CSessionResult LoginAnswer(const CNapsterMessage& reply, const Estring& loginNick);

    // A download request waiting for its answer without the request lock.
    struct DetachedRequest {
        Estring nick;
        Estring fileName;
        std::mutex guard;
        std::condition_variable arrived;
        bool answered = false;  // under guard, as the answer
        CNapsterMessage answer;
    };
    CSessionResult DownloadReply(const CNapsterMessage& reply, CDownloadAnswer& answer);
    // Under the state guard: hands a 204, 206 or 620 to the detached
    // request it answers; false when there is none.
    bool OfferToDetached(const CNapsterMessage& message);
    void ForgetDetached(const std::shared_ptr<DetachedRequest>& waiter);
    // A note in the server-messages log when result lines were dropped.
    void NoteUnreadableResults();
    CSessionResult AskMetaServer(Estring& serverText);
    // From the reader: the server refused a 10300, or answered the 214
    // that follows the first one.
    void NoteMediaRefused();
    void NoteMediaStats();
    void ReaderLoop(std::shared_ptr<Reader> reader);
    void Dispatch(Reader& reader, CNapsterMessage& message);
    void HandOverRun(Reader& reader);
    void ConnectionLost(Reader& reader, int error);
    // Queues the message when the waiting request takes it; otherwise notes
    // the time of a stray reply and returns false.
    // quietly: without waking the request (the reader wakes it for a run).
    bool OfferToRequest(const CNapsterMessage& message, bool quietly = false);
    void NoteEndReason(Reader& reader, const CNapsterMessage& message);
    // Under the state guard: the reader waits for bytes and none came
    // that it has not read.
    bool ReaderCaughtUp() const;
    void AnswerUploadRequest(const CNapsterMessage& message);
    bool OneWay(uint16_t type, const Estring& payload, const char* failureText);
    bool LiveRequest(uint16_t type, const Estring& payload, const char* failureText);

    CNapsterSettings settings;
    RemoteFileList results;
    std::atomic<int> droppedResults{0};
    std::atomic<int> unreadableResults{0};
    Estring nick;
    std::atomic<int8_t> linkSpeed{0};
    CChannelList channels;
    CServerLog serverLog;
    Estring serverAddress;
    CNapsterServerConnection connection;
    std::atomic<bool> connected{false};
    std::atomic<bool> loggedIn{false};
    std::atomic<uint32_t> loginNumber{0};
    mutable std::mutex errorGuard;
    Estring errorText;
    Estring statistics;
    StringCollection sharedList;
    std::vector<Estring> sharedPayloads;  // under sharedListLock
    MutexSem sharedListLock;
    StdFile logFile;
    MutexSem logMutex;
    CNapsterMessageQueue queue;
    MutexSem queryMutex;

    // Guards reader, nick, server address, statistics and
    // the connected/logged-in transitions; held only for short stretches.
    mutable std::mutex stateGuard;
    std::shared_ptr<Reader> reader;
    int lastReaderResult = 0;
    // The request now waiting (active), and when the last one ended and a
    // reply no request took last came, for the settling of trailing replies.
    CRequestReplies waitingRequest;
    bool requestActive = false;
    // The request took its last reply (an end, or its one answer): what
    // comes after it trails that answer and is not for the request.
    bool requestDone = false;
    bool requestEnded = false;
    uint32_t requestEndedAt = 0;
    uint32_t strayReplyAt = 0;
    // When the request began and how long its first reply took (none: the
    // settling waits its whole time).
    uint32_t requestBeganAt = 0;
    bool requestAnswered = false;
    uint32_t answerMilliseconds = 0;

    // Under the state guard; back to Unknown at each login.
    MediaStance mediaStance = MediaStance::Unknown;
    std::condition_variable mediaVerdict;

    // Download requests waiting without the lock, oldest first; under the
    // state guard.
    std::vector<std::shared_ptr<DetachedRequest>> detached;

    CPingTable pings;
    std::atomic<CNapsterMessageReceiver*> receiver{nullptr};
    std::atomic<CTransferHooks*> transferHooks{nullptr};
    // Every reader thread started, the stopped ones too; never asked to
    // stop as a group, since a Disconnect is not the end of the session.
    // Last, so that it is gone before anything a reader uses.
    CThreadGroup readers;
};
