// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/Estring.h"

class CProfileStore;

// The profile's application of the server list; versions without the list
// never read it, so it costs them nothing.
inline constexpr const char* ProfileAppServers = "Servers";

// One Napster server the user keeps, and what the last try of it found.
struct CServerEntry {
    Estring host;
    int port = 0;
    Estring name;     // the user's name for it, may be empty
    Estring network;  // the network it belongs to, may be empty
    // The last try: when (seconds since 1970, 0 for never), whether the
    // login got through, the users and files the server's statistics named
    // and the round trip in milliseconds (-1 when unknown).
    int64_t lastTried = 0;
    bool reachable = false;
    int32_t users = 0;
    int32_t files = 0;
    int32_t roundTripMs = -1;

    // "host:port", the entry's key.
    Estring Address() const;
};

// The servers in the order added, without two of one address (the host's
// ASCII letter case ignored).
class CServerList {
public:
    // False when the address is there already or is no host and port.
    bool Add(const CServerEntry& entry);
    bool Remove(const Estring& host, int port);
    CServerEntry* Find(const Estring& host, int port);
    const CServerEntry* Find(const Estring& host, int port) const;
    int Count() const { return static_cast<int>(entries.size()); }
    const std::vector<CServerEntry>& Entries() const { return entries; }
    void Clear() { entries.clear(); }

    // What a try of the server found; false when it is not in the list.
    bool NoteTry(const Estring& host, int port, int64_t when, bool reachable, int32_t users, int32_t files,
        int32_t roundTripMs);

    // Adds the servers of a plain list, a file's text or pasted text: a line
    // each, "host:port" or "host port", then an optional name; blank lines
    // and lines starting with "#" are passed over. Addresses already listed
    // are left as they are. added: servers added; unreadable: lines that
    // name no server.
    void Import(const char* text, int& added, int& unreadable);

    // The list in the profile, one key per server ("host:port"), replacing
    // what was stored; Load replaces the list with what is stored.
    bool Save(CProfileStore& store) const;
    void Load(CProfileStore& store);

private:
    std::vector<CServerEntry> entries;
};

// Reads "host:port" or "host port" at the start of the line into host and
// port (1-65535), rest taking what follows, trimmed. False when the line
// starts with neither.
bool ParseServerLine(const Estring& line, Estring& host, int& port, Estring& rest);
