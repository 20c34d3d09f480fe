// The download queue: waiting downloads, their retries and their limits.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "transfer/DownloadQueue.h"

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>

#include "foundation/Clock.h"
#include "foundation/Paths.h"
#include "library/Digest.h"
#include "protocol/NapsterServer.h"
#include "transfer/DownloadFile.h"
#include "transfer/QueueStore.h"
#include "transfer/RetryPolicy.h"
#include "transfer/TransferFigures.h"
#include "transfer/TransferManager.h"

namespace {

CDownloadResult Queued()
{
    CDownloadResult queued;
    queued.start = DownloadQueued;
    return queued;
}

// The store is written whole; a queue filled with many entries at once is
// written at most this often, the rest by the queue's next pass (about a
// second later), so a crash loses no more than the last second's changes.
constexpr uint32_t SaveIntervalMs = 1000;

}  // namespace

CDownloadQueue::CDownloadQueue(CTransferManager& owner) : manager(owner) {}

// Writes the changes SaveLocked had put off, since no further pass will come to do it.
CDownloadQueue::~CDownloadQueue()
{
    std::lock_guard<std::mutex> hold(guard);
    if (saveDue)
        WriteStoreLocked();
}

int32_t CDownloadQueue::NewId()
{
    // From the list's counter, so a queue row never shares a key with a record.
    return manager.Transfers().NextNumber();
}

// A limit of zero or less means no limit. The counts come from the transfer list, so waiting queue
// entries take up no slot.
bool CDownloadQueue::RoomFor(const Estring& nick)
{
    const CTransferSettings& s = manager.Settings();
    int all = 0;
    int theirs = 0;
    manager.Transfers().CountDownloads(nick, &all, &theirs);
    int total = s.maxDownloads;
    int perUser = s.maxDownloadsPerUser;
    return (total <= 0 || all < total) && (perUser <= 0 || theirs < perUser);
}

int64_t CDownloadQueue::OnDisk(const CRemoteFile& result) const
{
    Estring path = manager.LocalPath(result);  // its localName first, as the download takes it
    if (path.Length() == 0)
        return 0;
    // The file the download would go on writing: an in-progress one first.
    path = DownloadTarget(path);
    std::error_code error;
    uintmax_t size = std::filesystem::file_size(DrivePathToPosix(path.Text()).Text(), error);
    return error ? 0 : static_cast<int64_t>(size);
}

// The caller holds guard, and the pointer is good only while it does: another thread may erase the
// entry afterwards. Methods that let go of guard keep the id and look the entry up again.
CDownloadQueue::Entry* CDownloadQueue::FindLocked(int32_t id)
{
    for (Entry& e : entries)
        if (e.id == id)
            return &e;
    return nullptr;
}

bool CDownloadQueue::Contains(int32_t id) const
{
    std::lock_guard<std::mutex> hold(guard);
    // FindLocked is not const because other callers change the entry it returns; here the result
    // is only compared with null.
    return const_cast<CDownloadQueue*>(this)->FindLocked(id) != nullptr;
}

int CDownloadQueue::Count() const
{
    std::lock_guard<std::mutex> hold(guard);
    return static_cast<int>(entries.size());
}

void CDownloadQueue::ScheduleLocked(Entry& entry, const CTransferError& why, int32_t now)
{
    entry.reason = why.text;
    entry.runningId = -1;
    entry.state = QueueState::Waiting;
    int bound = manager.Settings().retryLimit;
    if (bound > 0 && entry.attempts >= bound) {
        entry.state = QueueState::GaveUp;
        OutcomeLocked(entry, false, why);
        return;
    }
    entry.nextTry = now + CRetryPolicy::Pause(entry.attempts - 1, manager.Settings().retryPauseSeconds);
    // Other sharers known already: the next of them at once.
    if (!entry.spare.empty()) {
        entry.state = QueueState::WaitingSources;
        entry.nextTry = now;
        return;
    }
    // A sharer that stays away: look for the same file elsewhere.
    if (entry.attempts >= 2 && !entry.sourcesTried && !IsEmptyDigest(entry.result->md5))
        entry.state = QueueState::WaitingSources;
}

