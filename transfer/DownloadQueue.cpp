// The download queue: waiting downloads, their retries and their limits.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "transfer/DownloadQueue.h"

#include <cstdint>
#include <cstdio>
#include <utility>

#include "foundation/Clock.h"
#include "library/Digest.h"
#include "protocol/NapsterServer.h"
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

// The queue file holds one entry a line, its fields separated by tabs; a
// tab, line break or backslash inside a field is written as \t, \n, \\.
Estring Escape(const Estring& text)
{
    Estring out;
    for (int i = 0; i < text.Length(); ++i) {
        char c = text[i];
        if (c == '\\')
            out += "\\\\";
        else if (c == '\t')
            out += "\\t";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else
            out += c;
    }
    return out;
}

std::vector<Estring> SplitFields(const char* line)
{
    std::vector<Estring> fields(1);
    for (const char* p = line; *p != '\0' && *p != '\n'; ++p) {
        if (*p == '\t') {
            fields.emplace_back();
        } else if (*p == '\\' && p[1] != '\0') {
            ++p;
            fields.back() += *p == 't' ? '\t' : *p == 'n' ? '\n' : *p == 'r' ? '\r' : *p;
        } else {
            fields.back() += *p;
        }
    }
    return fields;
}

int64_t Number(const Estring& text)
{
    int64_t value = 0;
    return ToInt64(text, &value) ? value : 0;
}

// Fields of a line, in this order.
enum QueueField {
    FieldNick,
    FieldFileName,
    FieldMd5,
    FieldSize,
    FieldBitRate,
    FieldFrequency,
    FieldLength,
    FieldLinkSpeed,
    FieldLocalName,
    FieldSearchText,
    FieldAttempts,
    FieldReason,
    FieldBytesDone,
    FieldGaveUp,
    FieldCount,
};

}  // namespace

CDownloadQueue::CDownloadQueue(CTransferManager& owner) : manager(owner) {}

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
    int bound = manager.Settings().retryLimit;
    if (bound > 0 && entry.attempts >= bound) {
        entry.gaveUp = true;
        OutcomeLocked(entry, false, why);
        return;
    }
    entry.nextTry = now + CRetryPolicy::Pause(entry.attempts - 1, manager.Settings().retryPauseSeconds);
    // A sharer that stays away: look for the same file elsewhere.
    if (entry.attempts >= 2 && !entry.sourcesTried && !IsEmptyDigest(entry.result->md5))
        entry.findSources = true;
}

CDownloadResult CDownloadQueue::Download(const CRemoteFile& result)
{
    // The same file again: the waiting entry is tried at once instead of a
    // second download into the same partial file.
    Estring path = manager.LocalPath(result);
    {
        std::lock_guard<std::mutex> hold(guard);
        for (Entry& e : entries) {
            if (path.Length() == 0 || CompareNoCase(manager.LocalPath(*e.result), path) != 0)
                continue;
            if (e.runningId == -1) {
                e.nextTry = 0;
                e.gaveUp = false;
                wake.Post();
            }
            return Queued();
        }
    }
    if (!RoomFor(result.nick) || !manager.Session().IsLoggedIn()) {
        std::lock_guard<std::mutex> hold(guard);
        Entry entry;
        entry.id = NewId();
        entry.result = std::make_unique<CRemoteFile>(result);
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
        entry.runningId = transferId;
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
    entry.attempts = 1;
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
        if (e.runningId == transferId)
            return false;
    Entry entry;
    entry.id = NewId();
    entry.bytesDone = copy->bytesDone;
    entry.result = std::move(copy);
    entry.findSources = findSources;
    entry.reason = findSources ? "Looking for other sources" : "Retrying";
    list.RemoveIfFinished(transferId);
    entries.push_back(std::move(entry));
    ChangedLocked();
    wake.Post();
    return true;
}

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
    if (!e || e->runningId != -1)
        return false;
    e->gaveUp = false;
    e->nextTry = 0;
    wake.Post();
    return true;
}

