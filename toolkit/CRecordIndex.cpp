#include "toolkit/PMContainerDetailCtrl.h"

const void* CRecordIndex::ItemKey(PMRecord* item) const { return &item->key; }

int CRecordIndex::CompareKeys(const void* key, const void* itemKey) const
{
    LONG k = *static_cast<const LONG*>(key);
    LONG i = *static_cast<const LONG*>(itemKey);
    return (i > k) - (i < k);
}

PMRecord* CRecordIndex::Find(LONG key) { return Lookup(&key); }