CDownloadResult CDownloadQueue::Download(const CRemoteFile& given, Sources otherSources)
{
    // The first sharer with a free slot starts; the rest wait their turn.
    std::unique_ptr<CRemoteFile> freeOne;
    if (!RoomFor(given.nick))
        for (auto it = otherSources.begin(); it != otherSources.end(); ++it)
            if (*it && RoomFor((*it)->nick)) {
                freeOne = std::move(*it);
                otherSources.erase(it);
                otherSources.insert(otherSources.begin(), std::make_unique<CRemoteFile>(given));
                break;
            }
    if (freeOne)
        freeOne->localName = given.localName;
    const CRemoteFile& result = freeOne ? *freeOne : given;
    std::erase_if(otherSources, [&](const std::unique_ptr<CRemoteFile>& s) {
        return !s || s->size != result.size || CompareNoCase(s->nick, result.nick) == 0;
    });
    // The same file again: the waiting entry is tried at once instead of a
    // second download into the same partial file.
    Estring path = manager.LocalPath(result);
    {
        std::lock_guard<std::mutex> hold(guard);
        for (Entry& e : entries) {
            if (path.Length() == 0 || CompareNoCase(manager.LocalPath(*e.result), path) != 0)
                continue;
            if (e.Idle()) {
                e.nextTry = 0;
                if (e.state == QueueState::GaveUp || e.state == QueueState::Paused)
                    e.state = QueueState::Waiting;
                wake.Post();
            }
            return Queued();
        }
    }
    if (!RoomFor(result.nick) || !manager.Session().IsLoggedIn()) {
        int64_t onDisk = OnDisk(result);
        std::lock_guard<std::mutex> hold(guard);
        Entry entry;
        entry.id = NewId();
        entry.bytesDone = onDisk;
        entry.result = std::make_unique<CRemoteFile>(result);
        entry.spare = std::move(otherSources);
        entry.reason =
            manager.Session().IsLoggedIn() ? "Waiting for a free download slot" : "Waiting for the server connection";
        entries.push_back(std::move(entry));
        ChangedLocked();
        return Queued();
    }
    CDownloadResult rc = manager.RequestDownload(result);
    int32_t transferId = rc.transferId;
    if (rc.start != DownloadFailed) {
        std::lock_guard<std::mutex> hold(guard);
        Entry entry;
        entry.id = NewId();
        entry.result = std::make_unique<CRemoteFile>(result);
        entry.spare = std::move(otherSources);
        if (transferId >= 0) {
            entry.state = QueueState::Running;
            entry.runningId = transferId;
        }
        entries.push_back(std::move(entry));
        ChangedLocked();
        return rc;
    }
    if (!CRetryPolicy::WorthRetrying(rc.failure))
        return rc;
    if (transferId >= 0)
        manager.Transfers().RemoveIfFinished(transferId);
    Entry entry;
    entry.id = NewId();
    entry.result = std::make_unique<CRemoteFile>(result);
    entry.spare = std::move(otherSources);
    entry.attempts = 1;
    entry.bytesDone = OnDisk(result);
    {
        std::lock_guard<std::mutex> hold(guard);
        entries.push_back(std::move(entry));
        ScheduleLocked(entries.back(), {rc.failure, rc.text}, TransferSeconds());
        ChangedLocked();
    }
    ReportOutcomes();
    rc.start = DownloadQueued;
    return rc;
}

