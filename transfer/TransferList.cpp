// The list of transfers and their counts.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "transfer/TransferList.h"

#include <algorithm>

// Keeps the transfer records sorted by number, with one mutex around numbering, insertion,
// counting, abort requests and removal. A state above TransferTransferring counts as final: the
// upload and download counts skip such records, and only such records can be removed one by one or
// in a sweep. The destructor empties the list itself, while the mutex and the key methods of this
// class still exist.
CTransferList::~CTransferList()
{
    MutexSemLock hold(mutex);
    Clear();
}

int CTransferList::CompareKeys(const void* key1, const void* key2) const
{
    int32_t a = *static_cast<const int32_t*>(key1);
    int32_t b = *static_cast<const int32_t*>(key2);
    // Compared rather than subtracted, since a difference such as 2147483647 - (-1) would
    // overflow.
    return a < b ? -1 : a > b ? 1 : 0;
}

void CTransferList::Changed()
{
    // Loaded once, so the pointer tested is the pointer posted even if SetChangeEvent runs in
    // between.
    if (EventSem* event = changeEvent.load())
        event->Post();
}

bool CTransferList::AddTransfer(CRemoteFile* record)
{
    MutexSemLock hold(mutex);
    record->transferId = nextNumber++;
    bool added = Insert(record) == 0;
    if (added) {
        CollapseFailedUploads(*record);
        Changed();
    }
    return added;
}

int32_t CTransferList::NextNumber()
{
    MutexSemLock hold(mutex);
    return nextNumber++;
}

void CTransferList::NumberFrom(int32_t first)
{
    MutexSemLock hold(mutex);
    nextNumber = std::max(nextNumber, first);
}

bool CTransferList::InsertNumbered(CRemoteFile* record)
{
    MutexSemLock hold(mutex);
    bool added = Insert(record) == 0;
    if (added) {
        CollapseFailedUploads(*record);
        Changed();
    }
    return added;
}

void CTransferList::CollapseFailedUploads(const CRemoteFile& added)
{
    if (added.direction != DirectionUpload)
        return;
    // Newest first, so that the bound keeps the latest failures.
    int failed = added.state == TransferFailed ? 1 : 0;
    for (int i = Count() - 1; i >= 0; --i) {
        CRemoteFile* record = ItemAt(i);
        if (record == &added || record->direction != DirectionUpload || record->state != TransferFailed)
            continue;
        bool replaced =
            CompareNoCase(record->nick, added.nick) == 0 && CompareNoCase(record->fileName, added.fileName) == 0;
        if (replaced || ++failed > MaxFailedUploadRows) {
            Select(i);
            RemoveCurrent();
        }
    }
}

int CTransferList::CountActive(uint8_t direction)
{
    MutexSemLock hold(mutex);
    int n = 0;
    for (int i = 0; i < Count(); ++i) {
        CRemoteFile* record = ItemAt(i);
        if (record->state == TransferTransferring && record->direction == direction)
            ++n;
    }
    return n;
}

void CTransferList::CountUploads(const Estring& nick, int* all, int* ofNick)
{
    MutexSemLock hold(mutex);
    *all = 0;
    *ofNick = 0;
    for (int i = 0; i < Count(); ++i) {
        CRemoteFile* record = ItemAt(i);
        // Waiting records count too: matching uploads in states 1, 3 and 5 give 2, not 1 as in
        // CountActive.
        if (record->direction != DirectionUpload || record->state > TransferTransferring)
            continue;
        ++*all;
        if (CompareNoCase(record->nick, nick) == 0)
            ++*ofNick;
    }
}

void CTransferList::CountDownloads(const Estring& nick, int* all, int* ofNick)
{
    MutexSemLock hold(mutex);
    *all = 0;
    *ofNick = 0;
    for (int i = 0; i < Count(); ++i) {
        CRemoteFile* record = ItemAt(i);
        if (record->direction != DirectionDownload || record->state > TransferTransferring)
            continue;
        ++*all;
        if (CompareNoCase(record->nick, nick) == 0)
            ++*ofNick;
    }
}

bool CTransferList::RemoveIfFinished(int32_t transferId)
{
    MutexSemLock hold(mutex);
    // Lookup comes first because the state check and RemoveCurrent both work at the cursor it
    // sets.
    if (Lookup(&transferId) == nullptr || ItemAt(Cursor())->state <= TransferTransferring)
        return false;
    RemoveCurrent();
    return true;
}

void CTransferList::RequestAbort(int32_t transferId)
{
    MutexSemLock hold(mutex);
    // Only the flag is set; the record stays listed until its state is final and it is removed.
    if (CRemoteFile* record = Lookup(&transferId))
        record->abortRequested = 1;
}

void CTransferList::RemoveFinished()
{
    MutexSemLock hold(mutex);
    Select(0);
    while (CRemoteFile* record = ItemAt(Cursor())) {
        if (record->state > TransferTransferring) {
            RemoveCurrent();
            Changed();
        } else
            Select(Cursor() + 1);
    }
}
