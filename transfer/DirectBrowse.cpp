// Direct browse: the requester's client and ours exchange the file list
// without the server. The server only passes on the request (640), our
// acceptance (641) and, to the requester, where to connect.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <utility>

#include "foundation/CodePage.h"
#include "net/NetTcpSocket.h"
#include "net/SocketErrorText.h"
#include "protocol/NapsterMessage.h"
#include "protocol/NapsterServer.h"
#include "protocol/QueryLock.h"
#include "transfer/TransferManager.h"

namespace {

constexpr int ChunkSize = 64 * 1024;

// Sends `head` and then every shared file as one line of its announcement,
// as it went to the server, and the closing empty line. The list goes out
// in pieces while it is built, so the requester reads while we write.
bool SendList(NetTcpSocket& connection, CNapsterServer& session, std::string head)
{
    std::string text = std::move(head);
    text.reserve(2 * ChunkSize);
    for (const Estring& payload : session.SharedPayloads()) {
        // Most names are plain ASCII and go out as they are, with no copy.
        if (IsAsciiText(payload)) {
            text.append(payload.Text(), static_cast<size_t>(payload.Length()));
        } else {
            Estring wire = OutgoingText(payload);
            text.append(wire.Text(), static_cast<size_t>(wire.Length()));
        }
        text += '\n';
        if (text.size() >= ChunkSize) {
            if (connection.Send(text.data(), static_cast<int>(text.size())) != 0)
                return false;
            text.clear();
        }
    }
    text += '\n';
    return connection.Send(text.data(), static_cast<int>(text.size())) == 0;
}

// Takes the next line (without CR/LF) from buffer, receiving as needed.
bool NextLine(NetTcpSocket& connection, std::string& buffer, size_t& from, std::string& line)
{
    for (;;) {
        size_t feed = buffer.find('\n', from);
        if (feed != std::string::npos) {
            size_t end = feed > from && buffer[feed - 1] == '\r' ? feed - 1 : feed;
            line.assign(buffer, from, end - from);
            from = feed + 1;
            return true;
        }
        buffer.erase(0, from);
        from = 0;
        char chunk[ChunkSize];
        int got = 0;
        if (connection.Receive(chunk, ChunkSize, &got) != 0)
            return false;
        buffer.append(chunk, static_cast<size_t>(got));
    }
}

}  // namespace

void CTransferManager::AnswerBrowseRequest(const CNapsterMessage& message)
{
    Estring rest = message.payload;
    Estring requester = NextField(rest);
    if (requester.Length() == 0)
        return;
    Estring address;
    bool addressed = NextAddressField(rest, &address);
    int port = ToInt(NextField(rest));
    bool listening = ListenPort() != 0;
    // Firewalled, we can only send the list to a requester that listens.
    if (!listening && (!addressed || port <= 0 || port > 65535))
        return;
    if (listening) {
        session.Send(CNapsterMessage(MsgBrowseDirectAccept, requester));
        return;
    }
    if (listPushes.fetch_add(1) >= MaxListPushes) {
        --listPushes;
        session.LogLine(0,
            "Direct browse from " + requester + " ignored: " + FromInt(MaxListPushes) + " file lists are being sent");
        return;
    }
    session.Send(CNapsterMessage(MsgBrowseDirectAccept, requester));
    int32_t number = transfers.NextNumber();
    if (!StartTransferThread([this, address, port, number] {
            PushBrowseList(address, port, number);
            --listPushes;
        }))
        --listPushes;
}

void CTransferManager::ServeBrowseList(NetTcpSocket& connection, int32_t number)
{
    session.LogLine(number, "Direct browse from " + connection.PeerName());
    // The nick and its line feed in one write; other clients read it so.
    if (!SendList(connection, session, std::string(session.Nick().Text()) + "\n"))
        session.LogLine(number, "send failed: " + SocketErrorText(connection.LastError()));
}

