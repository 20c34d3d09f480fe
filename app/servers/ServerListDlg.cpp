// The Server List dialog: the servers kept, their last tries, and Connect.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/servers/ServerListDlg.h"

#include <ctime>

#include "app/accounts/AccountEditDlg.h"
#include "app/accounts/AccountsDlgRules.h"
#include "app/host/AccountsHost.h"
#include "app/host/ServerListHost.h"
#include "app/host/SessionHost.h"
#include "app/host/WindowHost.h"
#include "app/resources/ResourceIds.h"
#include "app/servers/ServerEditDlg.h"
#include "app/servers/ServerImportDlg.h"
#include "app/servers/ServerTry.h"
#include "app/settings/NapsterAccount.h"
#include "app/settings/ServerList.h"
#include "app/settings/SocialSettings.h"
#include "foundation/WindowThread.h"
#include "net/NetTcpSocket.h"
#include "toolkit/PMMessageBox.h"
#include "toolkit/PMWin.h"

namespace {

constexpr const char* OtherText =
    "Choose a server and press Connect. Add, Edit, Remove and Import keep the list; every login notes what it "
    "found there.";

Estring WhenText(int64_t when)
{
    if (when <= 0)
        return Estring();
    std::time_t t = static_cast<std::time_t>(when);
    std::tm local{};
    localtime_r(&t, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local);
    return text;
}

}  // namespace

const char* const CServerListDlg::FirstStartText =
    "Quendrix needs a Napster server to log in to. The Napster network today is many OpenNap servers, each run "
    "by its own people. Add the address of one you know (Add: host and port), or Import a list of them; then "
    "choose a server and press Connect. To try the program on this machine first, start quendrix-test-server "
    "(in a source checkout scripts/run.sh starts it) and connect to 127.0.0.1:8888.";

CServerListDlg::CServerListDlg(CWindowHost& window, CSessionHost& session, CAccountsHost& accounts,
    CServerListHost& servers, PMWindow* ownerWindow)
    : PMDialog(DlgServerList, ownerWindow),
      windowHost(window),
      sessionHost(session),
      accountsHost(accounts),
      serversHost(servers)
{
}

void CServerListDlg::OnInit()
{
    list.Bind(this, IdServerContainer);
    intro.Bind(this, IdServerIntro);
    list.AddColumn("Name", CFA_STRING, true, 40);
    list.AddColumn("Address", CFA_STRING, true, 100);
    list.AddColumn("Network", CFA_STRING, true, 40);
    list.AddColumn("Last tried", CFA_STRING, true, 20);
    list.AddColumn("Reachable", CFA_STRING, true, 10);
    list.AddColumn("Users", CFA_ULONG, true);
    list.AddColumn("Files", CFA_ULONG, true);
    list.AddColumn("Round trip", CFA_STRING, false, 12);
    Fill();
}

void CServerListDlg::Open(bool firstStart)
{
    AssertWindowThread("Open");
    Load();
    if (firstStart) {
        firstStartShown = true;
        if (serversHost.Servers().Count() == 0)
            OfferBundledServer();
    }
    intro.SetText(firstStartShown ? FirstStartText : OtherText);
    Fill();
    WinShowWindow(hwnd, TRUE);
    WinSetActiveWindow(HWND_DESKTOP, hwnd);
}

void CServerListDlg::OfferBundledServer()
{
    // Loopback answers or refuses at once: no wait worth a thread.
    NetTcpSocket probe;
    probe.SetTimeout(1);
    if (probe.Connect("127.0.0.1", bundledPort) != 0)
        return;
    probe.Close();
    CServerEntry bundled;
    bundled.host = "127.0.0.1";
    bundled.port = bundledPort;
    bundled.name = "Bundled test server";
    bundled.network = "this machine";
    if (serversHost.Servers().Add(bundled))
        Changed();
}

const CServerEntry* CServerListDlg::EntryOf(LONG key) const
{
    const auto& entries = serversHost.Servers().Entries();
    if (key < 0 || key >= static_cast<LONG>(entries.size()))
        return nullptr;
    return &entries[static_cast<size_t>(key)];
}

void CServerListDlg::Fill()
{
    if (!hwnd)
        return;
    LONG selected = list.SelectedKey();
    list.RemoveAllRecords();
    list.EnableUpdate(false);
    const auto& entries = serversHost.Servers().Entries();
    for (size_t i = 0; i < entries.size(); ++i) {
        const CServerEntry& e = entries[i];
        bool tried = e.lastTried > 0;
        list.columns[0].text = e.name;
        list.columns[1].text = e.Address();
        list.columns[2].text = e.network;
        list.columns[3].text = WhenText(e.lastTried);
        list.columns[4].text = tried ? (e.reachable ? "yes" : "no") : "";
        list.columns[5].value = static_cast<PMCellValue>(e.users);
        list.columns[6].value = static_cast<PMCellValue>(e.files);
        list.columns[7].text = e.roundTripMs >= 0 ? Estring::FromInt(e.roundTripMs) + " ms" : Estring();
        list.AddRecord(static_cast<LONG>(i));
    }
    list.EnableUpdate(true);
    if (selected >= 0 && selected < static_cast<LONG>(entries.size()))
        list.SelectRecord(selected);
}

void CServerListDlg::Changed()
{
    if (!serversHost.Servers().Save(accountsHost.Profile()))
        WinMessageBox(HWND_DESKTOP, hwnd, "The server list could not be saved to the profile.", "Servers", 0,
            MB_OK | MB_WARNING);
    Fill();
}

