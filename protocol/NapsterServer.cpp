// The session: its error text, sending, waiting for replies and the upload log.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "protocol/NapsterServer.h"

#include <algorithm>
#include <ctime>

#include "foundation/Clock.h"
#include "foundation/TextSettings.h"
#include "net/NetTcpSocket.h"
#include "net/SocketErrorText.h"
#include "protocol/LogPrefix.h"
#include "protocol/NapsterMessageReceiver.h"
#include "protocol/StateFiles.h"

CNapsterServer::CNapsterServer(const CNapsterSettings& initial)
    : settings(initial),
      logFile(StateFilePath(LogFileName).Text(), OpenReadWrite | OpenWrite | OpenCreate | OpenAppend | OpenAppendWrites,
          DenyNone)
{
    linkSpeed = static_cast<int8_t>(ToInt(ReadTextSetting("LinkSpeed", IniFileName)));
    connection.Trace().SetRotateBytes(settings.traceRotateBytes);
}

CNapsterServer::~CNapsterServer()
{
    Disconnect();
    // Stopped readers still use the connection and the queue until they
    // end; none of them waits for anything but its socket, now shut down.
    readers.RequestStop();
    readers.Join();
}

Estring CNapsterServer::ErrorText() const
{
    std::lock_guard<std::mutex> hold(errorGuard);
    return errorText;
}

void CNapsterServer::SetError(const Estring& text)
{
    std::lock_guard<std::mutex> hold(errorGuard);
    errorText = text;
}

CSessionResult CNapsterServer::Failed(SessionFailure failure, const Estring& text)
{
    SetError(text);
    return CSessionResult(failure, text);
}

CSessionResult CNapsterServer::WaitFailed(int error, const Estring& prefix)
{
    return Failed(error == SocketTimedOut ? SessionFailure::TimedOut : SessionFailure::ConnectionLost,
        prefix + SocketErrorText(error));
}

int CNapsterServer::Send(const CNapsterMessage& message)
{
    if (!connected)
        return SocketConnectionClosed;
    return connection.SendMessage(message);
}

int CNapsterServer::WaitReply(CNapsterMessage& message, int seconds)
{
    return WaitReplyMilliseconds(message, seconds > 0 ? seconds * 1000 : 0);
}

int CNapsterServer::WaitReplyMilliseconds(CNapsterMessage& message, int milliseconds)
{
    uint32_t start = MilliSeconds();
    uint32_t limit = milliseconds > 0 ? static_cast<uint32_t>(milliseconds) : 0u;
    while (!queue.TakeFirst(message)) {
        std::shared_ptr<Reader> current;
        {
            std::lock_guard<std::mutex> hold(stateGuard);
            current = reader;
            if (!current || !current->running) {
                // What the reader queued before it ended still counts.
                if (queue.TakeFirst(message))
                    return 0;
                int result = current ? current->result.load() : lastReaderResult;
                // Without a reader no reply can come: never report success.
                return result != 0 ? result : SocketConnectionClosed;
            }
        }
        uint32_t waited = MilliSeconds() - start;
        if (waited >= limit)
            return SocketTimedOut;
        uint32_t slice = static_cast<uint32_t>(settings.pollMilliseconds);
        queue.WaitForArrival(static_cast<int>(slice < limit - waited ? slice : limit - waited));
    }
    return 0;
}

void CNapsterServer::LogLine(int number, const Estring& text)
{
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // Peer-sent names end up in the text: a line break must not let a peer
    // write a line of its own into the log.
    Estring clean(text);
    for (char* p = clean.Text(); *p; ++p)
        if (*p == '\r' || *p == '\n')
            *p = ' ';
    Estring line = LogPrefix(local, number) + clean + "\r\n";
    MutexSemLock hold(logMutex);
    // Other sessions and other copies of the program append to the same
    // log: the file is opened so that each line goes in whole at the end.
    logFile.WriteText(line);
    logFile.Flush();
}

void CNapsterServer::SetReceiver(CNapsterMessageReceiver* target) { receiver = target; }

void CNapsterServer::SetTransferHooks(CTransferHooks* hooks) { transferHooks = hooks; }

void CNapsterServer::HandOver(const CNapsterMessage& message)
{
    if (CNapsterMessageReceiver* target = receiver.load())
        target->NapsterMessage(message);
}

Estring CNapsterServer::ServerAddress() const
{
    std::lock_guard<std::mutex> hold(stateGuard);
    return serverAddress;
}

Estring CNapsterServer::Nick() const
{
    std::lock_guard<std::mutex> hold(stateGuard);
    return nick;
}

