// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "foundation/Estring.h"
#include "foundation/EventSem.h"
#include "protocol/RemoteFile.h"
#include "transfer/DownloadStart.h"
#include "transfer/QueueState.h"

class CTransferManager;

// What the Transfers page shows for a download that waits in the queue;
// the page makes the status text from state and retryIn.
struct QueueRow {
    int32_t id = 0;  // unique among the transfer list's numbers
    Estring fileName;
    Estring nick;
    QueueState state = QueueState::Waiting;  // never Running: that row is the record's
    int32_t retryIn = 0;                     // seconds until its next try; 0: due
    Estring reason;                          // why it waits or gave up
    int64_t size = 0;
    int64_t bytesDone = 0;  // of the partial file on disk, as last known
};

// A download of the queue that ended for good: it completed, or it failed
// and will not be tried again (by itself).
struct DownloadOutcome {
    Estring fileName;  // as the sharer names it
    Estring nick;
    bool completed = false;
    TransferFailure failure = TransferFailure::None;
    Estring reason;  // why it failed
};

// Downloads that could not start now: the sharer's queue was full, the
// file or the sharer was away, the connection failed, the push never came,
// or our own download limits were reached. Each waits for its turn and is
// tried again after a pause that grows (30 s, 1 min, 2 min, 5 min, then
// every 10 min) until it succeeds, the user removes it or the retry bound
// of the settings is reached. The entry that runs is a record of the
// transfer list; the queue watches it and takes the entry back when it
// fails in a way worth retrying. One thread of the manager's runs Tick
// once a second; a store keeps the entries across runs.
class CDownloadQueue {
public:
    // Where the entries are kept between runs; empty path: nowhere.
    explicit CDownloadQueue(CTransferManager& manager);
    ~CDownloadQueue();
    CDownloadQueue(const CDownloadQueue&) = delete;
    CDownloadQueue& operator=(const CDownloadQueue&) = delete;

    // Starts the download now when the limits allow, else queues it.
    // DownloadFailed: for good (the result says why; see CRetryPolicy);
    // else as RequestDownload, or DownloadQueued. otherSources: the same
    // file from other sharers (a grouped result). It starts from the first
    // sharer with a free download slot, and when it fails it goes on from
    // the next of them at once, with the same partial file, before it asks
    // the server for more.
    using Sources = std::vector<std::unique_ptr<CRemoteFile>>;
    CDownloadResult Download(const CRemoteFile& result, Sources otherSources = {});
    // Puts a failed record of the list back into the queue, to be tried at
    // once; with findSources it first asks the server for other sharers.
    bool Requeue(int32_t transferId, bool findSources);
    // The user's commands on a queue row; false when the id is no entry.
    bool Remove(int32_t id);
    bool RetryNow(int32_t id);
    bool FindOtherSources(int32_t id);
    bool Contains(int32_t id) const;
    // Pause stops a download and keeps its partial file and its place; the
    // id is a queue row's or the record a queued download runs as. A pause
    // of a running download takes effect at the queue's next pass, once the
    // record has stopped. Resume puts a paused download back in line at
    // once; it goes on from the partial file, whose end the sharer's bytes
    // must overlap. False when the id is no entry that can.
    bool Pause(int32_t id);
    bool Resume(int32_t id);
    // Moves a waiting entry before the waiting one before it (or after the
    // one after it): the order in which waiting downloads start, kept in the
    // store. Running entries are passed over. False at either end.
    bool MoveUp(int32_t id);
    bool MoveDown(int32_t id);
    // Removes the entries that gave up; paused and waiting ones stay.
    // Returns how many went.
    int RemoveGaveUp();

    // The session is logged in again: entries that waited for it (or for a
    // retry) are tried at once.
    void SessionIsBack();

    // One pass: takes back finished attempts and starts what is due. The
    // manager's thread calls it; tests call it with their own clock.
    void Tick(int32_t now);
    // Runs Tick once a second until Stop; on a manager thread.
    void Run();
    void Stop();

    // Told of each outcome, on the thread that found it (the queue's, or
    // the caller of Download), with no lock of the queue held. Stops and
    // returns already-started calls before it returns. Empty: none.
    using OutcomeHook = std::function<void(const DownloadOutcome&)>;
    void SetOutcomeHook(OutcomeHook hook);

    std::vector<QueueRow> Rows(int32_t now) const;
    int Count() const;

    // Posted whenever an entry comes, goes or changes its state (null:
    // none), so that a page can show it at once instead of at its next pass.
    void SetChangeEvent(EventSem* event) { changeEvent = event; }

    // Keeps the entries in this file (see CQueueStore) and loads what it
    // holds now; entries loaded wait for their turn. Returns how many lines
    // could not be read: they are kept in the file's name + ".bad".
    int SetStoreFile(const Estring& path);

private:
    struct Entry {
        int32_t id = 0;
        std::unique_ptr<CRemoteFile> result;
        QueueState state = QueueState::Waiting;
        int32_t runningId = -1;  // the record it runs as, while Running
        int attempts = 0;
        int32_t nextTry = 0;
        Estring reason;
        // Other sharers were looked for once already: the queue does not
        // look again by itself.
        bool sourcesTried = false;
        int64_t bytesDone = 0;
        // The user paused it while it ran or started: Paused once it stops.
        bool pausing = false;
        // Sharers of the same file not tried yet, in the order to try them;
        // kept for this run only.
        Sources spare;

        // Waiting, given up or paused: the user's commands may move it.
        bool Idle() const
        {
            return state == QueueState::Waiting || state == QueueState::WaitingSources || state == QueueState::GaveUp
                   || state == QueueState::Paused;
        }
    };

    // Under guard.
    Entry* FindLocked(int32_t id);
    // Swaps the idle entry with the next idle one towards `step` (-1, +1).
    bool MoveLocked(int32_t id, int step);
    // The entry stopped for the user's pause, with this much on disk.
    void PausedLocked(Entry& entry, int64_t bytesDone);
    void ScheduleLocked(Entry& entry, const CTransferError& why, int32_t now);
    // The entries changed: tells the change event and saves.
    void ChangedLocked();
    // Writes the store now, or soon when it was written a moment ago:
    // a burst of new entries costs one write, not one per entry.
    void SaveLocked();
    void WriteStoreLocked();
    int Load();
    // The size of the download's partial file on disk now; 0 when none.
    int64_t OnDisk(const CRemoteFile& result) const;
    int32_t NewId();
    bool RoomFor(const Estring& nick);
    // Runs one attempt of the entry, outside the lock.
    void Attempt(int32_t id, int32_t now);
    void LookForSources(int32_t id, int32_t now);
    // Under guard: the entry goes on from the other sharer, with its own
    // partial file.
    void SwitchSourceLocked(Entry& entry, const CRemoteFile& source, int32_t now);
    // Under guard: an outcome to tell once the lock is let go.
    void OutcomeLocked(const Entry& entry, bool completed, const CTransferError& why);
    // Outside guard: tells the hook what OutcomeLocked kept.
    void ReportOutcomes();

    CTransferManager& manager;
    mutable std::mutex guard;
    std::vector<Entry> entries;
    Estring storeFile;
    bool saveDue = false;     // under guard: changes not yet in the store
    uint32_t lastSaveMs = 0;  // under guard
    bool savedOnce = false;   // under guard
    EventSem wake;
    std::atomic<EventSem*> changeEvent{nullptr};
    bool stopping = false;
    std::vector<DownloadOutcome> outcomes;  // under guard
    std::mutex hookGuard;
    OutcomeHook outcomeHook;
};