bool CDownloadQueue::Requeue(int32_t transferId, bool findSources)
{
    std::unique_ptr<CRemoteFile> copy;
    CTransferList& list = manager.Transfers();
    {
        MutexSemLock hold(list.Mutex());
        CRemoteFile* record = list.Lookup(&transferId);
        if (!record || record->direction != DirectionDownload || record->state <= TransferTransferring)
            return false;
        copy = std::make_unique<CRemoteFile>(*record);
        copy->bytesDone = record->bytesDone.load();
    }
    // The same partial file goes on, whichever sharer sends the rest.
    if (copy->localName.Length() == 0)
        copy->localName = manager.LocalPath(*copy);
    copy->state = TransferNone;
    SetFailure(*copy, TransferFailure::None, Estring());
    std::lock_guard<std::mutex> hold(guard);
    // A row of the queue already running this record takes it back itself.
    for (const Entry& e : entries)
        if (e.state == QueueState::Running && e.runningId == transferId)
            return false;
    Entry entry;
    entry.id = NewId();
    entry.bytesDone = copy->bytesDone;
    entry.result = std::move(copy);
    entry.state = findSources ? QueueState::WaitingSources : QueueState::Waiting;
    entry.reason = findSources ? "Looking for other sources" : "Retrying";
    list.RemoveIfFinished(transferId);
    entries.push_back(std::move(entry));
    ChangedLocked();
    wake.Post();
    return true;
}

// Takes only the entry away. A transfer it has started is not stopped, and an attempt or search
// under way finds the entry missing when it looks it up again.
bool CDownloadQueue::Remove(int32_t id)
{
    std::lock_guard<std::mutex> hold(guard);
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        if (it->id != id)
            continue;
        entries.erase(it);
        ChangedLocked();
        return true;
    }
    return false;
}

bool CDownloadQueue::RetryNow(int32_t id)
{
    std::lock_guard<std::mutex> hold(guard);
    Entry* e = FindLocked(id);
    if (!e || !e->Idle())
        return false;
    if (e->state == QueueState::GaveUp || e->state == QueueState::Paused)
        e->state = QueueState::Waiting;
    e->nextTry = 0;
    ChangedLocked();
    wake.Post();
    return true;
}

void CDownloadQueue::PausedLocked(Entry& entry, int64_t bytesDone)
{
    entry.state = QueueState::Paused;
    entry.pausing = false;
    entry.runningId = -1;
    entry.reason = Estring();
    entry.bytesDone = bytesDone;
    // Resume goes on in the same partial file, whoever sends the rest.
    if (entry.result->localName.Length() == 0)
        entry.result->localName = manager.LocalPath(*entry.result);
}

bool CDownloadQueue::Pause(int32_t id)
{
    int32_t stop = -1;
    {
        std::lock_guard<std::mutex> hold(guard);
        Entry* e = FindLocked(id);
        for (Entry& r : entries)
            if (!e && r.state == QueueState::Running && r.runningId == id)
                e = &r;
        if (!e || e->pausing)
            return false;
        switch (e->state) {
        case QueueState::Waiting:
        case QueueState::WaitingSources: PausedLocked(*e, e->bytesDone); break;
        case QueueState::Starting:
        case QueueState::FindingSources: e->pausing = true; break;  // its attempt stops it
        case QueueState::Running:
            e->pausing = true;
            stop = e->runningId;
            break;
        case QueueState::GaveUp:
        case QueueState::Paused: return false;
        }
        ChangedLocked();
    }
    if (stop >= 0)
        manager.Kill(stop);
    wake.Post();
    return true;
}

bool CDownloadQueue::Resume(int32_t id)
{
    std::lock_guard<std::mutex> hold(guard);
    Entry* e = FindLocked(id);
    if (!e || e->state != QueueState::Paused)
        return false;
    e->state = QueueState::Waiting;
    e->nextTry = 0;
    ChangedLocked();
    wake.Post();
    return true;
}

bool CDownloadQueue::MoveLocked(int32_t id, int step)
{
    int n = static_cast<int>(entries.size());
    int from = 0;
    while (from < n && entries[from].id != id)
        ++from;
    if (from == n || !entries[from].Idle())
        return false;
    int to = from + step;
    while (to >= 0 && to < n && !entries[to].Idle())
        to += step;
    if (to < 0 || to >= n)
        return false;
    std::swap(entries[from], entries[to]);
    ChangedLocked();
    return true;
}

bool CDownloadQueue::MoveUp(int32_t id)
{
    std::lock_guard<std::mutex> hold(guard);
    return MoveLocked(id, -1);
}