void CServerListDlg::AddServer()
{
    CServerEntry entry;
    CServerEditDlg edit(entry, serversHost.Servers(), nullptr, this);
    editing = &edit;
    ULONG result = edit.Process();
    editing = nullptr;
    if (result != DID_OK || !serversHost.Servers().Add(entry))
        return;
    Changed();
    list.SelectRecord(serversHost.Servers().Count() - 1);
}

void CServerListDlg::EditSelected()
{
    LONG key = list.SelectedKey();
    const CServerEntry* listed = EntryOf(key);
    if (!listed)
        return;
    CServerEntry entry = *listed;
    CServerEditDlg edit(entry, serversHost.Servers(), listed, this);
    editing = &edit;
    ULONG result = edit.Process();
    editing = nullptr;
    if (result != DID_OK)
        return;
    CServerEntry* stored = serversHost.Servers().Find(listed->host, listed->port);
    if (!stored)
        return;
    // A new address starts without the old one's tries.
    if (stored->port != entry.port || CompareNoCase(stored->host, entry.host) != 0) {
        entry.lastTried = 0;
        entry.reachable = false;
        entry.users = 0;
        entry.files = 0;
        entry.roundTripMs = -1;
    }
    *stored = entry;
    Changed();
}

void CServerListDlg::RemoveSelected()
{
    const CServerEntry* listed = EntryOf(list.SelectedKey());
    if (!listed)
        return;
    CServerEntry gone = *listed;
    serversHost.Servers().Remove(gone.host, gone.port);
    Changed();
}

void CServerListDlg::ImportServers()
{
    CServerImportDlg dialog(this);
    importing = &dialog;
    ULONG result = dialog.Process();
    importing = nullptr;
    if (result != DID_OK)
        return;
    int added = 0, unreadable = 0;
    serversHost.Servers().Import(dialog.Text().Text(), added, unreadable);
    if (added > 0)
        Changed();
    Estring text = added == 1 ? Estring("1 server added.") : Estring::FromInt(added) + " servers added.";
    if (unreadable > 0)
        text += unreadable == 1 ? Estring(" 1 line named no server and was left out.")
                                : " " + Estring::FromInt(unreadable) + " lines named no server and were left out.";
    WinMessageBox(HWND_DESKTOP, hwnd, text.Text(), "Import Servers", 0,
        MB_OK | (unreadable > 0 ? MB_WARNING : MB_INFORMATION));
}

bool CServerListDlg::NewAccountFor(const CServerEntry& entry, Estring& name)
{
    CNapsterAccountList& accounts = accountsHost.Accounts();
    Estring suggested = entry.name.Length() > 0 ? entry.name : entry.host;
    if (accounts.Find(suggested.Text()))
        suggested = entry.Address();
    auto* account = new CNapsterAccount(suggested.Text(), entry.Address().Text());
    CAccountEditDlg edit(windowHost, sessionHost, accountsHost, account, nullptr, this);
    accountEditing = &edit;
    ULONG result = edit.Process();
    accountEditing = nullptr;
    if (result != DID_OK) {
        delete account;
        return false;
    }
    name = account->name;
    // The list takes the account, or destroys it.
    if (!AddNewAccount(accounts, account, accountsHost.Profile(), accountsHost.Cipher()))
        return false;
    SaveAccountList(accountsHost.Profile(), ProfileAppJoinChannels, name, edit.channelsTyped);
    accountsHost.AccountsChanged();
    return true;
}

void CServerListDlg::ConnectSelected()
{
    const CServerEntry* listed = EntryOf(list.SelectedKey());
    if (!listed) {
        WinMessageBox(HWND_DESKTOP, hwnd, "Choose a server in the list first.", "Connect", 0, MB_OK | MB_ERROR);
        return;
    }
    CServerEntry entry = *listed;
    Estring address = entry.Address();
    Estring name;
    if (const CNapsterAccount* account = AccountForServer(accountsHost.Accounts(), address))
        name = account->name;
    else if (!NewAccountFor(entry, name))
        return;
    serversHost.LoginWithAccount(name, address);
}

MRESULT CServerListDlg::DialogProc(HWND, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    switch (msg) {
    case WM_COMMAND:
        switch (SHORT1FROMMP(mp1)) {
        case IdConnectServer: ConnectSelected(); return MRFROMLONG(1);
        case IdAddServer: AddServer(); return MRFROMLONG(1);
        case IdEditServer: EditSelected(); return MRFROMLONG(1);
        case IdRemoveServer: RemoveSelected(); return MRFROMLONG(1);
        case IdImportServers: ImportServers(); return MRFROMLONG(1);
        default: return WinDefDlgProc(hwnd, msg, mp1, mp2);  // Close hides the dialog
        }
    case WM_CONTROL:
        if (SHORT1FROMMP(mp1) == IdServerContainer && SHORT2FROMMP(mp1) == CN_ENTER) {
            auto* enter = static_cast<NOTIFYRECORDENTER*>(PVOIDFROMMP(mp2));
            if (enter != nullptr) {
                list.SelectRecord(PMContainerDetailCtrl::RecordKey(enter->pRecord));
                EditSelected();
            }
            return 0;
        }
        return WinDefDlgProc(hwnd, msg, mp1, mp2);
    case WM_HELP: windowHost.ShowHelpPanel("Servers"); return 0;
    default: return WinDefDlgProc(hwnd, msg, mp1, mp2);
    }
}