void CTransferManager::PushBrowseList(Estring address, int port, int32_t number)
{
    NetTcpSocket connection;
    connection.SetTimeout(settings.socketTimeoutSeconds);
    Watch(&connection);
    session.LogLine(number, "Sending file list to " + address);
    char greeting[16];
    int got = 0;
    if (closing || connection.Connect(address.Text(), port) != 0) {
        session.LogLine(number,
            "Error opening connection to " + address + ": " + SocketErrorText(connection.LastError()));
    } else if (connection.Receive(greeting, sizeof greeting, &got) != 0 || got != 1 || greeting[0] != '1') {
        session.LogLine(number, "Unexpected response from client at " + address);
    } else if (!SendList(connection, session, "SENDLIST " + std::string(session.Nick().Text()) + "\n")) {
        session.LogLine(number, "send failed: " + SocketErrorText(connection.LastError()));
    }
    Unwatch(&connection);
}

bool CTransferManager::ReadBrowseList(NetTcpSocket& connection, std::string buffer, const Estring& nick,
    const Estring& address, BrowseList& into)
{
    size_t from = 0;
    std::string line;
    // Texts that every result shares.
    const SharedText searchText("USER:" + nick);
    const SharedText sharedAddress(address);
    const CRemoteFile* last = nullptr;
    const int keep = session.Settings().browseMaxResults;
    // A list line is the data of a share message: each is read as a browse
    // result (212) of that nick. This runs once per file, so the message
    // and its payload keep their buffers from line to line.
    CNapsterMessage message(MsgUserFile);
    Estring text;
    while (NextLine(connection, buffer, from, line)) {
        if (line.empty())
            return true;
        // A NUL or an unbalanced quote would make a junk row.
        if (!ResultLineReadable(line.data(), static_cast<int>(line.size()))) {
            ++into.unreadable;
            continue;
        }
        Estring& payload = message.payload;
        payload = nick;
        payload.Append(" ", 1);
        size_t ascii = 0;
        while (ascii < line.size() && static_cast<unsigned char>(line[ascii]) < 0x80)
            ++ascii;
        if (ascii == line.size()) {
            message.utf8 = false;
            payload.Append(line.data(), static_cast<int>(line.size()));
        } else {
            text = "";
            text.Append(line.data(), static_cast<int>(line.size()));
            message.utf8 = IncomingTextInPlace(text);
            payload.Append(std::as_const(text).Text(), text.Length());
        }
        auto result = std::make_unique<CRemoteFile>(&session, message, searchText, last);
        if (!result->numbersFit || result->fileName.Length() == 0)
            continue;
        if (static_cast<int>(into.files.size()) >= keep) {
            ++into.dropped;
            continue;
        }
        result->ip = sharedAddress;
        last = result.get();
        into.files.push_back(std::move(result));
    }
    return false;
}

void CTransferManager::ServeSendList(NetTcpSocket& connection, int32_t number, std::string received)
{
    // "SENDLIST nick" and its line feed, maybe with the first lines.
    size_t feed = received.find('\n');
    while (feed == std::string::npos && received.size() < 4096) {
        char chunk[4096];
        int got = 0;
        if (connection.Receive(chunk, sizeof chunk, &got) != 0)
            return;
        received.append(chunk, static_cast<size_t>(got));
        feed = received.find('\n');
    }
    if (feed == std::string::npos)
        return;
    std::string nickText = received.substr(0, feed);
    while (!nickText.empty() && (nickText.back() == '\r' || nickText.back() == ' '))
        nickText.pop_back();
    Estring nick(nickText.c_str());
    session.LogLine(number, "File list from " + nick + " at " + connection.PeerName());

    std::shared_ptr<PendingBrowse> pending;
    {
        std::lock_guard<std::mutex> hold(browseGuard);
        if (pendingBrowse && !pendingBrowse->done && CompareNoCase(pendingBrowse->nick, nick) == 0)
            pending = pendingBrowse;
    }
    if (!pending) {
        session.LogLine(number, "Not expected, closing connection");
        return;
    }
    auto list = std::make_unique<BrowseList>();
    bool ok = ReadBrowseList(connection, received.substr(feed + 1), nick, connection.PeerAddress(), *list);
    std::lock_guard<std::mutex> hold(browseGuard);
    if (pending->done)
        return;  // the requester gave up meanwhile
    pending->list = std::move(list);
    pending->ok = ok;
    pending->done = true;
    browseArrived.notify_all();
}

