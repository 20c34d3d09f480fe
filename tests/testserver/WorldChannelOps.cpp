// A channel operator's requests: kick, bans, clear, op and voice, muzzle, invite.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <algorithm>

#include "tests/testserver/NapsterTestWorld.h"

namespace napstertest {

bool NapsterTestWorld::IsChannelOp(const Channel& ch, const std::string& key) const
{
    return key == ch.op || ch.ops.count(key) != 0;
}

Replies NapsterTestWorld::NotifyOps(const Channel& ch, const std::string& text) const
{
    Replies out;
    for (const auto& m : ch.members) {
        const User& member = users.at(m);
        if (member.connection >= 0 && IsChannelOp(ch, m))
            out.push_back(Outgoing{member.connection, {404, text}});
    }
    return out;
}

// As a kick does it: the user is told (401, then the notice), the others
// see the user leave. The channel may go with its last member.
Replies NapsterTestWorld::PutOut(User& target, Channel& ch, const std::string& notice)
{
    const std::string name = ch.name;
    Replies out;
    if (target.connection >= 0) {
        out.push_back(Outgoing{target.connection, {401, name}});
        out.push_back(Outgoing{target.connection, {404, notice}});
    }
    Replies left = LeaveChannel(target, name);
    out.insert(out.end(), left.begin(), left.end());
    return out;
}

Replies NapsterTestWorld::HandleChannelOp(User& user, int type, const std::string& payload)
{
    std::string rest = payload;
    const std::string name = NextField(rest);
    Channel* ch = FindChannel(name);
    if (ch == nullptr)
        return One(user.connection, 404, "Channel " + name + " does not exist!");
    if (!IsChannelOp(*ch, LowerAscii(user.nick)))
        return One(user.connection, 404, "channel operation failed: you are not channel operator");
    const std::string& by = user.nick;
    auto member = [&](const std::string& nick) -> User* {
        User* u = FindUser(nick);
        const std::string key = LowerAscii(nick);
        if (u == nullptr || std::find(ch->members.begin(), ch->members.end(), key) == ch->members.end())
            return nullptr;
        return u;
    };
    switch (type) {
    case 424: ch->banned.clear(); return NotifyOps(*ch, by + " cleared the ban list on " + ch->name);
    case 820: {
        const std::string reason = NextField(rest);
        Replies out = NotifyOps(*ch, by + " cleared channel " + ch->name + ": " + reason);
        const std::vector<std::string> members = ch->members;
        const std::string channelName = ch->name;
        for (const auto& m : members) {
            if (m == LowerAscii(by))
                continue;
            Channel* still = FindChannel(channelName);
            if (still == nullptr)
                break;
            Replies gone = PutOut(users.at(m), *still,
                "You were kicked from channel " + channelName + " by " + by + ": " + reason);
            out.insert(out.end(), gone.begin(), gone.end());
        }
        return out;
    }
    case 829: {
        const std::string nick = NextField(rest);
        const std::string reason = NextField(rest);
        User* target = member(nick);
        if (target == nullptr)
            return One(user.connection, 404, "kick failed: user is not on channel");
        Replies out = NotifyOps(*ch, by + " kicked " + target->nick + " out of channel " + ch->name + ": " + reason);
        Replies gone = PutOut(*target, *ch, "You were kicked from channel " + ch->name + " by " + by + ": " + reason);
        out.insert(out.end(), gone.begin(), gone.end());
        return out;
    }
    case 422:
    case 423: {
        const std::string nick = NextField(rest);
        const std::string reason = NextField(rest);
        const std::string key = LowerAscii(nick);
        if (type == 423 && ch->banned.erase(key) == 0)
            return One(user.connection, 404, "channel unban failed: no such ban");
        if (type == 422)
            ch->banned.insert(key);
        return NotifyOps(*ch,
            by + (type == 422 ? " banned " : " unbanned ") + nick + " from " + ch->name + ": " + reason);
    }
    case 10213:
    case 10214: {
        const std::string nick = NextField(rest);
        const std::string reason = NextField(rest);
        User* target = member(nick);
        if (target == nullptr)
            return One(user.connection, 404, "channel muzzle failed: user is not on channel");
        const std::string un = type == 10213 ? "" : "un";
        if (type == 10213)
            ch->muzzled.insert(LowerAscii(nick));
        else
            ch->muzzled.erase(LowerAscii(nick));
        Replies out =
            NotifyOps(*ch, by + " " + un + "muzzled " + target->nick + " on channel " + ch->name + ": " + reason);
        if (target->connection >= 0)
            out.push_back(Outgoing{target->connection,
                {404, by + " " + un + "muzzled you on channel " + ch->name + ": " + reason}});
        return out;
    }
    case 10210: {
        const std::string nick = NextField(rest);
        User* target = FindUser(nick);
        if (target == nullptr)
            return One(user.connection, 404, "User " + nick + " is not currently online.");
        ch->invited.insert(LowerAscii(nick));
        Replies out = NotifyOps(*ch, by + " invited " + target->nick + " to channel " + ch->name);
        if (target->connection >= 0)
            out.push_back(Outgoing{target->connection, {404, by + " invited you to channel " + ch->name}});
        return out;
    }
    default: break;
    }
    // 10204/10205/10211/10212: one or more nicks.
    const bool give = type == 10204 || type == 10211;
    std::set<std::string>& flags = (type == 10204 || type == 10205) ? ch->ops : ch->voiced;
    const std::string desc = type == 10204 ? "opp" : type == 10205 ? "deopp" : type == 10211 ? "voic" : "devoic";
    Replies out;
    for (std::string nick = NextField(rest); !nick.empty(); nick = NextField(rest)) {
        User* target = member(nick);
        if (target == nullptr) {
            out.push_back(Outgoing{user.connection, {404, "channel " + desc + " failed: user is not on channel"}});
            continue;
        }
        const std::string key = LowerAscii(nick);
        if (give ? !flags.insert(key).second : flags.erase(key) == 0)
            continue;  // nothing changed
        if (target->connection >= 0)
            out.push_back(Outgoing{target->connection, {404, by + " " + desc + "ed you on channel " + ch->name}});
        Replies told = NotifyOps(*ch, by + " " + desc + "ed " + target->nick + " on channel " + ch->name);
        out.insert(out.end(), told.begin(), told.end());
    }
    return out;
}

}  // namespace napstertest