bool CDownloadQueue::MoveDown(int32_t id)
{
    std::lock_guard<std::mutex> hold(guard);
    return MoveLocked(id, +1);
}

int CDownloadQueue::RemoveGaveUp()
{
    std::lock_guard<std::mutex> hold(guard);
    size_t before = entries.size();
    std::erase_if(entries, [](const Entry& e) { return e.state == QueueState::GaveUp; });
    int removed = static_cast<int>(before - entries.size());
    if (removed > 0)
        ChangedLocked();
    return removed;
}

bool CDownloadQueue::FindOtherSources(int32_t id)
{
    std::lock_guard<std::mutex> hold(guard);
    Entry* e = FindLocked(id);
    if (!e || !e->Idle())
        return false;
    e->state = QueueState::WaitingSources;
    e->nextTry = 0;
    e->reason = "Looking for other sources";
    wake.Post();
    return true;
}

void CDownloadQueue::SessionIsBack()
{
    {
        std::lock_guard<std::mutex> hold(guard);
        for (Entry& e : entries)
            if (e.state == QueueState::Waiting || e.state == QueueState::WaitingSources)
                e.nextTry = 0;
    }
    wake.Post();
}

void CDownloadQueue::Tick(int32_t now)
{
    // Outcomes found in this pass are told when it ends, every lock let go.
    struct Report {
        CDownloadQueue& queue;
        ~Report() { queue.ReportOutcomes(); }
    } report{*this};
    {
        std::lock_guard<std::mutex> hold(guard);
        if (saveDue)
            WriteStoreLocked();
    }
    CTransferList& list = manager.Transfers();
    // Attempts that ended: done, stopped by the user, or back into the queue.
    {
        std::lock_guard<std::mutex> hold(guard);
        bool changed = false;
        for (auto it = entries.begin(); it != entries.end();) {
            if (it->state != QueueState::Running) {
                ++it;
                continue;
            }
            uint8_t state = TransferNone;
            bool listed = false;
            CTransferError why;
            int64_t done = 0;
            {
                MutexSemLock holdList(list.Mutex());
                if (CRemoteFile* record = list.Lookup(&it->runningId)) {
                    listed = true;
                    state = record->state;
                    if (state > TransferTransferring) {
                        why = {FailureOf(*record), record->errorText};
                        done = record->bytesDone;
                    }
                }
            }
            if (listed && state <= TransferTransferring) {
                ++it;
                continue;
            }
            changed = true;
            if (it->pausing && state != TransferComplete) {
                // Stopped for the user's pause (or failed meanwhile): it
                // waits with its partial file for Resume.
                if (listed)
                    list.RemoveIfFinished(it->runningId);
                PausedLocked(*it, listed ? done : it->bytesDone);
                ++it;
                continue;
            }
            if (!listed || state != TransferFailed || !CRetryPolicy::WorthRetrying(why.failure)) {
                // Complete, killed, cleared by the user, or failed for good:
                // the record in the list tells the rest.
                if (listed && (state == TransferComplete || state == TransferFailed))
                    OutcomeLocked(*it, state == TransferComplete, why);
                it = entries.erase(it);
                continue;
            }
            list.RemoveIfFinished(it->runningId);
            it->bytesDone = done;
            ++it->attempts;
            ScheduleLocked(*it, why, now);
            ++it;
        }
        if (changed)
            ChangedLocked();
    }
    if (!manager.Session().IsLoggedIn() || manager.Closing())
        return;
    // What is due, in the order it was queued, as far as the limits allow.
    std::vector<int32_t> seen;
    for (;;) {
        int32_t id = -1;
        bool sources = false;
        {
            std::lock_guard<std::mutex> hold(guard);
            for (Entry& e : entries) {
                bool due = e.state == QueueState::Waiting || e.state == QueueState::WaitingSources;
                if (!due || e.nextTry > now)
                    continue;
                bool tried = false;
                for (int32_t s : seen)
                    tried = tried || s == e.id;
                if (tried)
                    continue;
                sources = e.state == QueueState::WaitingSources;
                if (!sources && !RoomFor(e.result->nick))
                    continue;
                // Taken under the same lock that found it: a pass running
                // beside this one (a wake-up while a tick runs) must not
                // start it a second time.
                e.state = sources ? QueueState::FindingSources : QueueState::Starting;
                id = e.id;
                break;
            }
        }
        if (id < 0)
            return;
        if (manager.Closing()) {
            std::lock_guard<std::mutex> hold(guard);
            if (Entry* e = FindLocked(id))
                e->state = sources ? QueueState::WaitingSources : QueueState::Waiting;
            return;
        }
        seen.push_back(id);
        if (sources)
            LookForSources(id, now);
        else
            Attempt(id, now);
    }
}

