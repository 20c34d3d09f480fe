// Private messages, friend watches, whois and channels.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "tests/testserver/NapsterTestWorld.h"

#include <algorithm>

namespace napstertest {

// Answers chat requests by looking up users and channels and returning the messages for each
// connection concerned. Membership is stored twice, as lower-case nicks in the channel and as
// channel names in the user, and HandleJoin and LeaveChannel change both together. Member loops
// use users.at, which throws for an unknown nick, so a user must leave its channels before its
// entry in users is removed. Virtual users have a negative connection and are sent nothing.
Replies NapsterTestWorld::HandlePrivate(User& user, const std::string& payload)
{
    std::string text = payload;
    const std::string nick = NextWord(text);
    const User* target = FindUser(nick);
    if (target == nullptr)
        return One(user.connection, 404, "User " + nick + " is not online");
    if (target->connection < 0)
        return {};  // a virtual user: the test reads it from what the sender sent
    if (Ignores(target->nick, user.nick))
        return {};  // not delivered, and the sender is not told
    // The receiver's nick is replaced by the sender's: "bob hi" from alice reaches bob as "alice
    // hi". NextWord kept the spacing of the text.
    return One(target->connection, 205, user.nick + " " + text);
}

Replies NapsterTestWorld::HandleWatch(User& user, const std::string& payload)
{
    std::string rest = payload;
    const std::string nick = NextField(rest);
    if (nick.empty())
        return One(user.connection, 302, nick);
    // The nick need not be online or known. Lower case matches the key WatchNotices looks for, and
    // the set absorbs a repeated watch, which is still answered with 301.
    user.watches.insert(LowerAscii(nick));
    Replies out = One(user.connection, 301, nick);
    // Someone already online is reported at once, as the watcher would otherwise learn of them
    // only at a later change.
    if (const User* watched = FindUser(nick))
        out.push_back(Outgoing{user.connection, {209, watched->nick + " " + std::to_string(watched->linkSpeed)}});
    return out;
}

Replies NapsterTestWorld::HandleUnwatch(User& user, const std::string& payload)
{
    std::string rest = payload;
    // Removing a nick that was not watched does nothing, and neither case is answered.
    user.watches.erase(LowerAscii(NextField(rest)));
    return {};
}

// Finds the watchers by going through all users, since watches are stored with the watcher and not
// with the watched. The link speed is sent only with the online notice.
Replies NapsterTestWorld::WatchNotices(const User& user, bool online)
{
    Replies out;
    const std::string key = LowerAscii(user.nick);
    const std::string payload = online ? user.nick + " " + std::to_string(user.linkSpeed) : user.nick;
    for (const auto& [k, watcher] : users)
        if (watcher.connection >= 0 && watcher.watches.count(key) != 0)
            out.push_back(Outgoing{watcher.connection, {online ? 209 : 210, payload}});
    return out;
}

Replies NapsterTestWorld::HandleWhois(User& user, const std::string& payload)
{
    std::string rest = payload;
    const std::string nick = NextField(rest);
    if (const User* u = FindUser(nick)) {
        std::string joined;
        for (const auto& ch : u->channels)
            joined += (joined.empty() ? "" : " ") + ch;
        // Seconds since login, unlike the 605 answer below, which gives the time last seen as an
        // absolute time.
        const long long online = static_cast<long long>(std::time(nullptr) - u->loginTime);
        return One(user.connection, 604,
            u->nick + " \"User\" " + std::to_string(online) + " " + Quoted(joined) + " \"Active\" "
                + std::to_string(u->files.size()) + " " + std::to_string(u->downloads) + " "
                + std::to_string(u->uploads) + " " + std::to_string(u->linkSpeed) + " " + Quoted(u->client));
    }
    // Not online: an account still gets a 605. With whoisTrails an unknown nick gets two 404
    // messages, this one and the trailing one.
    auto a = accounts.find(LowerAscii(nick));
    Replies out;
    if (a == accounts.end() && options.whoisTrails)
        out = One(user.connection, 404, "user " + nick + " is not a known user");
    else if (a == accounts.end())
        out = One(user.connection, 605, nick + " \"Unknown\" 0");
    else
        out = One(user.connection, 605,
            a->second.nick + " \"User\" " + std::to_string(static_cast<long long>(a->second.lastSeen)));
    if (options.whoisTrails)
        out.push_back(Outgoing{user.connection, {404, "User is not currently online."}});
    return out;
}

Replies NapsterTestWorld::HandleJoin(User& user, const std::string& payload)
{
    std::string rest = payload;
    const std::string name = NextField(rest);
    if (name.empty())
        return One(user.connection, 404, "Invalid channel name");
    Channel* ch = FindChannel(name);
    bool made = false;
    if (ch == nullptr) {
        channels.push_back(Channel{ChannelName(name), {}, {}, false, LowerAscii(user.nick), {}, {}, {}, {}, {}});
        ch = &channels.back();
        made = true;
    }
    const std::string key = LowerAscii(user.nick);
    const std::string self = user.nick + " " + std::to_string(user.files.size()) + " " + std::to_string(user.linkSpeed);
    if (ch->banned.count(key) != 0 && ch->invited.count(key) == 0)
        return One(user.connection, 404, "You are banned from channel " + ch->name);
    Replies out;
    if (std::find(ch->members.begin(), ch->members.end(), key) == ch->members.end()) {
        for (const auto& m : ch->members)
            if (users.at(m).connection >= 0)
                out.push_back(Outgoing{users.at(m).connection, {406, ch->name + " " + self}});
        ch->members.push_back(key);
        user.channels.push_back(ch->name);
    }
    out.push_back(Outgoing{user.connection, {405, ch->name}});
    for (const auto& m : ch->members) {
        const User& member = users.at(m);
        out.push_back(
            Outgoing{user.connection, {408, ch->name + " " + member.nick + " " + std::to_string(member.files.size())
                                                + " " + std::to_string(member.linkSpeed)}});
    }
    out.push_back(Outgoing{user.connection, {409, ch->name}});
    if (!ch->topic.empty())
        out.push_back(Outgoing{user.connection, {410, ch->name + " " + ch->topic}});
    if (made && options.joinNotices)
        out.push_back(Outgoing{user.connection,
            {404, "Server " + options.serverName + " set you as operator on channel " + ch->name}});
    return out;
}

// Does nothing if the channel is unknown or the user is not on it. It removes the name from
// user.channels, so a caller walking that list must walk a copy.
Replies NapsterTestWorld::LeaveChannel(User& user, const std::string& channel)
{
    Channel* ch = FindChannel(channel);
    if (ch == nullptr)
        return {};
    const std::string key = LowerAscii(user.nick);
    auto it = std::find(ch->members.begin(), ch->members.end(), key);
    if (it == ch->members.end())
        return {};
    // Removed before the notices go out, so the leaver gets no 407.
    ch->members.erase(it);
    std::erase_if(user.channels, [&](const std::string& c) { return EqualNoCase(c, ch->name); });
    Replies out;
    const std::string payload =
        ch->name + " " + user.nick + " " + std::to_string(user.files.size()) + " " + std::to_string(user.linkSpeed);
    for (const auto& m : ch->members)
        if (users.at(m).connection >= 0)
            out.push_back(Outgoing{users.at(m).connection, {407, payload}});
    // The last member to leave takes the channel and its topic along, unless it is permanent. The
    // channel is found by its address, and ch must not be used after this.
    if (ch->members.empty() && !ch->permanent)
        std::erase_if(channels, [&](const Channel& c) { return &c == ch; });
    return out;
}

Replies NapsterTestWorld::HandleLeave(User& user, const std::string& payload)
{
    std::string rest = payload;
    return LeaveChannel(user, NextField(rest));
}

Replies NapsterTestWorld::HandlePublic(User& user, const std::string& payload, bool emote)
{
    std::string text = payload;
    const std::string name = NextWord(text);
    const Channel* ch = FindChannel(name);
    const std::string key = LowerAscii(user.nick);
    if (ch == nullptr || std::find(ch->members.begin(), ch->members.end(), key) == ch->members.end())
        return One(user.connection, 404, "You are not on channel " + name);
    if (ch->muzzled.count(key) != 0)
        return One(user.connection, 404, "You are muzzled on channel " + ch->name);
    Replies out;
    for (const auto& m : ch->members)
        if (users.at(m).connection >= 0)
            out.push_back(
                Outgoing{users.at(m).connection, {emote ? 824 : 403, ch->name + " " + user.nick + " " + text}});
    return out;
}

Replies NapsterTestWorld::HandleTopic(User& user, const std::string& payload)
{
    std::string topic = payload;
    const std::string name = NextWord(topic);
    Channel* ch = FindChannel(name);
    const std::string key = LowerAscii(user.nick);
    if (ch == nullptr || std::find(ch->members.begin(), ch->members.end(), key) == ch->members.end())
        return One(user.connection, 404, "You are not on channel " + name);
    // LeaveChannel does not clear op, so a maker who leaves while others stay can join again and
    // still set the topic.
    if (options.restrictedTopics && ch->op != key)
        return One(user.connection, 404, "topic failed: topic is restricted");
    // An empty text clears the topic: members get a 410 with nothing after the name, and later
    // joiners get none.
    ch->topic = topic;
    Replies out;
    for (const auto& m : ch->members)
        if (users.at(m).connection >= 0)
            out.push_back(Outgoing{users.at(m).connection, {410, ch->name + " " + topic}});
    return out;
}

Replies NapsterTestWorld::HandleListChannels(User& user)
{
    Replies out;
    for (const auto& ch : channels)
        out.push_back(
            Outgoing{user.connection, {618, ch.name + " " + std::to_string(ch.members.size()) + " " + ch.topic}});
    // The closing 617 is sent even when there are no channels, so the client knows the list is
    // complete.
    out.push_back(Outgoing{user.connection, {617, ""}});
    return out;
}

}  // namespace napstertest
