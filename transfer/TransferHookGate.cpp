// The session's transfer hooks, reached through one gate.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "transfer/TransferHookGate.h"

#include <condition_variable>
#include <map>
#include <mutex>

#include "protocol/NapsterMessage.h"
#include "protocol/NapsterServer.h"
#include "protocol/TransferHooks.h"
#include "transfer/TransferManager.h"

namespace {

// Routes server requests to the transfer manager of their session. Each hook call passes through
// Enter, which finds the manager and counts the call under the mutex; the manager then runs
// without that mutex held, and Leave counts the call off. Unregister bars new calls first, then
// waits until the count is 0 before it erases the entry.
class Forwarder : public CTransferHooks {
public:
    bool Register(CNapsterServer& session, CTransferManager& manager)
    {
        std::lock_guard<std::mutex> hold(mutex);
        // emplace keeps an existing entry, so a second manager for the same session gets false and
        // the first stays in place.
        return entries.emplace(&session, Entry{&manager, 0}).second;
    }

    void Unregister(CNapsterServer& session)
    {
        std::unique_lock<std::mutex> hold(mutex);
        auto it = entries.find(&session);
        if (it == entries.end())
            return;
        // Cleared before the wait, so Enter hands out no more calls while the running ones drain.
        // The wait releases the mutex, which Leave needs. Calling this from inside a hook of the
        // same session would wait forever on that hook's own count.
        it->second.manager = nullptr;
        idle.wait(hold, [&] { return it->second.calls == 0; });
        entries.erase(it);
    }

    void OnUploadRequest(CNapsterServer& session, const CNapsterMessage& message) override
    {
        if (CTransferManager* manager = Enter(session)) {
            manager->AnswerUploadRequest(message);
            Leave(session);
            return;
        }
        // No upload server for this session: refuse as a full queue does.
        Estring rest = message.payload;
        // The fields are taken in order from the same rest; requester bob and file name a.mp3 give
        // the reply: bob "a.mp3" 0.
        Estring requester = NextField(rest);
        Estring fileName = NextField(rest);
        session.Send(CNapsterMessage(MsgQueueLimit, requester + " \"" + fileName + "\" 0"));
    }

    void OnPushRequest(CNapsterServer& session, const CNapsterMessage& message) override
    {
        // With no manager the push request is dropped without a reply, and so is a browse request
        // below.
        if (CTransferManager* manager = Enter(session)) {
            manager->StartPushUpload(message);
            Leave(session);
        }
    }

    void OnBrowseRequest(CNapsterServer& session, const CNapsterMessage& message) override
    {
        if (CTransferManager* manager = Enter(session)) {
            manager->AnswerBrowseRequest(message);
            Leave(session);
        }
    }

private:
    struct Entry {
        CTransferManager* manager;
        int calls;
    };

    CTransferManager* Enter(CNapsterServer& session)
    {
        std::lock_guard<std::mutex> hold(mutex);
        auto it = entries.find(&session);
        if (it == entries.end() || it->second.manager == nullptr)
            return nullptr;
        // Counted under the same lock as the null check, so Unregister either sees this call or
        // has already turned it away.
        ++it->second.calls;
        return it->second.manager;
    }

    void Leave(CNapsterServer& session)
    {
        std::lock_guard<std::mutex> hold(mutex);
        auto it = entries.find(&session);
        if (it != entries.end() && --it->second.calls == 0)
            idle.notify_all();
    }

    std::mutex mutex;
    std::condition_variable idle;
    std::map<CNapsterServer*, Entry> entries;
};

// Never destroyed: a reader thread may still hold its address at exit.
Forwarder& TheForwarder()
{
    static Forwarder* forwarder = new Forwarder;
    return *forwarder;
}

}  // namespace

bool RegisterTransferHooks(CNapsterServer& session, CTransferManager& manager)
{
    // The entry must exist before the session gets the hooks, or an early request would find no
    // manager. On failure the session's hooks stay untouched.
    if (!TheForwarder().Register(session, manager))
        return false;
    session.SetTransferHooks(&TheForwarder());
    return true;
}

void UnregisterTransferHooks(CNapsterServer& session) { TheForwarder().Unregister(session); }
