// The Transfers page: its list and the commands on a row.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/pages/TransfersPage.h"

#include <filesystem>
#include <system_error>

#include "app/chat/UserMenuCommand.h"
#include "app/host/PeopleHost.h"
#include "app/host/SessionHost.h"
#include "app/host/WindowHost.h"
#include "app/pages/SessionHostOf.h"
#include "app/resources/ResourceIds.h"
#include "foundation/Paths.h"
#include "foundation/WindowThread.h"
#include "toolkit/PMShell.h"
#include "toolkit/PMWin.h"
#include "transfer/TransferFigures.h"
#include "transfer/TransferManager.h"

CTransfersPage::CTransfersPage(CWindowHost& window, CSessionHost& session, CPeopleHost& people)
    : PMDialog(DlgTransfers, &window.Window()), windowHost(window), sessionHost(session), peopleHost(people)
{
}

CTransfersPage::~CTransfersPage()
{
    StopRefresh();
    transfers.RemoveAllRecords();
}

void CTransfersPage::OnInit()
{
    transfers.Bind(this, IdTransferList);
    // The order must match TransferColumn and the cells that ApplyChanges fills by number, 0 to 7.
    transfers.AddColumn("File Name", CFA_STRING, false, 100);
    transfers.AddColumn("Nick", CFA_STRING, true, 20);
    transfers.AddColumn("Status", CFA_STRING, true, 20);
    transfers.AddColumn("Transfered", CFA_STRING, true, 20);
    // Texts in readable units; each number column sorts by its value.
    transfers.AddColumn("CPS", CFA_STRING, true, 20);
    transfers.AddColumn("ETA", CFA_STRING, true, 20);
    transfers.AddColumn("Progress", CFA_STRING, true, 8);
    transfers.AddColumn("Reason", CFA_STRING, true);
    transfers.ShowAsProgress(TransferColProgress);
    transfers.SetSplitBar(0, 250);
    // A second refresh thread would share `shown`, which no lock guards.
    if (refresher.Running() == 0)
        refresher.Start([this] { RefreshThread(); });
}

void CTransfersPage::StopRefresh()
{
    AssertWindowThread("StopRefresh");
    // The stop is requested before the event is posted: the post ends a wait of up to a second,
    // and the thread must then find the request. Posted first, the event could be used up by one
    // more pass, and the join would take longer.
    refresher.RequestStop();
    changeEvent.Post();
    refresher.Join();
}

bool CTransfersPage::ContextNick(Estring& nick)
{
    CTransferManager& manager = SessionOf(contextId).Transfers();
    CTransferList& list = manager.Transfers();
    list.Lock();
    const CRemoteFile* record = list.Lookup(&contextId);
    if (record != nullptr)
        nick = record->nick;
    list.Unlock();
    if (record != nullptr)
        return true;
    for (const QueueRow& row : manager.Queue().Rows(TransferSeconds()))
        if (row.id == contextId) {
            nick = row.nick;
            return true;
        }
    return false;
}

void CTransfersPage::ContextCommand(ULONG command)
{
    Estring nick;
    if (!ContextNick(nick))
        return;
    // Asked of the server the transfer came through.
    CSessionHostOf host(sessionHost, SessionOf(contextId));
    RunUserMenuCommand(host, peopleHost, nick, command);
}

void CTransfersPage::TransferCommand(ULONG command, int32_t id)
{
    CTransferManager& manager = SessionOf(id).Transfers();
    CDownloadQueue& queue = manager.Queue();
    CTransferList& list = manager.Transfers();
    bool queued = queue.Contains(id);
    switch (command) {
    case CmdRetryTransfer:
        if (queued)
            queue.RetryNow(id);
        else
            queue.Requeue(id, false);
        break;
    case CmdRemoveTransfer:
        if (queued)
            queue.Remove(id);
        else if (!list.RemoveIfFinished(id))
            list.RequestAbort(id);  // still running: stop it first
        break;
    case CmdFindSources:
        if (queued)
            queue.FindOtherSources(id);
        else
            queue.Requeue(id, true);
        break;
    case CmdPauseTransfer:
        if (!queue.Pause(id))
            windowHost.SetStatusCell(CellStatus, "Only a waiting or running download can be paused");
        break;
    case CmdResumeTransfer:
        if (!queue.Resume(id))
            windowHost.SetStatusCell(CellStatus, "Only a paused download can be resumed");
        break;
    case CmdMoveUp:
    case CmdMoveDown:
        if (!queued)
            windowHost.SetStatusCell(CellStatus, "Only a download that waits can be moved");
        else if (command == CmdMoveUp ? queue.MoveUp(id) : queue.MoveDown(id))
            ShowInQueueOrder();
        break;
    case CmdOpenFolder: {
        Estring path = manager.Settings().DownloadDirectory();
        {
            MutexSemLock hold(list.Mutex());
            if (const CRemoteFile* record = list.Lookup(&id)) {
                Estring local = manager.LocalPath(*record);
                if (record->direction == DirectionUpload)
                    local = record->fileName;
                if (local.FindLast('\\') >= 0)
                    path = local.Left(local.FindLast('\\') + 1);
            }
        }
        OpenFolder(DrivePathToPosix(path.Text()));
        break;
    }
    case CmdCopyFileName: PMCopyText(transfers.ShownText(id, 0).Text()); break;
    }
}