void CDownloadQueue::Attempt(int32_t id, int32_t now)
{
    std::unique_ptr<CRemoteFile> copy;
    {
        std::lock_guard<std::mutex> hold(guard);
        Entry* e = FindLocked(id);
        if (!e)
            return;
        copy = std::make_unique<CRemoteFile>(*e->result);
        e->state = QueueState::Starting;  // no other pass takes it
    }
    CDownloadResult rc = manager.RequestDownload(*copy);
    int32_t transferId = rc.transferId;
    const CTransferError why{rc.failure, rc.text};
    if (rc.start == DownloadFailed && transferId >= 0)
        manager.Transfers().RemoveIfFinished(transferId);
    int32_t stop = -1;
    // Paused while it started: stopped now, taken back by the next pass.
    struct Stopper {
        CTransferManager& manager;
        const int32_t& id;
        ~Stopper()
        {
            if (id >= 0)
                manager.Kill(id);
        }
    } stopper{manager, stop};
    std::lock_guard<std::mutex> hold(guard);
    Entry* e = FindLocked(id);
    if (!e)
        return;  // removed meanwhile; a started record runs on by itself
    if (rc.start != DownloadFailed) {
        e->reason = Estring();
        e->runningId = transferId;
        e->state = transferId >= 0 ? QueueState::Running : QueueState::Waiting;
        if (e->pausing && transferId >= 0)
            stop = transferId;
        else if (e->pausing)
            PausedLocked(*e, e->bytesDone);
    } else if (e->pausing) {
        PausedLocked(*e, e->bytesDone);
    } else if (why.failure == TransferFailure::NotLoggedIn) {
        e->state = QueueState::Waiting;
        e->reason = "Waiting for the server connection";
    } else {
        ++e->attempts;
        if (CRetryPolicy::WorthRetrying(why.failure)) {
            ScheduleLocked(*e, why, now);
        } else {
            e->state = QueueState::GaveUp;
            e->reason = why.text;
            OutcomeLocked(*e, false, why);
        }
    }
    ChangedLocked();
}

void CDownloadQueue::LookForSources(int32_t id, int32_t now)
{
    Estring md5Text;
    Estring nick;
    int64_t size = 0;
    {
        std::lock_guard<std::mutex> hold(guard);
        Entry* e = FindLocked(id);
        if (!e)
            return;
        // The sharers given with it first, without asking the server.
        if (!e->spare.empty()) {
            std::unique_ptr<CRemoteFile> next = std::move(e->spare.front());
            e->spare.erase(e->spare.begin());
            e->state = QueueState::Waiting;
            SwitchSourceLocked(*e, *next, now);
            ChangedLocked();
            return;
        }
        e->state = QueueState::FindingSources;
        e->sourcesTried = true;
        md5Text = DigestText(e->result->md5);
        nick = e->result->nick;
        size = e->result->size;
    }
    RemoteFileList sources;
    bool known = md5Text != Estring(DigestText(Digest{}));
    bool asked = known && manager.Session().FindSources(md5Text, size, sources);
    Estring failure = asked ? Estring() : manager.Session().ErrorText();
    std::lock_guard<std::mutex> hold(guard);
    Entry* e = FindLocked(id);
    if (!e)
        return;
    e->state = QueueState::Waiting;
    // Paused while it looked: what it found is kept, it waits for Resume.
    struct Pauser {
        CDownloadQueue& queue;
        Entry& entry;
        ~Pauser()
        {
            if (entry.pausing)
                queue.PausedLocked(entry, entry.bytesDone);
        }
    } pauser{*this, *e};
    const CRemoteFile* chosen = nullptr;
    for (int i = 0; i < sources.Count() && !chosen; ++i) {
        const CRemoteFile* s = sources.ItemAt(i);
        if (CompareNoCase(s->nick, nick) != 0 && s->size == size)
            chosen = s;
    }
    if (!chosen) {
        if (!asked)
            e->reason = "No other sources: " + (known ? failure : Estring("the file's digest is not known"));
        else if (sources.Count() == 0)
            e->reason = "No other sources: the server knows none (it may keep no digests)";
        else
            e->reason = "No other sources: only " + nick + " has the file";
        if (e->nextTry < now)
            e->nextTry = now + CRetryPolicy::Pause(e->attempts, manager.Settings().retryPauseSeconds);
        ChangedLocked();
        return;
    }
    SwitchSourceLocked(*e, *chosen, now);
    ChangedLocked();
}

