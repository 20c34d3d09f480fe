// The ignore list kept per account (320-326) and the settings a logged-in
// user changes (700-703), as OpenNap servers keep them.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "tests/testserver/NapsterTestWorld.h"

#include <algorithm>

namespace napstertest {

// Answers ignore-list and settings requests from a logged-in user. What must outlast the session
// (ignore list, password, email) is written to the account, found by the lower-cased nick, while
// link speed and data port go to the online User. The other methods give the server side and the
// tests access to the same state without sending messages, and SettingsOf joins both places into
// one answer. Lookups by nick ignore letter case, and so do comparisons of ignored nicks.
Replies NapsterTestWorld::HandleIgnore(User& user, int type, const std::string& payload)
{
    Account& account = accounts[LowerAscii(user.nick)];
    std::string rest = payload;
    const std::string nick = NextField(rest);
    const std::string key = LowerAscii(nick);
    switch (type) {
    case 320: {
        Replies out;
        // Entries go out in the order they were added; the closing 320 carries their count, so an
        // empty list still gets an answer, "0".
        for (const auto& ignored : account.ignored)
            out.push_back(Outgoing{user.connection, {321, ignored}});
        out.push_back(Outgoing{user.connection, {320, std::to_string(account.ignored.size())}});
        return out;
    }
    case 322: {
        if (nick.empty())
            return {};
        auto it = std::find_if(account.ignored.begin(), account.ignored.end(),
            [&](const std::string& n) { return EqualNoCase(n, nick); });
        // With "carl" on the list, "CARL" gets 325 in the spelling just sent and the list stays as
        // it was.
        if (it != account.ignored.end())
            return One(user.connection, 325, nick);
        account.ignored.push_back(nick);
        return One(user.connection, 322, nick);
    }
    case 323: {
        auto it = std::find_if(account.ignored.begin(), account.ignored.end(),
            [&](const std::string& n) { return EqualNoCase(n, nick); });
        if (it == account.ignored.end())
            return One(user.connection, 324, nick);
        account.ignored.erase(it);
        return One(user.connection, 323, nick);
    }
    case 326: {
        // Counted before the clear, since the answer tells how many entries were removed.
        const std::size_t count = account.ignored.size();
        account.ignored.clear();
        return One(user.connection, 326, std::to_string(count));
    }
    default: return {};
    }
}

bool NapsterTestWorld::Ignores(const std::string& nick, const std::string& other) const
{
    // find, not operator[]: a query must not create an account.
    auto a = accounts.find(LowerAscii(nick));
    if (a == accounts.end())
        return false;
    return std::any_of(a->second.ignored.begin(), a->second.ignored.end(),
        [&](const std::string& n) { return EqualNoCase(n, other); });
}

std::vector<std::string> NapsterTestWorld::IgnoreList(const std::string& nick) const
{
    auto a = accounts.find(LowerAscii(nick));
    return a == accounts.end() ? std::vector<std::string>{} : a->second.ignored;
}

// Replaces the whole list as given, without the duplicate check of 322; a nick without an account
// is ignored.
void NapsterTestWorld::SetIgnoreList(const std::string& nick, const std::vector<std::string>& nicks)
{
    auto a = accounts.find(LowerAscii(nick));
    if (a != accounts.end())
        a->second.ignored = nicks;
}

Replies NapsterTestWorld::HandleChangeSetting(User& user, int type, const std::string& payload)
{
    std::string rest = payload;
    const std::string value = NextField(rest);
    Account& account = accounts[LowerAscii(user.nick)];
    switch (type) {
    case 700: user.linkSpeed = static_cast<int>(ToNumber(value)); return {};
    case 701:
        // An empty value leaves the old password standing; 702 treats the email likewise.
        if (!value.empty())
            account.password = value;
        return {};
    case 702:
        if (!value.empty())
            account.email = value;
        return {};
    case 703: user.dataPort = static_cast<int>(ToNumber(value)); return {};
    default: return {};
    }
}

// An offline nick still yields its password and email; online, link speed and port keep their
// defaults.
NapsterTestWorld::UserSettings NapsterTestWorld::SettingsOf(const std::string& nick) const
{
    UserSettings out;
    if (const User* u = FindUser(nick)) {
        out.online = true;
        out.linkSpeed = u->linkSpeed;
        out.dataPort = u->dataPort;
    }
    if (auto a = accounts.find(LowerAscii(nick)); a != accounts.end()) {
        out.password = a->second.password;
        out.email = a->second.email;
    }
    return out;
}

}  // namespace napstertest
