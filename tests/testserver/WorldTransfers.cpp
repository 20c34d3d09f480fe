// Download requests relayed to the sharer, pushes, transfer counters and pings.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "tests/testserver/NapsterTestWorld.h"

#include <algorithm>

namespace napstertest {

Replies NapsterTestWorld::HandleDownload(User& user, const std::string& payload, bool push)
{
    std::string rest = payload;
    const std::string nick = NextField(rest);
    const std::string fileName = NextField(rest);
    const User* sharer = FindUser(nick);
    if (sharer == nullptr)
        return One(user.connection, 404, "User " + nick + " is not online");
    const SharedFile* file = nullptr;
    for (const auto& f : sharer->files)
        if (EqualNoCase(f.fileName, fileName))
            file = &f;
    if (file == nullptr)
        return One(user.connection, 206, sharer->nick + " " + Quoted(fileName));
    if (sharer->queueLimit >= 0)
        return One(user.connection, 620,
            sharer->nick + " " + Quoted(file->fileName) + " " + std::to_string(file->size) + " "
                + std::to_string(sharer->queueLimit));
    if (push) {
        if (sharer->connection < 0)
            return {};  // a virtual sharer: the test plays the push itself
        return One(sharer->connection, 501,
            user.nick + " " + AddressNumber(AddressOf(user)) + " " + std::to_string(DataPortOf(user)) + " "
                + Quoted(file->fileName) + " " + file->md5 + " " + std::to_string(file->size) + " "
                + std::to_string(user.linkSpeed));
    }
    if (sharer->connection < 0)
        return One(user.connection, 204,
            sharer->nick + " " + AddressNumber(AddressOf(*sharer)) + " " + std::to_string(DataPortOf(*sharer)) + " "
                + Quoted(file->fileName) + " " + file->md5 + " " + std::to_string(sharer->linkSpeed));
    pending.push_back(
        PendingUpload{LowerAscii(sharer->nick), LowerAscii(user.nick), file->fileName, file->md5, file->size});
    return One(sharer->connection, 607,
        user.nick + " " + Quoted(file->fileName) + " " + std::to_string(user.linkSpeed));
}

Replies NapsterTestWorld::HandleUploadAnswer(User& user, const std::string& payload, bool accepted)
{
    std::string rest = payload;
    const std::string requester = NextField(rest);
    const std::string fileName = NextField(rest);
    const std::string limit = NextField(rest);
    const std::string sharerKey = LowerAscii(user.nick);
    const std::string requesterKey = LowerAscii(requester);
    for (auto it = pending.begin(); it != pending.end(); ++it) {
        if (it->sharer != sharerKey || it->requester != requesterKey || !EqualNoCase(it->fileName, fileName))
            continue;
        const PendingUpload p = *it;
        pending.erase(it);
        const User* downloader = FindUser(requester);
        if (downloader == nullptr || downloader->connection < 0)
            return {};
        if (!accepted)
            return One(downloader->connection, 620,
                user.nick + " " + Quoted(p.fileName) + " " + std::to_string(p.size) + " "
                    + (limit.empty() ? std::string("0") : limit));
        return One(downloader->connection, 204,
            user.nick + " " + AddressNumber(AddressOf(user)) + " " + std::to_string(DataPortOf(user)) + " "
                + Quoted(p.fileName) + " " + p.md5 + " " + std::to_string(user.linkSpeed));
    }
    return {};  // an answer to no request of ours
}

// A direct browse: passed on to the browsed client, with the requester's
// address when only the requester can be connected to; both firewalled, or
// a browsed user the test plays itself, get 642.
Replies NapsterTestWorld::HandleBrowseDirect(User& user, const std::string& payload)
{
    std::string rest = payload;
    const std::string nick = NextField(rest);
    const User* browsed = FindUser(nick);
    if (browsed == nullptr)
        return One(user.connection, 642, nick + " " + Quoted("user is not online"));
    if (browsed->connection < 0)
        return One(user.connection, 642, browsed->nick + " " + Quoted("direct browse not supported"));
    const bool browsedFirewalled = DataPortOf(*browsed) == 0;
    if (browsedFirewalled && DataPortOf(user) == 0)
        return One(user.connection, 642, browsed->nick + " " + Quoted("both users are firewalled"));
    pendingBrowses.emplace_back(LowerAscii(user.nick), LowerAscii(browsed->nick));
    std::string passed = user.nick;
    if (browsedFirewalled)
        passed.append(" ").append(AddressNumber(AddressOf(user))).append(" ").append(std::to_string(DataPortOf(user)));
    return One(browsed->connection, 640, passed);
}

Replies NapsterTestWorld::HandleBrowseAccept(User& user, const std::string& payload)
{
    std::string rest = payload;
    const std::string requester = NextField(rest);
    const auto it = std::find(pendingBrowses.begin(), pendingBrowses.end(),
        std::make_pair(LowerAscii(requester), LowerAscii(user.nick)));
    if (it == pendingBrowses.end())
        return {};  // accepts no request
    pendingBrowses.erase(it);
    const User* asker = FindUser(requester);
    if (asker == nullptr || asker->connection < 0)
        return {};
    return One(asker->connection, 641,
        user.nick + " " + AddressNumber(AddressOf(user)) + " " + std::to_string(DataPortOf(user)));
}

Replies NapsterTestWorld::HandlePing(int connection, const std::string& payload, bool pong)
{
    const std::string sender = NickOf(connection);
    std::string rest = payload;
    const std::string nick = NextField(rest);
    const User* target = FindUser(nick);
    if (!sender.empty() && target != nullptr && target->connection >= 0)
        return One(target->connection, pong ? 752 : 751, sender);
    // A pong of no one answers the server's own ping.
    if (pong)
        return {};
    // A user's ping of a nick that is not online fails, as on real servers;
    // one that names no one (or comes before a login) the server answers.
    if (!sender.empty() && !nick.empty() && target == nullptr)
        return One(connection, 404, "ping failed, " + nick + " is not online");
    return One(connection, 752, payload);
}

}  // namespace napstertest
