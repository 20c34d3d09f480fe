// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "foundation/Estring.h"
#include "toolkit/PMCtrl.h"
#include "toolkit/PMDialog.h"

class CPeopleHost;
class CSessionHost;

// "User Info" for one nick: a whois on a thread of its own fills the eight
// fields. Run it modally with Process(). The dialog may be closed before the
// answer comes: the thread writes only through window handles, which are
// never reused, so a late answer lands nowhere.
class PMUserInfoDlg : public PMDialog {
public:
    PMUserInfoDlg(CSessionHost& session, CPeopleHost& people, const Estring& nick);
    // The ping's answers go back to the chat windows and the log.
    ~PMUserInfoDlg() override;
    PMUserInfoDlg(const PMUserInfoDlg&) = delete;
    PMUserInfoDlg& operator=(const PMUserInfoDlg&) = delete;

    void OnInit() override;
    MRESULT DialogProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) override;
    // The Ping button: the round trip, or why there is none, in the dialog.
    void Ping();

    Estring nick;
    CSessionHost& sessionHost;
    CPeopleHost& peopleHost;
    PMCtrl group;
    PMCtrl userLevel, onlineTime, status, sharedFiles, downloads, uploads, client, linkSpeed;
    PMCtrl pingTime;  // the Ping button's answer
    int queryThread = -1;
};