bool CTransferManager::WaitForSendList(const std::shared_ptr<PendingBrowse>& pending, BrowseList& into)
{
    std::unique_lock<std::mutex> hold(browseGuard);
    bool came = browseArrived.wait_for(hold, std::chrono::seconds(settings.directBrowseSeconds.load()),
        [&] { return pending->done || closing.load(); });
    if (!came || !pending->ok || !pending->list)
        return false;
    into = std::move(*pending->list);
    return true;
}

bool CTransferManager::BrowseDirect(const Estring& nick, CResultsObserver* observer)
{
    if (!session.IsLoggedIn() || closing)
        return false;
    const uint32_t login = session.LoginNumber();
    if (silentPeers.IsSilent(nick, login))
        return false;
    RemoteFileList& results = session.Results();
    // A few seconds for each step the peer must answer: the server browse
    // is the way when it does not.
    const int answerSeconds = std::max(1, settings.directBrowseSeconds.load());
    auto pending = std::make_shared<PendingBrowse>();
    pending->nick = nick;
    struct Unexpect {
        CTransferManager& manager;
        ~Unexpect()
        {
            std::lock_guard<std::mutex> hold(manager.browseGuard);
            if (manager.pendingBrowse)
                manager.pendingBrowse->done = true;
            manager.pendingBrowse.reset();
        }
    } unexpect{*this};
    CNapsterMessage reply;
    {
        // The lock is the server's answer's only: other requests go on
        // while the peer is reached.
        CQueryLock lock(session, "Browse " + nick, {MsgBrowseDirectAccept, MsgBrowseDirectError}, nick);
        // A firewalled peer may connect before its acceptance reaches us:
        // the list is expected from the moment we ask.
        {
            std::lock_guard<std::mutex> hold(browseGuard);
            pendingBrowse = pending;
        }
        if (session.Send(CNapsterMessage(MsgBrowseDirect, nick)) != 0)
            return false;
        int waited = 0;
        int rc = SocketTimedOut;
        while (waited < answerSeconds && !closing && (rc = session.WaitReply(reply, 1)) == SocketTimedOut)
            ++waited;
        if (rc == SocketTimedOut && !closing)
            silentPeers.NoteSilent(nick, login);
        if (rc != 0 || reply.type != MsgBrowseDirectAccept)
            return false;
    }
    Estring rest = reply.payload;
    NextField(rest);
    Estring address;
    if (!NextAddressField(rest, &address))
        return false;
    int port = ToInt(NextField(rest));

    auto list = std::make_unique<BrowseList>();
    if (port == 0) {
        // The peer is firewalled: it connects to us and sends the list.
        if (ListenPort() == 0)
            return false;
        if (!WaitForSendList(pending, *list)) {
            bool came = false;
            {
                std::lock_guard<std::mutex> hold(browseGuard);
                came = pending->done;
            }
            if (!came && !closing)
                silentPeers.NoteSilent(nick, login);
            return false;
        }
    } else {
        NetTcpSocket connection;
        // A filtered port or a peer that never greets costs these seconds;
        // the list itself has the time of every peer socket wait.
        connection.SetTimeout(answerSeconds);
        Watch(&connection);
        char greeting[16];
        int got = 0;
        bool greeted =
            connection.Connect(address.Text(), port) == 0 && connection.Receive(greeting, sizeof greeting, &got) == 0;
        if (!greeted && !closing && connection.LastError() == SocketTimedOut)
            silentPeers.NoteSilent(nick, login);
        connection.SetTimeout(settings.socketTimeoutSeconds);
        bool ok = greeted && got == 1 && greeting[0] == '1' && connection.SendText("GETLIST") == 0;
        std::string first;
        // The browsed client's nick line comes first.
        size_t from = 0;
        std::string line;
        ok = ok && NextLine(connection, first, from, line)
             && ReadBrowseList(connection, first.substr(from), nick, address, *list);
        Unwatch(&connection);
        if (!ok)
            return false;
    }
    results.Clear();
    for (auto& result : list->files)
        results.Add(result.release());
    session.SetDroppedResults(list->dropped);
    session.SetUnreadableResults(list->unreadable);
    if (observer)
        observer->ResultsArrived(results, 0);
    return true;
}
