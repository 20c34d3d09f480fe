// The map from dialog windows to their objects.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "toolkit/PMDialog.h"

int DlgMap::CompareKeys(const void* key, const void* itemKey) const
{
    HWND k = *static_cast<const HWND*>(key);
    HWND i = *static_cast<const HWND*>(itemKey);
    return (i > k) - (i < k);
}

PMDialog* DlgMap::Find(HWND hwnd)
{
    DlgMapEntry* e = Lookup(&hwnd);
    return e ? e->dialog : nullptr;
}

bool DlgMap::Remove(HWND hwnd)
{
    if (!Lookup(&hwnd))
        return false;
    RemoveCurrent();
    return true;
}

DlgMap& TheDlgMap()
{
    static DlgMap map;  // window thread only
    return map;
}