void CDownloadQueue::SwitchSourceLocked(Entry& entry, const CRemoteFile& source, int32_t now)
{
    CRemoteFile& result = *entry.result;
    // The same partial file goes on, whatever the new sharer calls it.
    if (result.localName.Length() == 0)
        result.localName = manager.LocalPath(result);
    result.nick = source.nick;
    result.ip = source.ip;
    result.port = source.port;
    result.fileName = source.fileName;
    result.linkSpeed = source.linkSpeed;
    result.utf8Name = source.utf8Name;
    entry.reason = "Other source: " + source.nick;
    entry.nextTry = now;
}

// Waits for hook calls in progress, so once it returns the former hook is no longer called.
void CDownloadQueue::SetOutcomeHook(OutcomeHook hook)
{
    std::lock_guard<std::mutex> hold(hookGuard);
    outcomeHook = std::move(hook);
}

void CDownloadQueue::OutcomeLocked(const Entry& entry, bool completed, const CTransferError& why)
{
    // The user's own cancel or the program's end needs no telling.
    if (!completed && Deliberate(why.failure))
        return;
    DownloadOutcome outcome;
    outcome.fileName = entry.result->fileName;
    outcome.nick = entry.result->nick;
    outcome.completed = completed;
    outcome.failure = completed ? TransferFailure::None : why.failure;
    outcome.reason = completed ? Estring() : why.text;
    outcomes.push_back(std::move(outcome));
}

void CDownloadQueue::ReportOutcomes()
{
    std::vector<DownloadOutcome> found;
    {
        std::lock_guard<std::mutex> hold(guard);
        // The swap empties the shared list under guard, so each outcome is told once even when two
        // threads report together.
        found.swap(outcomes);
    }
    if (found.empty())
        return;
    // The hook runs without guard but with hookGuard held. It must therefore not call
    // SetOutcomeHook, nor anything that may report outcomes on the same thread.
    std::lock_guard<std::mutex> hold(hookGuard);
    if (outcomeHook)
        for (const DownloadOutcome& outcome : found)
            outcomeHook(outcome);
}

void CDownloadQueue::Run()
{
    for (;;) {
        {
            std::lock_guard<std::mutex> hold(guard);
            if (stopping)
                return;
        }
        // Reset before the pass, not after: a Post that arrives during Tick then ends the wait
        // below at once instead of being lost.
        wake.Reset();
        Tick(TransferSeconds());
        // The timeout is the queue's clock: ended attempts, pauses that ran out and saves put off
        // are noticed without anyone posting.
        wake.Wait(1000);
    }
}

// Only asks Run to end and does not wait for it; a pass in progress is finished first. The flag is
// set before the Post, so that the woken thread sees it.
void CDownloadQueue::Stop()
{
    {
        std::lock_guard<std::mutex> hold(guard);
        stopping = true;
    }
    wake.Post();
}