bool CDownloadQueue::FindOtherSources(int32_t id)
{
    std::lock_guard<std::mutex> hold(guard);
    Entry* e = FindLocked(id);
    if (!e || e->runningId != -1)
        return false;
    e->findSources = true;
    e->gaveUp = false;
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
            if (e.runningId == -1 && !e.gaveUp)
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
            if (it->runningId < 0) {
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
                if (e.runningId != -1 || e.gaveUp || e.nextTry > now)
                    continue;
                bool tried = false;
                for (int32_t s : seen)
                    tried = tried || s == e.id;
                if (tried)
                    continue;
                if (!e.findSources && !RoomFor(e.result->nick))
                    continue;
                id = e.id;
                sources = e.findSources;
                break;
            }
        }
        if (id < 0 || manager.Closing())
            return;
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
        e->runningId = -2;  // starting: no other pass takes it
    }
    CDownloadResult rc = manager.RequestDownload(*copy);
    int32_t transferId = rc.transferId;
    const CTransferError why{rc.failure, rc.text};
    if (rc.start == DownloadFailed && transferId >= 0)
        manager.Transfers().RemoveIfFinished(transferId);
    std::lock_guard<std::mutex> hold(guard);
    Entry* e = FindLocked(id);
    if (!e)
        return;  // removed meanwhile; a started record runs on by itself
    if (rc.start != DownloadFailed) {
        e->runningId = transferId;
        e->reason = Estring();
        if (transferId < 0)
            e->runningId = -1;
    } else if (why.failure == TransferFailure::NotLoggedIn) {
        e->runningId = -1;
        e->reason = "Waiting for the server connection";
    } else {
        ++e->attempts;
        if (CRetryPolicy::WorthRetrying(why.failure)) {
            ScheduleLocked(*e, why, now);
        } else {
            e->runningId = -1;
            e->reason = why.text;
            e->gaveUp = true;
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
        e->findSources = false;
        e->sourcesTried = true;
        e->runningId = -2;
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
    e->runningId = -1;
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
    CRemoteFile& result = *e->result;
    // The same partial file goes on, whatever the new sharer calls it.
    if (result.localName.Length() == 0)
        result.localName = manager.LocalPath(result);
    result.nick = chosen->nick;
    result.ip = chosen->ip;
    result.port = chosen->port;
    result.fileName = chosen->fileName;
    result.linkSpeed = chosen->linkSpeed;
    e->reason = "Other source: " + chosen->nick;
    e->nextTry = now;
    e->gaveUp = false;
    ChangedLocked();
}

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
        found.swap(outcomes);
    }
    if (found.empty())
        return;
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
        wake.Reset();
        Tick(TransferSeconds());
        wake.Wait(1000);
    }
}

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
        if (e.runningId >= 0)
            continue;  // its record in the list has the row
        QueueRow row;
        row.id = e.id;
        const Estring& name = e.result->fileName;
        row.fileName = name.Mid(name.FindLast('\\') + 1);
        row.nick = e.result->nick;
        row.size = e.result->size;
        row.bytesDone = e.bytesDone;
        row.reason = e.reason;
        if (e.gaveUp)
            row.status = "Download Failed";
        else if (e.runningId == -2)
            row.status = e.findSources ? "Finding sources" : "Connecting";
        else if (e.nextTry > now) {
            int32_t wait = e.nextTry - now;
            row.status = wait < 120 ? "Retrying in " + FromInt(wait) + " s"
                                    : "Retrying in " + FromInt((wait + 59) / 60) + " min";
        } else
            row.status = "Queued";
        rows.push_back(std::move(row));
    }
    return rows;
}

void CDownloadQueue::SetStoreFile(const Estring& path)
{
    {
        std::lock_guard<std::mutex> hold(guard);
        storeFile = path;
    }
    Load();
}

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
    // Written beside and moved over, so a crash leaves the old file or the new.
    Estring temp = storeFile + ".new";
    std::FILE* out = std::fopen(temp.Text(), "w");
    if (!out)
        return;
    for (const Entry& e : entries) {
        const CRemoteFile& r = *e.result;
        Estring line = Escape(r.nick) + "\t" + Escape(r.fileName) + "\t" + DigestText(r.md5) + "\t" + FromInt64(r.size)
                       + "\t" + FromInt(r.bitRate) + "\t" + FromInt(r.frequency) + "\t" + FromInt(r.length) + "\t"
                       + FromInt(r.linkSpeed) + "\t" + Escape(r.localName) + "\t" + Escape(r.searchText) + "\t"
                       + FromInt(e.attempts) + "\t" + Escape(e.reason) + "\t" + FromInt64(e.bytesDone) + "\t"
                       + (e.gaveUp ? "1" : "0") + "\n";
        std::fputs(line.Text(), out);
    }
    bool ok = std::fflush(out) == 0;
    ok = std::fclose(out) == 0 && ok;
    if (ok)
        std::rename(temp.Text(), storeFile.Text());
    else
        std::remove(temp.Text());
}

void CDownloadQueue::Load()
{
    std::lock_guard<std::mutex> hold(guard);
    if (storeFile.Length() == 0)
        return;
    std::FILE* in = std::fopen(storeFile.Text(), "r");
    if (!in)
        return;
    char line[16384];
    while (std::fgets(line, sizeof line, in)) {
        std::vector<Estring> f = SplitFields(line);
        if (f.size() < FieldCount || f[FieldNick].Length() == 0 || f[FieldFileName].Length() == 0)
            continue;  // a line this program did not write
        Entry e;
        e.id = NewId();
        e.result = std::make_unique<CRemoteFile>(&manager.Session(), CNapsterMessage(), Estring());
        CRemoteFile& r = *e.result;
        r.nick = f[FieldNick];
        r.fileName = f[FieldFileName];
        ParseDigest(f[FieldMd5].Text(), r.md5);
        r.size = Number(f[FieldSize]);
        r.bitRate = static_cast<int32_t>(Number(f[FieldBitRate]));
        r.frequency = static_cast<int32_t>(Number(f[FieldFrequency]));
        r.length = static_cast<int32_t>(Number(f[FieldLength]));
        r.linkSpeed = static_cast<uint8_t>(Number(f[FieldLinkSpeed]));
        r.localName = f[FieldLocalName];
        r.searchText = f[FieldSearchText];
        e.attempts = static_cast<int>(Number(f[FieldAttempts]));
        e.reason = f[FieldReason];
        e.bytesDone = Number(f[FieldBytesDone]);
        e.gaveUp = f[FieldGaveUp] == "1";
        entries.push_back(std::move(e));
    }
    std::fclose(in);
}