bool CTransfersPage::OpenFolder(const Estring& posixPath)
{
    std::error_code error;
    if (!std::filesystem::is_directory(posixPath.Text(), error)) {
        windowHost.SetStatusCell(CellStatus, ("The folder is not there: " + posixPath).Text());
        return false;
    }
    if (!PMOpenFolder(posixPath.Text())) {
        windowHost.SetStatusCell(CellStatus, ("No file manager could open " + posixPath).Text());
        return false;
    }
    return true;
}

void CTransfersPage::ShowInQueueOrder()
{
    // Waiting rows keep the queue's order on a list not sorted otherwise;
    // the next pass brings their places, this makes it come now.
    changeEvent.Post();
}

MRESULT CTransfersPage::DialogProc(HWND, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    switch (msg) {
    case WM_COMMAND: {
        USHORT id = SHORT1FROMMP(mp1);
        switch (id) {
        case IdKillButton: {
            LONG key = transfers.SelectedKey();
            if (key >= 0)
                SessionOf(key).Transfers().Kill(key);
            break;
        }
        case IdClearButton:
            // Every ended row: complete, failed, aborted, and the queue's
            // downloads that gave up. Running, waiting and paused ones stay.
            for (CSessionController* session : Sessions()) {
                session->Transfers().Transfers().RemoveFinished();
                session->Transfers().Queue().RemoveGaveUp();
            }
            break;
        case IdPauseButton:
        case IdResumeButton:
        case IdMoveUpButton:
        case IdMoveDownButton: {
            LONG key = transfers.SelectedKey();
            static const ULONG commands[] = {CmdPauseTransfer, CmdResumeTransfer, CmdMoveUp, CmdMoveDown};
            if (key >= 0)
                TransferCommand(commands[id - IdPauseButton], key);
            else
                windowHost.SetStatusCell(CellStatus, "Select a download first");
            break;
        }
        case CmdRetryTransfer:
        case CmdPauseTransfer:
        case CmdResumeTransfer:
        case CmdMoveUp:
        case CmdMoveDown:
        case CmdRemoveTransfer:
        case CmdFindSources:
        case CmdOpenFolder:
        case CmdCopyFileName: TransferCommand(id, contextId); break;
        case CmdUserInfo:
        case CmdListFiles:
        case CmdChat:
        case CmdAddFriend:
        case CmdRemoveFriend:
        case CmdIgnore:
        case CmdUnignore:
        case CmdPing: ContextCommand(id); break;
        }
        return 0;
    }
    case WM_CONTROL: {
        USHORT id = SHORT1FROMMP(mp1);
        USHORT code = SHORT2FROMMP(mp1);
        if (id == IdTransferList && code == CN_CONTEXTMENU) {
            LONG key = PMContainerDetailCtrl::RecordKey(static_cast<PRECORDCORE>(PVOIDFROMMP(mp2)));
            if (key >= 0) {
                contextId = key;
                // Why a row failed or waits heads its menu, above what
                // can be done about it.
                Estring reason = transfers.ShownText(key, TransferColReason);
                Estring nick;
                ContextNick(nick);
                PopupUserMenu(sessionHost, peopleHost, hwnd, MenuTransfer, nick, {}, reason.Text());
            }
        } else if (id == IdTransferList && code == CN_HELP) {
            WinSendMsg(windowHost.Window().hwnd, WM_HELP, 0, 0);
        }
        return 0;
    }
    case WM_TRANSFERSCHANGED: ApplyChanges(); return 0;
    case WM_HELP: WinSendMsg(windowHost.Window().hwnd, WM_HELP, mp1, mp2); return 0;
    default: return WinDefDlgProc(hwnd, msg, mp1, mp2);
    }
}
