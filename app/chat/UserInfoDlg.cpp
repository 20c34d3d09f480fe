// The User Info dialog: a whois query and its answer.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/chat/UserInfoDlg.h"

#include "app/host/PeopleHost.h"
#include "app/host/SessionHost.h"
#include "app/resources/ResourceIds.h"
#include "app/session/SessionController.h"
#include "foundation/ThreadGroup.h"
#include "protocol/NapsterServer.h"
#include "protocol/RemoteFile.h"
#include "protocol/WhoisInfo.h"
#include "toolkit/PMMessageBox.h"
#include "toolkit/PMWin.h"

namespace {

// What the query thread needs, copied at the start: it never looks at the
// dialog object, which may be gone by the time the answer comes.
struct CUserInfoQuery {
    CNapsterServer* server = nullptr;
    Estring nick;
    HWND dialog = NULLHANDLE;
    HWND userLevel = NULLHANDLE;
    HWND onlineTime = NULLHANDLE;
    HWND status = NULLHANDLE;
    HWND sharedFiles = NULLHANDLE;
    HWND downloads = NULLHANDLE;
    HWND uploads = NULLHANDLE;
    HWND client = NULLHANDLE;
    HWND linkSpeed = NULLHANDLE;
};

void QueryThread(const CUserInfoQuery& query)
{
    HAB hab = WinInitialize(0);
    HMQ hmq = WinCreateMsgQueue(hab, 0);
    auto* info = new CWhoisInfo;
    if (query.server->Whois(query.nick, *info)) {
        WinSetWindowText(query.userLevel, info->userLevel.Text());
        WinSetWindowText(query.onlineTime, (FromInt(info->onlineTime) + " secs").Text());
        WinSetWindowText(query.status, info->status.Text());
        WinSetWindowText(query.sharedFiles, FromInt(info->sharedFiles).Text());
        WinSetWindowText(query.downloads, FromInt(info->downloads).Text());
        WinSetWindowText(query.uploads, FromInt(info->uploads).Text());
        WinSetWindowText(query.client, info->client.Text());
        WinSetWindowText(query.linkSpeed, LinkSpeedText(info->linkSpeed));
    } else {
        Estring error = query.server->ErrorText();
        // Nobody is waiting for an answer once the dialog is closed.
        if (WinIsWindow(hab, query.dialog)) {
            WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, error.Text(), "Error querying server", 0, MB_OK | MB_ERROR);
            WinPostMsg(query.dialog, WM_CLOSE, 0, 0);
        }
    }
    delete info;
    WinDestroyMsgQueue(hmq);
    WinTerminate(hab);
}

}  // namespace

PMUserInfoDlg::PMUserInfoDlg(CSessionHost& session, CPeopleHost& people, const Estring& who)
    : PMDialog(DlgUserInfo, nullptr), nick(who), sessionHost(session), peopleHost(people)
{
    // A slow server may take minutes to answer: the chat and channel
    // windows stay usable meanwhile, only this window waits.
    ownerModalOnly = true;
}

void PMUserInfoDlg::OnInit()
{
    group.Bind(this, IdUserInfoGroup);
    userLevel.Bind(this, IdUserLevel);
    onlineTime.Bind(this, IdOnlineTime);
    status.Bind(this, IdUserStatus);
    sharedFiles.Bind(this, IdSharedFiles);
    downloads.Bind(this, IdUserDownloads);
    uploads.Bind(this, IdUserUploads);
    client.Bind(this, IdUserClient);
    linkSpeed.Bind(this, IdUserLinkSpeed);
    pingTime.Bind(this, IdUserPingTime);
    group.SetText(nick);
    // The fields are read-only: the focus belongs on OK.
    PMCtrl ok(this, DID_OK);
    ok.SetFocus();

    CUserInfoQuery query;
    query.server = &sessionHost.Server();
    query.nick = nick;
    query.dialog = hwnd;
    query.userLevel = userLevel.hwnd;
    query.onlineTime = onlineTime.hwnd;
    query.status = status.hwnd;
    query.sharedFiles = sharedFiles.hwnd;
    query.downloads = downloads.hwnd;
    query.uploads = uploads.hwnd;
    query.client = client.hwnd;
    query.linkSpeed = linkSpeed.hwnd;
    queryThread = peopleHost.QueryThreads().Start([query] { QueryThread(query); });
}

PMUserInfoDlg::~PMUserInfoDlg() { sessionHost.Session().SetPingWatcher(nullptr); }

void PMUserInfoDlg::Ping()
{
    HWND field = pingTime.hwnd;
    Estring who = nick;
    // Lines about this nick are the dialog's while it is open.
    sessionHost.Session().SetPingWatcher([field, who](const Estring& about, const Estring& text) {
        if (CompareNoCase(about, who) != 0)
            return false;
        WinSetWindowText(field, text.Text());
        return true;
    });
    pingTime.SetText("Pinging " + nick);
    sessionHost.Session().PingNick(nick);
}

MRESULT PMUserInfoDlg::DialogProc(HWND h, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    if (msg == WM_COMMAND && SHORT1FROMMP(mp1) == IdUserInfoPing) {
        Ping();
        return 0;
    }
    return WinDefDlgProc(h, msg, mp1, mp2);
}