Estring CNapsterServer::Statistics() const
{
    std::lock_guard<std::mutex> hold(stateGuard);
    return statistics;
}

int CNapsterServer::ReaderResult() const
{
    std::lock_guard<std::mutex> hold(stateGuard);
    return reader ? reader->result.load() : lastReaderResult;
}

bool CNapsterServer::AddShared(const Estring& path, const Estring& payload)
{
    auto* copy = new Estring(path);
    MutexSemLock hold(sharedListLock);
    if (sharedList.Insert(copy) == 0) {
        if (payload.Length() > 0)
            sharedPayloads.push_back(payload);
        return true;
    }
    delete copy;
    return false;
}

std::vector<Estring> CNapsterServer::SharedPayloads()
{
    MutexSemLock hold(sharedListLock);
    return sharedPayloads;
}

std::vector<Estring> CNapsterServer::RemoveShared(const std::function<bool(const Estring& path)>& unshare)
{
    std::vector<Estring> removed;
    MutexSemLock hold(sharedListLock);
    sharedList.Select(0);
    while (Estring* path = sharedList.ItemAt(sharedList.Cursor())) {
        if (unshare(*path)) {
            removed.push_back(*path);
            sharedList.RemoveCurrent();
        } else {
            sharedList.Select(sharedList.Cursor() + 1);
        }
    }
    // An announcement starts with its quoted path.
    std::erase_if(sharedPayloads, [&](const Estring& payload) {
        Estring rest = payload;
        Estring path = NextField(rest);
        return sharedList.Lookup(path) == nullptr;
    });
    return removed;
}

bool CNapsterServer::IsShared(const Estring& path)
{
    MutexSemLock hold(sharedListLock);
    return sharedList.Lookup(path) != nullptr;
}

void CNapsterServer::BeginRequest(const CRequestReplies& replies)
{
    // The server answers in order, but some answers bring a reply more
    // right behind them (a whois gives 605 and then a 404): let those come
    // and go to the window before this request takes anything.
    uint32_t settle =
        static_cast<uint32_t>(settings.trailSettleMilliseconds > 0 ? settings.trailSettleMilliseconds : 0);
    for (;;) {
        uint32_t remaining = 0;
        {
            std::lock_guard<std::mutex> hold(stateGuard);
            if (requestEnded && settle > 0) {
                uint32_t now = MilliSeconds();
                uint32_t sinceEnd = now - requestEndedAt;
                uint32_t sinceStray = now - strayReplyAt;
                // A stray reply counts only when it came after the end.
                bool strayAfterEnd = static_cast<int32_t>(strayReplyAt - requestEndedAt) >= 0;
                uint32_t quiet = strayAfterEnd && sinceStray < sinceEnd ? sinceStray : sinceEnd;
                uint32_t needed = settle;
                // What trails an answer is written with it: when the reader
                // has taken in every byte that came, the trailing replies
                // have been seen, bar those still on their way.
                if (requestAnswered && ReaderCaughtUp()) {
                    uint32_t shortest = static_cast<uint32_t>(std::max(settings.trailSettleShortestMilliseconds, 0));
                    needed = std::min(settle, std::max(shortest, 2 * answerMilliseconds));
                }
                if (quiet < needed && sinceEnd < 4 * settle)
                    remaining = std::min(needed - quiet, 4 * settle - sinceEnd);
            }
            if (remaining == 0) {
                queue.Clear();
                waitingRequest = replies;
                requestActive = true;
                requestDone = false;
                requestBeganAt = MilliSeconds();
                requestAnswered = false;
                return;
            }
        }
        SleepMs(static_cast<int>(std::min<uint32_t>(remaining, 5)));
    }
}

bool CNapsterServer::ReaderCaughtUp() const
{
    // No reader: nothing more can come.
    if (!reader || !reader->running)
        return true;
    return reader->frames.WaitsDrained() && reader->frames.Socket().PendingBytes() == 0;
}

void CNapsterServer::ExpectReplies(std::initializer_list<uint16_t> types)
{
    std::lock_guard<std::mutex> hold(stateGuard);
    waitingRequest.types = types;
    waitingRequest.any = false;
    requestDone = false;
    // A new exchange: a 404 in place of its answer is its answer again.
    requestAnswered = false;
    requestBeganAt = MilliSeconds();
    queue.Clear();
}

void CNapsterServer::EndRequest()
{
    std::lock_guard<std::mutex> hold(stateGuard);
    requestActive = false;
    requestEnded = true;
    requestEndedAt = MilliSeconds();
}
