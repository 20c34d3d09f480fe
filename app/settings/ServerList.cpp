// The server list: the servers the user keeps, their import and their place in the profile.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/settings/ServerList.h"

#include <cstdlib>
#include <string>

#include "app/settings/ProfileStore.h"
#include "foundation/EstringStore.h"

namespace {

bool IsHostChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-'
           || c == '_';
}

bool ReadPort(const std::string& text, int& port)
{
    if (text.empty() || text.size() > 5)
        return false;
    for (char c : text)
        if (c < '0' || c > '9')
            return false;
    long value = std::strtol(text.c_str(), nullptr, 10);
    if (value < 1 || value > 65535)
        return false;
    port = static_cast<int>(value);
    return true;
}

// Stored values are fields joined by tabs: a name with a tab or a line
// break loses them, so that a value always splits back the same way.
std::string Clean(const Estring& text)
{
    std::string out(text.Text());
    for (char& c : out)
        if (c == '\t' || c == '\r' || c == '\n')
            c = ' ';
    return out;
}

std::vector<std::string> SplitTabs(const char* text)
{
    std::vector<std::string> fields(1);
    for (const char* p = text; *p; ++p) {
        if (*p == '\t')
            fields.emplace_back();
        else
            fields.back() += *p;
    }
    return fields;
}

}  // namespace

Estring CServerEntry::Address() const { return host + ":" + Estring::FromInt(port); }

bool ParseServerLine(const Estring& line, Estring& host, int& port, Estring& rest)
{
    std::string text(line.Trim().Text());
    size_t end = 0;
    while (end < text.size() && IsHostChar(text[end]))
        ++end;
    if (end == 0)
        return false;
    std::string hostText = text.substr(0, end);
    size_t portStart;
    if (end < text.size() && text[end] == ':')
        portStart = end + 1;
    else if (end < text.size() && (text[end] == ' ' || text[end] == '\t'))
        portStart = text.find_first_not_of(" \t", end);
    else
        return false;
    if (portStart == std::string::npos)
        return false;
    size_t portEnd = text.find_first_of(" \t", portStart);
    std::string portText =
        text.substr(portStart, portEnd == std::string::npos ? std::string::npos : portEnd - portStart);
    int value = 0;
    if (!ReadPort(portText, value))
        return false;
    host = hostText.c_str();
    port = value;
    rest = portEnd == std::string::npos ? Estring() : Estring(text.substr(portEnd).c_str()).Trim();
    return true;
}

bool CServerList::Add(const CServerEntry& entry)
{
    if (entry.host.Length() == 0 || entry.port < 1 || entry.port > 65535 || Find(entry.host, entry.port))
        return false;
    entries.push_back(entry);
    return true;
}

bool CServerList::Remove(const Estring& host, int port)
{
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        if (it->port == port && CompareNoCase(it->host, host) == 0) {
            entries.erase(it);
            return true;
        }
    }
    return false;
}

CServerEntry* CServerList::Find(const Estring& host, int port)
{
    for (CServerEntry& e : entries)
        if (e.port == port && CompareNoCase(e.host, host) == 0)
            return &e;
    return nullptr;
}

const CServerEntry* CServerList::Find(const Estring& host, int port) const
{
    return const_cast<CServerList*>(this)->Find(host, port);
}

bool CServerList::NoteTry(const Estring& host, int port, int64_t when, bool reachable, int32_t users, int32_t files,
    int32_t roundTripMs)
{
    CServerEntry* e = Find(host, port);
    if (!e)
        return false;
    e->lastTried = when;
    e->reachable = reachable;
    e->users = users;
    e->files = files;
    e->roundTripMs = roundTripMs;
    return true;
}

void CServerList::Import(const char* text, int& added, int& unreadable)
{
    added = 0;
    unreadable = 0;
    std::string all(text ? text : "");
    size_t start = 0;
    while (start <= all.size()) {
        size_t end = all.find('\n', start);
        std::string raw = all.substr(start, end == std::string::npos ? std::string::npos : end - start);
        start = end == std::string::npos ? all.size() + 1 : end + 1;
        Estring line = Estring(raw.c_str()).Trim();
        if (line.Length() == 0 || line.Text()[0] == '#')
            continue;
        CServerEntry entry;
        Estring rest;
        if (!ParseServerLine(line, entry.host, entry.port, rest)) {
            ++unreadable;
            continue;
        }
        entry.name = rest;
        if (Add(entry))
            ++added;
    }
}

bool CServerList::Save(CProfileStore& store) const
{
    bool ok = true;
    EstringStore stored;
    if (store.KeyNames(ProfileAppServers, stored)) {
        for (int i = 0; i < stored.Count(); ++i) {
            Estring key = *stored.ItemAt(i);
            Estring host;
            int port = 0;
            Estring rest;
            if (!ParseServerLine(key, host, port, rest) || !Find(host, port))
                ok = store.DeleteKey(ProfileAppServers, key.Text()) && ok;
        }
    }
    for (const CServerEntry& e : entries) {
        std::string value = Clean(e.name) + "\t" + Clean(e.network) + "\t" + std::to_string(e.lastTried) + "\t"
                            + (e.reachable ? "1" : "0") + "\t" + std::to_string(e.users) + "\t"
                            + std::to_string(e.files) + "\t" + std::to_string(e.roundTripMs);
        ok = store.WriteString(ProfileAppServers, e.Address().Text(), value.c_str()) && ok;
    }
    return ok;
}

void CServerList::Load(CProfileStore& store)
{
    entries.clear();
    EstringStore keys;
    if (!store.KeyNames(ProfileAppServers, keys))
        return;
    for (int i = 0; i < keys.Count(); ++i) {
        CServerEntry e;
        Estring rest;
        const Estring& key = *keys.ItemAt(i);
        if (!ParseServerLine(key, e.host, e.port, rest) || rest.Length() > 0)
            continue;  // not a key of ours
        Estring value;
        store.ReadString(ProfileAppServers, key.Text(), value);
        std::vector<std::string> f = SplitTabs(value.Text());
        f.resize(7);
        e.name = f[0].c_str();
        e.network = f[1].c_str();
        e.lastTried = std::strtoll(f[2].c_str(), nullptr, 10);
        e.reachable = f[3] == "1";
        e.users = static_cast<int32_t>(std::strtol(f[4].c_str(), nullptr, 10));
        e.files = static_cast<int32_t>(std::strtol(f[5].c_str(), nullptr, 10));
        e.roundTripMs = f[6].empty() ? -1 : static_cast<int32_t>(std::strtol(f[6].c_str(), nullptr, 10));
        Add(e);
    }
}
