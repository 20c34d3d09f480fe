// SPDX-License-Identifier: GPL-2.0-or-later
// What the test server knows and how it answers: accounts, online users with
// their shared files, watches, channels and relayed download requests. It
// owns no sockets: each connection is a number, and every handler returns
// the messages to send and to which connection. Not thread-safe: the server
// calls it under its own lock.
#pragma once

#include <chrono>
#include <cstdint>
#include <ctime>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/testserver/TestWire.h"

namespace napstertest {

struct SharedFile {
    std::string fileName;  // as announced: a full path with backslashes
    std::string md5;       // the announced signature field, e.g. 32 hex digits, '-', size
    long long size = 0;
    int bitRate = 0;
    int frequency = 0;
    int length = 0;
    // "mp3" for a 100; the content type of a 10300 (audio, video,
    // application, image, text), which searches with TYPE find.
    std::string type = "mp3";
};

// A user the test makes up: online without a connection, so that clients
// can find, browse and download from a peer the test plays itself.
struct VirtualUser {
    std::string nick;
    std::string address = "127.0.0.1";
    int dataPort = 0;  // 0: firewalled
    int linkSpeed = 0;
    std::string client = "virtual";
    std::vector<SharedFile> files;
    // At least 0: its queue is full at this limit; a download or push
    // request for its files gets 620, as the server relays the sharer's 619.
    int queueLimit = -1;
};

struct Outgoing {
    int connection;
    NapsterTestMsg msg;
    bool closeAfter = false;  // the server closes the connection once this is sent
};
using Replies = std::vector<Outgoing>;

struct WorldOptions {
    bool autoRegister = true;  // a login with an unknown nick creates the account
    std::vector<std::string> motd = {"Welcome to the Quendrix test server"};
    bool sendStats = true;  // a 214 after each login
    // As real servers do, by default:
    std::string serverName = "127.0.0.1";  // names the server in its notices
    bool loginErrorCloses = true;          // a refused login (type 0) closes the connection
    bool killOnSecondLogin = true;         // a login with a nick in use ends the older session (748, 404, 316)
    bool whoisTrails = true;               // 404 "User is not currently online." after a whois of someone offline
    bool joinNotices = true;               // 404 "... set you as operator ..." to whoever makes a channel
    bool browseNotices = true;             // eight 205 notices from the browser's own nick on each browse
    bool hashChannelNames = true;          // channel names begin with '#'
    // Off by default:
    // A nick that is not online and logs in again from the address of its
    // last login sooner than this after it is refused, "Connecting too fast"
    // (real servers wait a few minutes; the scenes log in again within
    // seconds, so 0: no limit).
    int loginIntervalMilliseconds = 0;
    bool zeroDigests = false;      // 32 zeros as the digest in 201 and 212 (a server without resume)
    bool trailingReplies = false;  // after each request's answer, its last reply again and a 404
    // Only a channel's operator (who made it by joining) sets its topic; the
    // others, and everyone on a channel the server keeps, get 404 "topic
    // failed: topic is restricted" (real servers restrict a channel's topic
    // by its mode, which the scenes never set).
    bool restrictedTopics = false;
    // A server that is busy: every search gets 404 "search failed: too many
    // pending searches" and no 202, as OpenNap answers one search too many.
    bool searchesPending = false;
    // Takes 10300 "Share File" as OpenNap does; off: a server without it,
    // which answers 404 "Unknown command code 10300".
    bool shareFile = true;
    // The most results one search gets, whatever MAX_RESULTS asks for.
    int searchResultsLimit = 100;
    // Not empty: every login gets this 404 in place of its answer and the
    // connection closes (a full server, or one that bans the address).
    std::string loginRefusal;
};

class NapsterTestWorld {
public:
    explicit NapsterTestWorld(WorldOptions options = {});

    WorldOptions& Options() { return options; }

    // A connection opened from the given dotted address.
    void Connected(int connection, const std::string& address);
    // The connection is gone: its user leaves channels and watchers hear 210.
    Replies Disconnected(int connection);
    Replies Handle(int connection, const NapsterTestMsg& msg);

    void AddAccount(const std::string& nick, const std::string& password);
    void AddVirtualUser(const VirtualUser& user);
    void RemoveVirtualUser(const std::string& nick);
    bool AddSharedFile(const std::string& nick, const SharedFile& file);
    void AddChannel(const std::string& name, const std::string& topic);
    // Override what the server reports for a user (its own loopback address and
    // the port from its login otherwise); kept across logins. A negative port
    // drops the override.
    void SetAddress(const std::string& nick, const std::string& dotted);
    void SetDataPort(const std::string& nick, int port);

    // The nick a connection is logged in with; empty before login.
    std::string NickOf(int connection) const;
    // The connection of a logged-in user; -1 when none (also for virtual users).
    int ConnectionOf(const std::string& nick) const;
    std::vector<int> Connections() const;
    bool IsOnline(const std::string& nick) const;
    std::vector<std::string> OnlineNicks() const;
    int SharedCount(const std::string& nick) const;
    std::vector<SharedFile> SharedFiles(const std::string& nick) const;
    std::vector<std::string> Watches(const std::string& nick) const;
    std::vector<std::string> ChannelMembers(const std::string& channel) const;
    std::string Topic(const std::string& channel) const;
    int Downloads(const std::string& nick) const;
    int Uploads(const std::string& nick) const;
    std::string Stats() const;

