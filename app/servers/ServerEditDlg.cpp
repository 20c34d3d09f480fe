// The Server dialog: one server's host, port, name and network.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/servers/ServerEditDlg.h"

#include "app/resources/ResourceIds.h"
#include "toolkit/PMMessageBox.h"
#include "toolkit/PMWin.h"

CServerEditDlg::CServerEditDlg(CServerEntry& edited, const CServerList& servers, const CServerEntry* listed,
    PMWindow* ownerWindow)
    : PMDialog(DlgServerEdit, ownerWindow), entry(edited), list(servers), self(listed)
{
}

void CServerEditDlg::OnInit()
{
    hostEntry.Bind(this, IdServerHost);
    portEntry.Bind(this, IdServerPort);
    nameEntry.Bind(this, IdServerName);
    networkEntry.Bind(this, IdServerNetwork);
    hostEntry.SetText(entry.host);
    portEntry.SetText(entry.port > 0 ? Estring::FromInt(entry.port) : Estring("8888"));
    nameEntry.SetText(entry.name);
    networkEntry.SetText(entry.network);
}

bool CServerEditDlg::TakeEntries()
{
    // The same reading as an imported line, so that both take the same servers.
    Estring line = hostEntry.GetText().Trim() + ":" + portEntry.GetText().Trim();
    CServerEntry taken = entry;
    Estring rest;
    if (!ParseServerLine(line, taken.host, taken.port, rest) || rest.Length() > 0) {
        WinMessageBox(HWND_DESKTOP, hwnd, "Type the server's host name or address and a port from 1 to 65535.",
            "Server", 0, MB_OK | MB_ERROR);
        return false;
    }
    const CServerEntry* other = list.Find(taken.host, taken.port);
    if (other && other != self) {
        WinMessageBox(HWND_DESKTOP, hwnd, (taken.Address() + " is in the list already.").Text(), "Server", 0,
            MB_OK | MB_ERROR);
        return false;
    }
    taken.name = nameEntry.GetText().Trim();
    taken.network = networkEntry.GetText().Trim();
    entry = taken;
    return true;
}

MRESULT CServerEditDlg::DialogProc(HWND, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    if (msg == WM_COMMAND && SHORT1FROMMP(mp1) == DID_OK && !TakeEntries())
        return MRFROMLONG(1);
    return WinDefDlgProc(hwnd, msg, mp1, mp2);
}