std::vector<QueueRow> CDownloadQueue::Rows(int32_t now) const
{
    std::vector<QueueRow> rows;
    std::lock_guard<std::mutex> hold(guard);
    rows.reserve(entries.size());
    for (const Entry& e : entries) {
        if (e.state == QueueState::Running)
            continue;  // its record in the list has the row
        QueueRow row;
        row.id = e.id;
        const Estring& name = e.result->fileName;
        row.fileName = name.Mid(name.FindLast('\\') + 1);
        row.nick = e.result->nick;
        row.size = e.result->size;
        row.bytesDone = e.bytesDone;
        row.reason = e.reason;
        row.state = e.state;
        row.retryIn = e.nextTry > now ? e.nextTry - now : 0;
        rows.push_back(std::move(row));
    }
    return rows;
}

int CDownloadQueue::SetStoreFile(const Estring& path)
{
    {
        std::lock_guard<std::mutex> hold(guard);
        storeFile = path;
    }
    return Load();
}

// Called with guard held after a change to the entries. Listeners are told at once, even when the
// save is put off.
void CDownloadQueue::ChangedLocked()
{
    if (EventSem* event = changeEvent.load())
        event->Post();
    SaveLocked();
}

void CDownloadQueue::SaveLocked()
{
    if (storeFile.Length() == 0)
        return;
    // Set before the interval check, so that a change not written now is remembered. With changes
    // at 0, 200 and 400 ms the first is written at once and the other two together by a later
    // pass.
    saveDue = true;
    if (savedOnce && MilliSeconds() - lastSaveMs < SaveIntervalMs)
        return;  // the queue's clock writes it on its next pass
    WriteStoreLocked();
}

void CDownloadQueue::WriteStoreLocked()
{
    saveDue = false;
    savedOnce = true;
    lastSaveMs = MilliSeconds();
    if (storeFile.Length() == 0)
        return;
    std::vector<StoredDownload> stored(entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        const Entry& e = entries[i];
        const CRemoteFile& r = *e.result;
        StoredDownload& d = stored[i];
        d.nick = r.nick;
        d.fileName = r.fileName;
        std::memcpy(d.md5, r.md5, sizeof d.md5);
        d.size = r.size;
        d.bitRate = r.bitRate;
        d.frequency = r.frequency;
        d.length = r.length;
        d.linkSpeed = r.linkSpeed;
        d.localName = r.localName;
        d.searchText = r.searchText;
        d.attempts = e.attempts;
        d.reason = e.reason;
        d.bytesDone = e.bytesDone;
        d.gaveUp = e.state == QueueState::GaveUp;
        d.utf8Name = r.utf8Name;
        d.paused = e.state == QueueState::Paused || e.pausing;
    }
    CQueueStore::Save(storeFile.Text(), stored);
}

int CDownloadQueue::Load()
{
    std::lock_guard<std::mutex> hold(guard);
    if (storeFile.Length() == 0)
        return 0;
    int bad = 0;
    for (StoredDownload& d : CQueueStore::Load(storeFile.Text(), &bad)) {
        Entry e;
        e.id = NewId();
        e.result = std::make_unique<CRemoteFile>(&manager.Session(), CNapsterMessage(), Estring());
        CRemoteFile& r = *e.result;
        r.nick = d.nick;
        r.fileName = d.fileName;
        std::memcpy(r.md5, d.md5, sizeof r.md5);
        r.size = d.size;
        r.bitRate = d.bitRate;
        r.frequency = d.frequency;
        r.length = d.length;
        r.linkSpeed = d.linkSpeed;
        r.localName = d.localName;
        r.searchText = d.searchText;
        r.utf8Name = d.utf8Name;
        e.attempts = d.attempts;
        e.reason = d.reason;
        e.bytesDone = d.bytesDone > 0 ? d.bytesDone : OnDisk(r);
        e.state = d.gaveUp ? QueueState::GaveUp : d.paused ? QueueState::Paused : QueueState::Waiting;
        entries.push_back(std::move(e));
    }
    return bad;
}
