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

bool CNapsterServer::Search(const Estring& text, const BitRateFilter& filter, uint8_t linkSpeedFilter)
{
    if (!loggedIn)
        return false;
    CNapsterMessage request(MsgSearch, BuildSearchPayload(text, filter, linkSpeedFilter));
    CQueryLock lock(*this, "Search", {MsgFound, MsgSearchEnd});
    int rc = Send(request);
    if (rc != 0) {
        SetError("Error sending search request: " + SocketErrorText(rc));
        return false;
    }
    // Cleared only after the send succeeded, so a failed send keeps the earlier results. Replies
    // that arrive in the meantime wait in the queue.
    results.Clear();
    droppedResults = 0;
    CNapsterMessage reply;
    for (;;) {
        rc = WaitReply(reply, settings.replySeconds);
        if (rc != 0) {
            SetError("Error waiting for search response: " + SocketErrorText(rc));
            return false;
        }
        if (reply.type == MsgFound) {
            // A result whose numbers do not fit would show and fetch a wrapped size.
            auto result = std::make_unique<CRemoteFile>(this, reply, text);
            if (!result->numbersFit)
                continue;
            // Past the limit the loop still reads up to the end message and only counts what it
            // discards. A record that is added belongs to the list from then on; a discarded one
            // is freed by its unique_ptr.
            if (results.Count() < SearchMaxResults)
                results.Add(result.release());
            else
                ++droppedResults;
            continue;
        }
        if (reply.type == MsgSearchEnd)
            return true;
        SetError("Unexpected response to search " + Estring::FromInt(reply.type) + ": " + reply.payload);
        return false;
    }
}

bool CNapsterServer::ListUser(const Estring& user, CResultsObserver* observer)
{
    int told = 0;
    if (!loggedIn) {
        SetError("You must be logged in");
        return false;
    }
    // The user is also the lock's subject: the reader compares it with the first field of each
    // reply, ASCII case ignored, so late replies about another user stay out of this browse. An
    // error message counts as the answer only before the first reply has been taken; later ones go
    // to the window as notices.
    CQueryLock lock(*this, "List User " + user, {MsgUserFile, MsgUserDone, MsgUserOff, MsgError}, user);
    int rc = Send(CNapsterMessage(MsgListUser, user));
    if (rc != 0) {
        SetError("Error sending browse request: " + SocketErrorText(rc));
        return false;
    }
    results.Clear();
    droppedResults = 0;
    // One text for every result: each record shares it.
    const SharedText searchText("USER:" + user);
    // The record added last, handed to the constructor of the next one. The results list owns it,
    // so the list must not be cleared while the loop runs.
    const CRemoteFile* last = nullptr;
    bool offline = false;
    CNapsterMessage reply;
    for (;;) {
        rc = WaitReply(reply, settings.replySeconds);
        if (rc != 0) {
            SetError("Error waiting for browse response: " + SocketErrorText(rc));
            return false;
        }
        switch (reply.type) {
        case MsgUserFile: {
            auto result = std::make_unique<CRemoteFile>(this, reply, searchText, last);
            // This leaves only the switch; the loop goes on with the next reply, and the skipped
            // record is not counted as dropped.
            if (!result->numbersFit)
                break;
            if (results.Count() < settings.browseMaxResults) {
                // Read before release(), which would leave a null pointer behind. Discarded
                // records must not be remembered here, as they are freed at the end of this case.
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
            // Both conditions are needed: an offline notice followed by no files is a failure, but
            // one that arrives after 12 files still ends as a successful browse with those 12.
            if (offline && results.Count() == 0) {
                SetError(user + " is not online");
                return false;
            }
            // Browse results carry no address; the end message has it.
            Estring rest = reply.payload;
            NextField(rest);
            Estring address;
            if (!NextAddressField(rest, &address))
                address = Estring();  // no address rather than a wrapped one
            const SharedText shared(address);
            // The address is known only now, so records passed to the observer during the browse
            // did not have it yet.
            for (int i = 0; i < results.Count(); ++i)
                results.ItemAt(i)->ip = shared;
            return true;
        }
        case MsgLoginError: HandOver(reply); break;
        case MsgError: SetError(reply.payload); return false;
        default:
            SetError("Unexpected response to search " + Estring::FromInt(reply.type) + ": " + reply.payload);
            return false;
        }
    }
}

bool CNapsterServer::FindSources(const Estring& md5Text, int64_t size, RemoteFileList& sources)
{
    if (!loggedIn) {
        SetError("You must be logged in");
        return false;
    }
    CQueryLock lock(*this, "Find Sources", {MsgMd5SearchMatch, MsgMd5SearchEnd, MsgError});
    int rc = Send(CNapsterMessage(MsgMd5Search, md5Text + " " + FromInt64(size)));
    if (rc != 0) {
        SetError("Error sending source request: " + SocketErrorText(rc));
        return false;
    }
    // The caller's list stays as it was if the login check or the send fails; after this point it
    // holds only matches of this search.
    sources.Clear();
    Estring searchText = "MD5:" + md5Text;
    CNapsterMessage reply;
    for (;;) {
        rc = WaitReply(reply, settings.replySeconds);
        if (rc != 0) {
            SetError("Error waiting for source response: " + SocketErrorText(rc));
            return false;
        }
        switch (reply.type) {
        case MsgMd5SearchMatch: {
            auto source = std::make_unique<CRemoteFile>(this, reply, searchText);
            if (source->numbersFit)
                sources.Add(source.release());
            break;
        }
        case MsgMd5SearchEnd: return true;
        case MsgError: SetError("Error finding sources: " + reply.payload); return false;
        default:
            SetError("Unexpected response to source request " + Estring::FromInt(reply.type) + ": " + reply.payload);
            return false;
        }
    }
}
