// Shared-file announcements, search and browse.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "tests/testserver/NapsterTestWorld.h"
#include "tests/testserver/TestSearchQuery.h"

namespace napstertest {

// Keeps each user's announced files in User::files and answers searches and browses from them.
// Announcing gets no reply, whether the file is listed or dropped. Searches walk loginOrder, so
// results come grouped by sharer in that order, and each reply list ends with a closing message
// even when nothing matched. A client can therefore wait for 202, 213 or 217 to know that an
// answer is complete.
Replies NapsterTestWorld::HandleAddFile(User& user, const std::string& payload)
{
    const auto f = SplitFields(payload);
    // Six fields are needed: name, digest, size, bit rate, frequency and length. Further fields
    // are ignored.
    if (f.size() < 6 || f[0].empty())
        return {};  // a malformed announcement is not listed
    SharedFile file{f[0], f[1], ToNumber(f[2]), static_cast<int>(ToNumber(f[3])), static_cast<int>(ToNumber(f[4])),
        static_cast<int>(ToNumber(f[5]))};
    // A file announced again replaces its entry: one listing per path.
    for (auto& existing : user.files)
        if (EqualNoCase(existing.fileName, file.fileName)) {
            // Overwritten in place, so the file keeps its position in later listings.
            existing = file;
            return {};
        }
    user.files.push_back(file);
    return {};
}

// 10300 "<path>" <size> <hash> <content-type>, as OpenNap reads it: four
// fields, and one of its content types (not mp3, which 100 announces).
Replies NapsterTestWorld::HandleShareFile(User& user, const std::string& payload)
{
    if (!options.shareFile)
        return One(user.connection, 404, "Unknown command code 10300");
    const auto f = SplitFields(payload);
    if (f.size() != 4)
        return One(user.connection, 404, "wrong number of fields");
    static const char* const types[] = {"audio", "video", "application", "image", "text"};
    std::string type;
    for (const char* t : types)
        if (EqualNoCase(f[3], t))
            type = t;
    if (type.empty())
        return One(user.connection, 404, f[3] + " is not a valid type");
    SharedFile file{f[0], f[2], ToNumber(f[1]), 0, 0, 0, type};
    for (auto& existing : user.files)
        if (EqualNoCase(existing.fileName, file.fileName)) {
            existing = file;
            return {};
        }
    user.files.push_back(file);
    return {};
}

Replies NapsterTestWorld::HandleRemoveFile(User& user, const std::string& payload)
{
    // The path is the whole payload, as OpenNap reads it; quotes are taken off.
    std::string path = payload;
    if (path.size() >= 2 && path.front() == '"' && path.back() == '"')
        path = path.substr(1, path.size() - 2);
    std::erase_if(user.files, [&](const SharedFile& f) { return EqualNoCase(f.fileName, path); });
    return {};
}

Replies NapsterTestWorld::HandleSearch(User& user, const std::string& payload)
{
    if (options.searchesPending)
        return One(user.connection, 404, "search failed: too many pending searches");
    const SearchQuery q = ParseSearchQuery(payload, options.searchResultsLimit);
    // OpenNap-NG sends a 202 after some of these too; the client reads the
    // 404 as the end, so one is enough here.
    if (!q.refusal.empty())
        return One(user.connection, 404, q.refusal);
    Replies out;
    int found = 0;
    for (const auto& key : loginOrder) {
        const User& sharer = users.at(key);
        const std::string ip = AddressNumber(AddressOf(sharer));
        for (const auto& file : sharer.files) {
            if (found >= q.maxResults)
                break;
            if (!q.Matches(
                    {file.fileName, file.size, file.bitRate, file.frequency, file.length, sharer.linkSpeed, file.type}))
                continue;
            ++found;
            out.push_back(Outgoing{user.connection,
                {201, Quoted(file.fileName) + " " + Digest(file) + " " + std::to_string(file.size) + " "
                          + std::to_string(file.bitRate) + " " + std::to_string(file.frequency) + " "
                          + std::to_string(file.length) + " " + sharer.nick + " " + ip + " "
                          + std::to_string(sharer.linkSpeed)}});
        }
    }
    out.push_back(Outgoing{user.connection, {202, ""}});
    return out;
}

// Sends the optional notices first, then a 212 for each file, then a 213 with the sharer's
// address. Names are given in the sharer's own spelling, not the one asked for.
Replies NapsterTestWorld::HandleBrowse(User& user, const std::string& payload)
{
    std::string rest = payload;
    const std::string nick = NextField(rest);
    const User* sharer = FindUser(nick);
    Replies out;
    if (sharer == nullptr) {
        // Real servers answer so for a nick that is not online: no 404.
        out.push_back(Outgoing{user.connection, {210, nick}});
        out.push_back(Outgoing{user.connection, {213, nick}});
        return out;
    }
    if (options.browseNotices) {
        static const char* const notice[] = {
            "Your client issued a server based browse command.",
            "The files listed are those the server knows of.",
            "They may not all be there any more,",
            "and a busy sharer may not answer at once.",
            "Newer clients browse the sharer directly,",
            "which this server also allows.",
            "Please report files that are not what they say.",
            "End of notice.",
        };
        // A 205 starts with the sender's nick; here that is the asking user's own, so the notices
        // look like messages from oneself.
        for (const char* line : notice)
            out.push_back(Outgoing{user.connection, {205, user.nick + " " + line}});
    }
    for (const auto& file : sharer->files)
        out.push_back(
            Outgoing{user.connection, {212, sharer->nick + " " + Quoted(file.fileName) + " " + Digest(file) + " "
                                                + std::to_string(file.size) + " " + std::to_string(file.bitRate) + " "
                                                + std::to_string(file.frequency) + " " + std::to_string(file.length)}});
    out.push_back(Outgoing{user.connection, {213, sharer->nick + " " + AddressNumber(AddressOf(*sharer))}});
    return out;
}

// No request of the client builds a 215; its payload is taken to start with
// a signature field, and files match on the signature's 32 digits.
Replies NapsterTestWorld::HandleMd5Search(User& user, const std::string& payload)
{
    std::string rest = payload;
    // The signature may be longer than 32 characters; only its start counts. substr also accepts a
    // shorter field.
    const std::string digest = LowerAscii(NextField(rest).substr(0, 32));
    Replies out;
    for (const auto& key : loginOrder) {
        const User& sharer = users.at(key);
        for (const auto& file : sharer.files) {
            // The length check keeps a short digest from matching a short stored one: without it,
            // a search for "x" would find a file announced with digest "x".
            if (digest.size() != 32 || LowerAscii(file.md5.substr(0, 32)) != digest)
                continue;
            out.push_back(Outgoing{user.connection,
                {216, sharer.nick + " " + AddressNumber(AddressOf(sharer)) + " " + std::to_string(DataPortOf(sharer))
                          + " " + Quoted(file.fileName) + " " + file.md5 + " " + std::to_string(file.size) + " "
                          + std::to_string(sharer.linkSpeed)}});
        }
    }
    out.push_back(Outgoing{user.connection, {217, ""}});
    return out;
}

}  // namespace napstertest
