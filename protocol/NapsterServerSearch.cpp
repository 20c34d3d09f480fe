// The session: searches and browses.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "protocol/NapsterServer.h"

#include <memory>

#include "net/SocketErrorText.h"
#include "protocol/QueryLock.h"

namespace {

// Results told to an observer at a time.
constexpr int ObservedPart = 2000;

// Runs the requests that are answered by a list: a text search, a browse of one user and a search
// for sources by MD5. Each takes the query lock, sends, then loops over replies until the end
// message, turning matches into CRemoteFile records. Search and browse fill the session's own
// results, while the source search fills the caller's list. The reply timeout starts anew for each
// reply, so it bounds the gaps and not the whole list. A failure midway leaves the records
// gathered so far in the list.
void Observe(CResultsObserver* observer, const RemoteFileList& results, int& told)
{
    // With parts of 2000 the first call comes at 2000 results with told 0, the next at 4000 with
    // told 2000. Of 4500 results the last 500 are not announced; the caller finds them in the list
    // when the browse returns.
    if (observer && results.Count() - told >= ObservedPart) {
        observer->ResultsArrived(results, told);
        told = results.Count();
    }
}

}  // namespace

void CNapsterServer::NoteUnreadableResults()
{
    int unreadable = unreadableResults.load();
    if (unreadable > 0)
        serverLog.Add(FromInt(unreadable) + " result lines that could not be read were dropped");
}

CSessionResult CNapsterServer::Search(const Estring& text, const BitRateFilter& filter, uint8_t linkSpeedFilter)
{
    SearchConditions conditions;
    conditions.bitRate = filter;
    conditions.linkSpeed = linkSpeedFilter;
    return Search(text, conditions);
}

CSessionResult CNapsterServer::Search(const Estring& text, const SearchConditions& conditions)
{
    if (!loggedIn)
        return CSessionResult(SessionFailure::NotConnected, Estring());
    const int asked = SearchResultsAsked(conditions.maxResults);
    CNapsterMessage request(MsgSearch, BuildSearchPayload(text, conditions));
    // A 404 comes in place of the results when the server will not search
    // (too many pending searches, no valid words), and no 202 after it.
    CQueryLock lock(*this, "Search", {MsgFound, MsgSearchEnd, MsgError});
    int rc = Send(request);
    if (rc != 0)
        return Failed(SessionFailure::SendFailed, "Error sending search request: " + SocketErrorText(rc));
    results.Clear();
    droppedResults = 0;
    unreadableResults = 0;
    CNapsterMessage reply;
    for (;;) {
        rc = WaitReply(reply, settings.replySeconds);
        if (rc != 0)
            return WaitFailed(rc, "Error waiting for search response: ");
        if (reply.type == MsgFound) {
            if (!ResultLineReadable(reply)) {
                ++unreadableResults;
                continue;
            }
            // A result whose numbers do not fit would show and fetch a wrapped size.
            auto result = std::make_unique<CRemoteFile>(this, reply, text);
            if (!result->numbersFit)
                continue;
            if (results.Count() < asked)
                results.Add(result.release());
            else
                ++droppedResults;
            continue;
        }
        if (reply.type == MsgSearchEnd) {
            NoteUnreadableResults();
            return {};
        }
        if (reply.type == MsgError)
            return Failed(ServerTextFailure(reply.payload), reply.payload);
        return Failed(SessionFailure::BadAnswer,
            "Unexpected response to search " + Estring::FromInt(reply.type) + ": " + reply.payload);
    }
}

CSessionResult CNapsterServer::ListUser(const Estring& user, CResultsObserver* observer)
{
    int told = 0;
    if (!loggedIn)
        return Failed(SessionFailure::NotConnected, "You must be logged in");
    CQueryLock lock(*this, "List User " + user, {MsgUserFile, MsgUserDone, MsgUserOff, MsgError}, user);
    int rc = Send(CNapsterMessage(MsgListUser, user));
    if (rc != 0)
        return Failed(SessionFailure::SendFailed, "Error sending browse request: " + SocketErrorText(rc));
    results.Clear();
    droppedResults = 0;
    unreadableResults = 0;
    // One text for every result: each record shares it.
    const SharedText searchText("USER:" + user);
    const CRemoteFile* last = nullptr;
    bool offline = false;
    CNapsterMessage reply;
    for (;;) {
        rc = WaitReply(reply, settings.replySeconds);
        if (rc != 0)
            return WaitFailed(rc, "Error waiting for browse response: ");
        switch (reply.type) {
        case MsgUserFile: {
            if (!ResultLineReadable(reply)) {
                ++unreadableResults;
                break;
            }
            auto result = std::make_unique<CRemoteFile>(this, reply, searchText, last);
            if (!result->numbersFit)
                break;
            if (results.Count() < settings.browseMaxResults) {
                last = result.get();
                results.Add(result.release());
            } else
                ++droppedResults;
            Observe(observer, results, told);
            break;
        }
        case MsgUserOff:
            // The server's way of saying so: 210, then an empty 213.
            offline = true;
            break;
        case MsgUserDone: {
            if (offline && results.Count() == 0)
                return Failed(SessionFailure::NotOnline, user + " is not online");
            // Browse results carry no address; the end message has it.
            Estring rest = reply.payload;
            NextField(rest);
            Estring address;
            if (!NextAddressField(rest, &address))
                address = Estring();  // no address rather than a wrapped one
            const SharedText shared(address);
            for (int i = 0; i < results.Count(); ++i)
                results.ItemAt(i)->ip = shared;
            NoteUnreadableResults();
            return {};
        }
        case MsgLoginError: HandOver(reply); break;
        case MsgError: return Failed(ServerTextFailure(reply.payload), reply.payload);
        default:
            return Failed(SessionFailure::BadAnswer,
                "Unexpected response to search " + Estring::FromInt(reply.type) + ": " + reply.payload);
        }
    }
}

CSessionResult CNapsterServer::FindSources(const Estring& md5Text, int64_t size, RemoteFileList& sources)
{
    if (!loggedIn)
        return Failed(SessionFailure::NotConnected, "You must be logged in");
    CQueryLock lock(*this, "Find Sources", {MsgMd5SearchMatch, MsgMd5SearchEnd, MsgError});
    int rc = Send(CNapsterMessage(MsgMd5Search, md5Text + " " + FromInt64(size)));
    if (rc != 0)
        return Failed(SessionFailure::SendFailed, "Error sending source request: " + SocketErrorText(rc));
    sources.Clear();
    Estring searchText = "MD5:" + md5Text;
    CNapsterMessage reply;
    for (;;) {
        rc = WaitReply(reply, settings.replySeconds);
        if (rc != 0)
            return WaitFailed(rc, "Error waiting for source response: ");
        switch (reply.type) {
        case MsgMd5SearchMatch: {
            if (!ResultLineReadable(reply))
                break;
            auto source = std::make_unique<CRemoteFile>(this, reply, searchText);
            if (source->numbersFit)
                sources.Add(source.release());
            break;
        }
        case MsgMd5SearchEnd: return {};
        case MsgError: return Failed(ServerTextFailure(reply.payload), "Error finding sources: " + reply.payload);
        default:
            return Failed(SessionFailure::BadAnswer,
                "Unexpected response to source request " + Estring::FromInt(reply.type) + ": " + reply.payload);
        }
    }
}
