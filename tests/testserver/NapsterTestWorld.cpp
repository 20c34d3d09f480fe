// Connections, login and registration, and the lookups of the world.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "tests/testserver/NapsterTestWorld.h"

#include <algorithm>

namespace napstertest {

namespace {

// Channel names compare without a leading '#'.
std::string ChannelKey(const std::string& name) { return name.empty() || name[0] != '#' ? name : name.substr(1); }

// Refuses an empty nick and one holding a space, a control character, DEL or a double quote.
// Registration takes its whole payload as the nick, so this is also what rejects "a b" there.
bool IsValidNick(const std::string& nick)
{
    if (nick.empty())
        return false;
    for (char c : nick) {
        // The cast matters where char is signed: without it, bytes from 0x80 up would be negative,
        // fall under the 0x20 test and be refused.
        const auto u = static_cast<unsigned char>(c);
        if (u <= 0x20 || u == 0x7F || c == '"')
            return false;
    }
    return true;
}

}  // namespace

NapsterTestWorld::NapsterTestWorld(WorldOptions opts) : options(std::move(opts)) {}

Replies NapsterTestWorld::One(int connection, int type, const std::string& payload)
{
    return Replies{Outgoing{connection, NapsterTestMsg{type, payload}}};
}

// A connection starts without a nick, so until a login fills it in, Handle acts on nothing but the
// login, registration and ping types. Calling this again with the same id discards whatever that
// id held.
void NapsterTestWorld::Connected(int connection, const std::string& address)
{
    connections[connection] = Connection{address, {}, {}};
}

// Ends a session and returns the messages that result from it. A second call for the same id finds
// no connection and returns nothing, so it does no harm when HandleLogin has already removed a
// replaced session.
Replies NapsterTestWorld::Disconnected(int connection)
{
    Replies out;
    auto c = connections.find(connection);
    if (c == connections.end())
        return out;
    // Copied before the erase, which invalidates the iterator c.
    const std::string key = LowerAscii(c->second.nick);
    connections.erase(c);
    auto u = users.find(key);
    // A connection that never logged in has an empty key. The last test keeps a user entry that
    // now belongs to a different connection from being torn down.
    if (key.empty() || u == users.end() || u->second.connection != connection)
        return out;
    User& user = u->second;
    // The loop walks a copy, so LeaveChannel may change user.channels without breaking the
    // iteration.
    const auto joined = user.channels;
    for (const auto& ch : joined) {
        auto r = LeaveChannel(user, ch);
        out.insert(out.end(), r.begin(), r.end());
    }
    auto notices = WatchNotices(user, false);
    out.insert(out.end(), notices.begin(), notices.end());
    if (auto a = accounts.find(key); a != accounts.end())
        a->second.lastSeen = std::time(nullptr);
    // Requests are dropped whichever side has left, so that no later answer gets matched to a user
    // who is gone.
    std::erase_if(pending, [&](const PendingUpload& p) { return p.sharer == key || p.requester == key; });
    std::erase_if(pendingBrowses, [&](const auto& b) { return b.first == key || b.second == key; });
    std::erase(loginOrder, key);
    // Must come after the channel and watch steps, since user refers into this entry. The key
    // leaves loginOrder as well, because OnlineNicks looks up each key there with at(), which
    // throws when it is absent.
    users.erase(u);
    return out;
}

Replies NapsterTestWorld::Handle(int connection, const NapsterTestMsg& msg)
{
    auto c = connections.find(connection);
    if (c == connections.end())
        return {};
    switch (msg.type) {
    case 2: return Trailing(connection, HandleLogin(connection, msg.payload, false));
    case 6: return Trailing(connection, HandleLogin(connection, msg.payload, true));
    case 7: return Trailing(connection, HandleRegister(connection, msg.payload));
    case 751: return HandlePing(connection, msg.payload, false);
    case 752: return HandlePing(connection, msg.payload, true);
    default: break;
    }
    User* user = FindUser(c->second.nick);
    if (c->second.nick.empty() || user == nullptr)
        return {};  // nothing but logins and pings before a login
    switch (msg.type) {
    case 100: return HandleAddFile(*user, msg.payload);
    case 102: return HandleRemoveFile(*user, msg.payload);
    case 10300: return HandleShareFile(*user, msg.payload);
    // OpenNap-NG names these but has no handler for them.
    case 10301:
    case 10302: return One(connection, 404, "Unknown command code " + std::to_string(msg.type));
    case 200: return Trailing(connection, HandleSearch(*user, msg.payload));
    case 203: return Trailing(connection, HandleDownload(*user, msg.payload, false));
    case 500: return HandleDownload(*user, msg.payload, true);
    case 205: return HandlePrivate(*user, msg.payload);
    case 207: return HandleWatch(*user, msg.payload);
    case 303: return HandleUnwatch(*user, msg.payload);
    case 211: return Trailing(connection, HandleBrowse(*user, msg.payload));
    case 215: return Trailing(connection, HandleMd5Search(*user, msg.payload));
    case 214: return One(connection, 214, Stats());
    case 218: ++user->downloads; return {};
    case 219: user->downloads = std::max(0, user->downloads - 1); return {};
    case 220: ++user->uploads; return {};
    case 221: user->uploads = std::max(0, user->uploads - 1); return {};
    case 400: return HandleJoin(*user, msg.payload);
    case 401: return HandleLeave(*user, msg.payload);
    case 402: return HandlePublic(*user, msg.payload, false);
    case 824: return HandlePublic(*user, msg.payload, true);
    case 410: return HandleTopic(*user, msg.payload);
    case 422:
    case 423:
    case 424:
    case 820:
    case 829:
    case 10204:
    case 10205:
    case 10210:
    case 10211:
    case 10212:
    case 10213:
    case 10214: return HandleChannelOp(*user, msg.type, msg.payload);
    case 603: return Trailing(connection, HandleWhois(*user, msg.payload));
    case 608: return HandleUploadAnswer(*user, msg.payload, true);
    case 640: return HandleBrowseDirect(*user, msg.payload);
    case 641: return HandleBrowseAccept(*user, msg.payload);
    case 619: return HandleUploadAnswer(*user, msg.payload, false);
    case 617: return Trailing(connection, HandleListChannels(*user));
    case 320:
    case 322:
    case 323:
    case 326: return HandleIgnore(*user, msg.type, msg.payload);
    case 700:
    case 701:
    case 702:
    case 703: return HandleChangeSetting(*user, msg.type, msg.payload);
    default: return {};
    }
}

// A refusal is a message of type 0; the loginErrorCloses option decides whether the connection is
// closed after it.
Replies NapsterTestWorld::LoginError(int connection, const std::string& text)
{
    Replies out = One(connection, 0, text);
    out.back().closeAfter = options.loginErrorCloses;
    return out;
}

// With hashChannelNames on, "lobby" becomes "#lobby". A name that already has the sign, or is
// empty, stays as it is.
std::string NapsterTestWorld::ChannelName(const std::string& name) const
{
    if (!options.hashChannelNames || name.empty() || name[0] == '#')
        return name;
    return "#" + name;
}

std::string NapsterTestWorld::Digest(const SharedFile& file) const
{
    return options.zeroDigests ? std::string(32, '0') : file.md5;
}

// The answer's last reply once more and a notice, to whoever asked: what a
// client must never take for the answer of its next request. A request the
// server passes on (a download request goes to the sharer) is not trailed.
Replies NapsterTestWorld::Trailing(int asker, Replies out) const
{
    // Nothing may follow a reply that closes the connection, and an answer whose last reply goes
    // to someone else is left alone.
    if (!options.trailingReplies || out.empty() || out.back().closeAfter || out.back().connection != asker)
        return out;
    // With the option on, replies A, B to the asker become A, B, B and then the 404 notice.
    Outgoing last = out.back();
    out.push_back(last);
    out.push_back(Outgoing{last.connection, {404, "a reply trailing the answer"}});
    return out;
}

Replies NapsterTestWorld::HandleLogin(int connection, const std::string& payload, bool alternate)
{
    Connection& conn = connections[connection];
    if (!conn.nick.empty())
        return LoginError(connection, "Already logged in");
    std::string rest = payload;
    const std::string nick = NextField(rest);
    const std::string password = NextField(rest);
    const std::string port = NextField(rest);
    const std::string client = NextField(rest);
    const std::string speed = NextField(rest);
    const std::string email = NextField(rest);
    if (!IsValidNick(nick))
        return LoginError(connection, "Invalid nick");
    if (password.empty())
        return LoginError(connection, "Invalid password");
    if (!options.loginRefusal.empty()) {
        Replies out = One(connection, 404, options.loginRefusal);
        out.back().closeAfter = true;
        return out;
    }
    const std::string key = LowerAscii(nick);
    auto a = accounts.find(key);
    if (a == accounts.end()) {
        const bool granted = EqualNoCase(conn.registering, nick);
        if (!alternate && !granted && !options.autoRegister)
            return LoginError(connection, "Unknown nick " + nick);
        a = accounts.emplace(key, Account{nick, password, email.empty() ? "anon@localhost" : email, 0, {}, {}, {}})
                .first;
    } else if (a->second.password != password) {
        return LoginError(connection, "Invalid password");
    }
    const auto now = std::chrono::steady_clock::now();
    if (options.loginIntervalMilliseconds > 0 && users.count(key) == 0 && a->second.lastLoginAddress == conn.address
        && now - a->second.lastLogin < std::chrono::milliseconds(options.loginIntervalMilliseconds))
        return LoginError(connection, "Connecting too fast");
    a->second.lastLogin = now;
    a->second.lastLoginAddress = conn.address;
    Replies out;
    if (auto u = users.find(key); u != users.end()) {
        if (!options.killOnSecondLogin || u->second.connection < 0)
            return LoginError(connection, "Nick " + nick + " is already logged in");
        // The newer login wins: the older session hears why and is closed.
        const int older = u->second.connection;
        out.push_back(Outgoing{older, {748, nick}});
        out.push_back(Outgoing{older,
            {404, "You were killed by server " + options.serverName + ": Someone else is logging in as you"}});
        out.push_back(Outgoing{older, {316, ""}, true});
        auto gone = Disconnected(older);
        out.insert(out.end(), gone.begin(), gone.end());
    }
    conn.registering.clear();
    conn.nick = a->second.nick;
    User& user = users[key];
    user.nick = a->second.nick;
    user.connection = connection;
    user.address = conn.address;
    user.dataPort = static_cast<int>(ToNumber(port));
    user.linkSpeed = static_cast<int>(ToNumber(speed));
    user.client = client;
    user.loginTime = std::time(nullptr);
    loginOrder.push_back(key);
    auto welcome = Welcome(connection, user);
    out.insert(out.end(), welcome.begin(), welcome.end());
    return out;
}

// The account's email comes first, then the message of the day, the statistics if enabled, and the
// watch notices. HandleLogin has found or created the account by now, so the lookup adds no blank
// one.
Replies NapsterTestWorld::Welcome(int connection, User& user)
{
    Replies out = One(connection, 3, accounts[LowerAscii(user.nick)].email);
    for (const auto& line : options.motd)
        out.push_back(Outgoing{connection, {621, line}});
    if (options.sendStats)
        out.push_back(Outgoing{connection, {214, Stats()}});
    auto notices = WatchNotices(user, true);
    out.insert(out.end(), notices.begin(), notices.end());
    return out;
}

// Only reserves the nick: 8 means granted, 9 taken, 10 invalid. The account itself is created by
// the login that follows on the same connection.
Replies NapsterTestWorld::HandleRegister(int connection, const std::string& payload)
{
    // The whole payload is the nick.
    const std::string& nick = payload;
    if (!IsValidNick(nick))
        return One(connection, 10, "");
    const std::string key = LowerAscii(nick);
    bool taken = accounts.count(key) != 0 || users.count(key) != 0;
    // A nick reserved by another open connection counts as taken, while repeating one's own
    // request succeeds. The reservation lives in the connection, so it ends when that does, and a
    // later request replaces it.
    for (const auto& [id, c] : connections)
        if (id != connection && EqualNoCase(c.registering, nick))
            taken = true;
    if (taken)
        return One(connection, 9, "");
    connections[connection].registering = nick;
    return One(connection, 8, "");
}

// Replaces an existing account of the same nick in any case, including its record of the last
// login.
void NapsterTestWorld::AddAccount(const std::string& nick, const std::string& password)
{
    accounts[LowerAscii(nick)] = Account{nick, password, "anon@localhost", 0, {}, {}, {}};
}

void NapsterTestWorld::AddVirtualUser(const VirtualUser& v)
{
    const std::string key = LowerAscii(v.nick);
    if (users.count(key) != 0 && users[key].connection >= 0)
        return;  // a real client holds the nick
    User& user = users[key];
    user = User{};
    user.nick = v.nick;
    user.address = v.address;
    user.dataPort = v.dataPort;
    user.linkSpeed = v.linkSpeed;
    user.client = v.client;
    user.loginTime = std::time(nullptr);
    user.files = v.files;
    user.queueLimit = v.queueLimit;
    if (std::find(loginOrder.begin(), loginOrder.end(), key) == loginOrder.end())
        loginOrder.push_back(key);
}

// Does nothing for an unknown nick or a real client. Unlike Disconnected, it produces no messages,
// so neither channel members nor watchers are told.
void NapsterTestWorld::RemoveVirtualUser(const std::string& nick)
{
    const std::string key = LowerAscii(nick);
    auto u = users.find(key);
    if (u == users.end() || u->second.connection >= 0)
        return;
    // A key left behind here would make ChannelMembers throw, as it looks members up with at().
    for (auto& ch : channels)
        std::erase(ch.members, key);
    std::erase(loginOrder, key);
    users.erase(u);
}

// Works for real and virtual users, but only while they are online. The files belong to the
// session, not the account, so they are gone after a logout. Duplicates are not filtered.
bool NapsterTestWorld::AddSharedFile(const std::string& nick, const SharedFile& file)
{
    User* user = FindUser(nick);
    if (user == nullptr)
        return false;
    user->files.push_back(file);
    return true;
}

void NapsterTestWorld::AddChannel(const std::string& name, const std::string& topic)
{
    if (Channel* ch = FindChannel(name)) {
        ch->topic = topic;
        ch->permanent = true;
        return;
    }
    channels.push_back(Channel{ChannelName(name), topic, {}, true, {}, {}, {}, {}, {}, {}});
}

// Kept by nick apart from the session, so it can be set before a login and still holds after a
// logout. AddressOf prefers it to the address the user connected from.
void NapsterTestWorld::SetAddress(const std::string& nick, const std::string& dotted)
{
    addressOverrides[LowerAscii(nick)] = dotted;
}

// A negative port removes the override, so DataPortOf goes back to the port given at login. Zero
// is stored as an override like any other value.
void NapsterTestWorld::SetDataPort(const std::string& nick, int port)
{
    if (port < 0) {
        portOverrides.erase(LowerAscii(nick));
        return;
    }
    portOverrides[LowerAscii(nick)] = port;
}

std::string NapsterTestWorld::AddressOf(const User& user) const
{
    auto o = addressOverrides.find(LowerAscii(user.nick));
    return o != addressOverrides.end() ? o->second : user.address;
}

int NapsterTestWorld::DataPortOf(const User& user) const
{
    auto o = portOverrides.find(LowerAscii(user.nick));
    return o != portOverrides.end() ? o->second : user.dataPort;
}

NapsterTestWorld::User* NapsterTestWorld::FindUser(const std::string& nick)
{
    auto u = users.find(LowerAscii(nick));
    return u == users.end() ? nullptr : &u->second;
}

const NapsterTestWorld::User* NapsterTestWorld::FindUser(const std::string& nick) const
{
    auto u = users.find(LowerAscii(nick));
    return u == users.end() ? nullptr : &u->second;
}

// "#lobby", "lobby" and "LOBBY" find the same channel, whatever form it was stored in.
NapsterTestWorld::Channel* NapsterTestWorld::FindChannel(const std::string& name)
{
    for (auto& ch : channels)
        if (EqualNoCase(ChannelKey(ch.name), ChannelKey(name)))
            return &ch;
    return nullptr;
}

const NapsterTestWorld::Channel* NapsterTestWorld::FindChannel(const std::string& name) const
{
    for (const auto& ch : channels)
        if (EqualNoCase(ChannelKey(ch.name), ChannelKey(name)))
            return &ch;
    return nullptr;
}

// Empty both for an unknown connection and for one that has not logged in.
std::string NapsterTestWorld::NickOf(int connection) const
{
    auto c = connections.find(connection);
    return c == connections.end() ? std::string() : c->second.nick;
}

int NapsterTestWorld::ConnectionOf(const std::string& nick) const
{
    const User* u = FindUser(nick);
    return u == nullptr ? -1 : u->connection;
}

// Includes connections that have not logged in; virtual users have none and do not appear.
std::vector<int> NapsterTestWorld::Connections() const
{
    std::vector<int> ids;
    for (const auto& [id, c] : connections)
        ids.push_back(id);
    return ids;
}

bool NapsterTestWorld::IsOnline(const std::string& nick) const { return FindUser(nick) != nullptr; }

// In order of login, with virtual users placed where they were first added. Code that removes a
// user must remove its loginOrder entry too, or at() throws.
std::vector<std::string> NapsterTestWorld::OnlineNicks() const
{
    std::vector<std::string> nicks;
    for (const auto& key : loginOrder)
        nicks.push_back(users.at(key).nick);
    return nicks;
}

int NapsterTestWorld::SharedCount(const std::string& nick) const
{
    const User* u = FindUser(nick);
    return u == nullptr ? 0 : static_cast<int>(u->files.size());
}

// Returns a copy; an offline nick and a user sharing nothing both give an empty list.
std::vector<SharedFile> NapsterTestWorld::SharedFiles(const std::string& nick) const
{
    const User* u = FindUser(nick);
    return u == nullptr ? std::vector<SharedFile>{} : u->files;
}

std::vector<std::string> NapsterTestWorld::Watches(const std::string& nick) const
{
    const User* u = FindUser(nick);
    return u == nullptr ? std::vector<std::string>{} : std::vector<std::string>(u->watches.begin(), u->watches.end());
}

std::vector<std::string> NapsterTestWorld::ChannelMembers(const std::string& channel) const
{
    std::vector<std::string> nicks;
    if (const Channel* ch = FindChannel(channel))
        for (const auto& key : ch->members)
            nicks.push_back(users.at(key).nick);
    return nicks;
}

std::string NapsterTestWorld::Topic(const std::string& channel) const
{
    const Channel* ch = FindChannel(channel);
    return ch == nullptr ? std::string() : ch->topic;
}

int NapsterTestWorld::Downloads(const std::string& nick) const
{
    const User* u = FindUser(nick);
    return u == nullptr ? 0 : u->downloads;
}

int NapsterTestWorld::Uploads(const std::string& nick) const
{
    const User* u = FindUser(nick);
    return u == nullptr ? 0 : u->uploads;
}

// Users, files and whole gigabytes, counting virtual users too. The shift is applied to the total,
// rounding down once: two users sharing three files of 1,500,000,000 bytes give "2 3 4", where
// shifting each file would give 3 for the size.
std::string NapsterTestWorld::Stats() const
{
    long long files = 0, bytes = 0;
    for (const auto& [key, u] : users) {
        files += static_cast<long long>(u.files.size());
        for (const auto& f : u.files)
            bytes += f.size;
    }
    return std::to_string(users.size()) + " " + std::to_string(files) + " " + std::to_string(bytes >> 30);
}

}  // namespace napstertest