    // The account's ignore list (WorldSettings.cpp), in the order added.
    // A private message from a nick the receiver ignores is not delivered.
    bool Ignores(const std::string& nick, const std::string& other) const;
    std::vector<std::string> IgnoreList(const std::string& nick) const;
    void SetIgnoreList(const std::string& nick, const std::vector<std::string>& nicks);
    // What a user changed while logged in (700-703) and the account keeps.
    struct UserSettings {
        bool online = false;
        int linkSpeed = 0;
        int dataPort = 0;
        std::string password;
        std::string email;
    };
    UserSettings SettingsOf(const std::string& nick) const;

private:
    struct User {
        std::string nick;
        int connection = -1;  // -1: virtual
        std::string address;
        int dataPort = 0;
        int linkSpeed = 0;
        std::string client;
        std::time_t loginTime = 0;
        std::vector<SharedFile> files;
        std::set<std::string> watches;      // lower-case nicks
        std::vector<std::string> channels;  // channel names in join order
        int downloads = 0;
        int uploads = 0;
        int queueLimit = -1;  // VirtualUser::queueLimit
    };
    struct Account {
        std::string nick;
        std::string password;
        std::string email;
        std::time_t lastSeen = 0;
        std::vector<std::string> ignored;
        // The last login that succeeded, for the login interval.
        std::chrono::steady_clock::time_point lastLogin{};
        std::string lastLoginAddress;
    };
    struct Channel {
        std::string name;
        std::string topic;
        std::vector<std::string> members;  // lower-case nicks in join order
        bool permanent = false;
        std::string op;  // lower-case nick of whoever made it by joining
        // Set by the channel operators' requests (lower-case nicks).
        std::set<std::string> ops;
        std::set<std::string> voiced;
        std::set<std::string> muzzled;
        std::set<std::string> banned;
        std::set<std::string> invited;
    };
    struct Connection {
        std::string address;
        std::string nick;         // logged-in nick
        std::string registering;  // nick granted by a 8, waiting for its 6
    };
    struct PendingUpload {
        std::string sharer;     // lower-case
        std::string requester;  // lower-case
        std::string fileName;
        std::string md5;
        long long size = 0;
    };

    // Login and registration (NapsterTestWorld.cpp).
    Replies HandleLogin(int connection, const std::string& payload, bool alternate);
    Replies HandleRegister(int connection, const std::string& payload);
    Replies LoginError(int connection, const std::string& text);
    Replies Welcome(int connection, User& user);

    // Shared files, search and browse (WorldShares.cpp).
    Replies HandleAddFile(User& user, const std::string& payload);
    Replies HandleRemoveFile(User& user, const std::string& payload);
    Replies HandleShareFile(User& user, const std::string& payload);
    Replies HandleSearch(User& user, const std::string& payload);
    Replies HandleBrowse(User& user, const std::string& payload);
    Replies HandleMd5Search(User& user, const std::string& payload);

    // Users, messages, watches and channels (WorldChat.cpp).
    Replies HandlePrivate(User& user, const std::string& payload);
    Replies HandleWatch(User& user, const std::string& payload);
    Replies HandleUnwatch(User& user, const std::string& payload);
    Replies HandleWhois(User& user, const std::string& payload);
    Replies HandleJoin(User& user, const std::string& payload);
    Replies HandleLeave(User& user, const std::string& payload);
    Replies HandlePublic(User& user, const std::string& payload, bool emote);
    Replies HandleTopic(User& user, const std::string& payload);
    Replies HandleListChannels(User& user);
    Replies LeaveChannel(User& user, const std::string& channel);
    Replies WatchNotices(const User& user, bool online);

    // A channel operator's requests (WorldChannelOps.cpp), as OpenNap-NG
    // answers them: refused with a 404 unless the sender is an operator of
    // the channel; the target and the operators are told with 404 notices.
    Replies HandleChannelOp(User& user, int type, const std::string& payload);
    bool IsChannelOp(const Channel& ch, const std::string& key) const;
    Replies NotifyOps(const Channel& ch, const std::string& text) const;
    Replies PutOut(User& target, Channel& ch, const std::string& notice);

    // Ignore list and settings changed while logged in (WorldSettings.cpp).
    Replies HandleIgnore(User& user, int type, const std::string& payload);
    Replies HandleChangeSetting(User& user, int type, const std::string& payload);

    // Downloads, pushes, transfer counters, pings (WorldTransfers.cpp).
    Replies HandleDownload(User& user, const std::string& payload, bool push);
    Replies HandleUploadAnswer(User& user, const std::string& payload, bool accepted);
    Replies HandleBrowseDirect(User& user, const std::string& payload);
    Replies HandleBrowseAccept(User& user, const std::string& payload);
    Replies HandlePing(int connection, const std::string& payload, bool pong);

    User* FindUser(const std::string& nick);
    const User* FindUser(const std::string& nick) const;
    Channel* FindChannel(const std::string& name);
    const Channel* FindChannel(const std::string& name) const;
    std::string AddressOf(const User& user) const;
    int DataPortOf(const User& user) const;
    static Replies One(int connection, int type, const std::string& payload);
    std::string ChannelName(const std::string& name) const;
    std::string Digest(const SharedFile& file) const;
    Replies Trailing(int asker, Replies out) const;

    WorldOptions options;
    std::map<int, Connection> connections;
    std::map<std::string, User> users;        // by lower-case nick: online and virtual
    std::map<std::string, Account> accounts;  // by lower-case nick
    std::vector<std::string> loginOrder;      // lower-case nicks of online users, oldest first
    std::vector<Channel> channels;
    std::vector<PendingUpload> pending;
    // Direct browses asked for and passed on: requester -> browsed (lower-case).
    std::vector<std::pair<std::string, std::string>> pendingBrowses;
    std::map<std::string, std::string> addressOverrides;
    std::map<std::string, int> portOverrides;
};

}  // namespace napstertest
