// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "app/settings/ServerList.h"
#include "toolkit/PMCtrl.h"
#include "toolkit/PMDialog.h"

// The Server dialog (1210), modal: host, port, name and network of one
// server of the list. OK ends it only with a host and port that are no
// other listed server's.
class CServerEditDlg : public PMDialog {
public:
    // entry: the values to edit, written on OK; not owned. list and self:
    // the list it belongs to and the listed entry being edited (null for a
    // new one), for the check against the other servers.
    CServerEditDlg(CServerEntry& entry, const CServerList& list, const CServerEntry* self, PMWindow* owner);
    ~CServerEditDlg() override = default;

    void OnInit() override;
    MRESULT DialogProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) override;

    PMCtrl hostEntry;
    PMCtrl portEntry;
    PMCtrl nameEntry;
    PMCtrl networkEntry;

private:
    // False, the user told why, when the entries name no usable server.
    bool TakeEntries();

    CServerEntry& entry;
    const CServerList& list;
    const CServerEntry* self;
};
