// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <atomic>
#include <cstdint>

#include "foundation/EventSem.h"

#include "foundation/MutexSem.h"
#include "foundation/SortedCollection.h"
#include "protocol/RemoteFile.h"

// Every upload and download of the session, ordered by transferId. Owns its
// records. Hold Lock() around every traversal, search, insertion and
// removal; the operations below take it themselves.
//
// A record belongs to the thread that runs its transfer until that thread
// sets a final state (4, 5, 6); only then may RemoveFinished delete it.
//
// Failed uploads do not pile up: a new upload to a nick takes the place of
// that nick's failed row for the same file, and beyond MaxFailedUploadRows
// failed upload rows the oldest go. A forged flood of push requests then
// leaves a screenful of rows, not one per request.
class CTransferList : public TSortedCollection<CRemoteFile> {
public:
    CTransferList() = default;
    ~CTransferList() override;

    static constexpr int MaxFailedUploadRows = 100;

    // Numbers the record with the next number and inserts it. False (the
    // record stays with the caller) only when the number is taken.
    bool AddTransfer(CRemoteFile* record);
    // The next number; the counter moves on.
    int32_t NextNumber();
    // The numbers go on from first (never back): lists of several sessions
    // shown together then never share one.
    void NumberFrom(int32_t first);
    // Inserts a record that already carries its number; false when taken.
    bool InsertNumbered(CRemoteFile* record);

    void Lock() { mutex.Lock(); }
    void Unlock() { mutex.Unlock(); }
    MutexSem& Mutex() { return mutex; }

    // Records in state 3 with the direction (1 download, 0 upload).
    int CountActive(uint8_t direction);
    // Uploads not yet final (a push upload counts from the moment it is
    // listed): all of them, and those to the nick (ASCII case ignored).
    void CountUploads(const Estring& nick, int* all, int* ofNick);
    // Downloads not yet final: all of them, and those from the nick.
    void CountDownloads(const Estring& nick, int* all, int* ofNick);
    // Removes and deletes the record when it is listed and final.
    bool RemoveIfFinished(int32_t transferId);
    // Kill: sets abortRequested on that record, if it is listed.
    void RequestAbort(int32_t transferId);
    // Clear: removes and deletes every record in a final state.
    void RemoveFinished();
    // Posted whenever a record comes or goes (null: none), so that a page
    // can show it at once instead of at its next pass.
    void SetChangeEvent(EventSem* event) { changeEvent = event; }

protected:
    const void* ItemKey(CRemoteFile* item) const override { return &item->transferId; }
    int CompareKeys(const void* key1, const void* key2) const override;

private:
    void Changed();
    // After an upload is listed: drops the failed rows it replaces and those
    // beyond the bound. Under the mutex.
    void CollapseFailedUploads(const CRemoteFile& added);

    MutexSem mutex;
    int32_t nextNumber = 0;
    std::atomic<EventSem*> changeEvent{nullptr};
};
