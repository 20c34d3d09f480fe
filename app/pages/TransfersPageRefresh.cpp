// Keeping the Transfers page current from a worker.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <algorithm>

#include "app/host/SessionHost.h"
#include "app/host/WindowHost.h"
#include "app/pages/TransfersPage.h"
#include "app/session/SessionController.h"
#include "app/session/SessionSet.h"
#include "foundation/WindowThread.h"
#include "protocol/DisplayText.h"
#include "toolkit/PMWin.h"
#include "transfer/TransferFigures.h"
#include "transfer/TransferManager.h"

void CTransfersPage::RefreshThread()
{
    HAB anchor = WinInitialize(0);
    HMQ hmq = WinCreateMsgQueue(anchor, 0);
    // Each session's list and queue tell of their changes, the sessions
    // added later from the pass after they came.
    std::vector<CSessionController*> hooked;
    auto hookNew = [this, &hooked] {
        for (CSessionController* session : Sessions())
            if (std::find(hooked.begin(), hooked.end(), session) == hooked.end()) {
                session->Transfers().Transfers().SetChangeEvent(&changeEvent);
                session->Transfers().Queue().SetChangeEvent(&changeEvent);
                hooked.push_back(session);
            }
    };
    do {
        hookNew();
        Refresh();
        // Once a second for the figures; at once (after a short pause that
        // gathers a burst) when a transfer or a queue entry came or went.
        if (changeEvent.Wait(1000) == 0) {
            changeEvent.Reset();
            if (refresher.WaitForStop(50))
                break;
        }
    } while (!refresher.WaitForStop(0));
    for (CSessionController* session : hooked) {
        session->Transfers().Transfers().SetChangeEvent(nullptr);
        session->Transfers().Queue().SetChangeEvent(nullptr);
    }
    WinDestroyMsgQueue(hmq);
    WinTerminate(anchor);
}

std::vector<CSessionController*> CTransfersPage::Sessions() const
{
    std::vector<CSessionController*> all{&sessionHost.Session()};
    std::lock_guard<std::mutex> hold(sessionsGuard);
    all.insert(all.end(), others.begin(), others.end());
    return all;
}

void CTransfersPage::SessionsChanged()
{
    AssertWindowThread("SessionsChanged");
    CSessionSet& all = sessionHost.Sessions();
    std::vector<CSessionController*> now;
    for (int i = 1; i < all.Count(); ++i)
        now.push_back(all.At(i));
    {
        std::lock_guard<std::mutex> hold(sessionsGuard);
        others = std::move(now);
    }
    changeEvent.Post();
}

CSessionController& CTransfersPage::SessionOf(int32_t id)
{
    for (CSessionController* session : Sessions()) {
        CTransferManager& manager = session->Transfers();
        if (manager.Queue().Contains(id))
            return *session;
        CTransferList& list = manager.Transfers();
        MutexSemLock hold(list.Mutex());
        if (list.Lookup(&id))
            return *session;
    }
    return sessionHost.Session();
}

void CTransfersPage::Refresh()
{
    auto changes = std::make_unique<Changes>();
    int32_t now = TransferSeconds();
    int32_t uploads = 0;
    int32_t downloads = 0;

    std::map<int32_t, bool> present;
    // The queues' rows in order, the first session's first.
    std::vector<QueueRow> queuedRows;
    for (CSessionController* session : Sessions()) {
        CTransferManager& manager = session->Transfers();
        Estring directory = manager.Settings().DownloadDirectory();
        CTransferList& list = manager.Transfers();
        list.Lock();
        for (int i = 0; i < list.Count(); ++i) {
            const CRemoteFile* record = list.ItemAt(i);
            present[record->transferId] = true;
            if (record->state == TransferTransferring) {
                if (record->direction == DirectionDownload)
                    ++downloads;
                else
                    ++uploads;
            }
            CTransferRow row = ComputeTransferRow(*record, manager.LocalPath(*record), directory, now);
            auto it = shown.find(record->transferId);
            if (it == shown.end() || row.DiffersFrom(it->second)) {
                shown[record->transferId] = row;
                changes->rows.emplace_back(record->transferId, row);
            }
        }
        list.Unlock();
        // Downloads that wait in the queue have rows of their own, in the
        // queue's order: when the user moved one, they come again in order.
        for (QueueRow& queued : manager.Queue().Rows(now))
            queuedRows.push_back(std::move(queued));
    }
    std::vector<int32_t> order;
    order.reserve(queuedRows.size());
    for (const QueueRow& queued : queuedRows)
        order.push_back(queued.id);
    std::vector<int32_t> kept;
    for (int32_t id : queueOrder)
        if (std::find(order.begin(), order.end(), id) != order.end())
            kept.push_back(id);
    std::vector<int32_t> stillThere;
    for (int32_t id : order)
        if (std::find(queueOrder.begin(), queueOrder.end(), id) != queueOrder.end())
            stillThere.push_back(id);
    bool reorder = kept != stillThere;
    queueOrder = order;
    for (const QueueRow& queued : queuedRows) {
        present[queued.id] = true;
        CTransferRow row = ComputeQueueRow(queued);
        auto it = shown.find(queued.id);
        if (reorder && it != shown.end()) {
            changes->reordered.push_back(queued.id);
            it->second = row;
            changes->rows.emplace_back(queued.id, row);
        } else if (it == shown.end() || row.DiffersFrom(it->second)) {
            shown[queued.id] = row;
            changes->rows.emplace_back(queued.id, row);
        }
    }
    for (auto it = shown.begin(); it != shown.end();) {
        if (present.count(it->first) == 0) {
            changes->removed.push_back(it->first);
            it = shown.erase(it);
        } else {
            ++it;
        }
    }

    if (uploads != windowHost.UploadsShown().load() || !countsShown) {
        windowHost.UploadsShown() = uploads;
        changes->uploadsChanged = true;
    }
    if (downloads != windowHost.DownloadsShown().load() || !countsShown) {
        windowHost.DownloadsShown() = downloads;
        changes->downloadsChanged = true;
    }
    countsShown = true;
    changes->uploads = uploads;
    changes->downloads = downloads;
    if (changes->rows.empty() && changes->removed.empty() && changes->reordered.empty() && !changes->uploadsChanged
        && !changes->downloadsChanged)
        return;  // an idle list redraws nothing

    std::lock_guard<std::mutex> hold(changesLock);
    if (pending) {
        // The window thread has not taken the last pass yet: merge.
        for (auto& row : changes->rows)
            pending->rows.push_back(std::move(row));
        for (int32_t id : changes->removed)
            pending->removed.push_back(id);
        for (int32_t id : changes->reordered)
            pending->reordered.push_back(id);
        pending->uploadsChanged |= changes->uploadsChanged;
        pending->downloadsChanged |= changes->downloadsChanged;
        pending->uploads = changes->uploads;
        pending->downloads = changes->downloads;
        return;
    }
    pending = std::move(changes);
    WinPostMsg(hwnd, WM_TRANSFERSCHANGED, 0, 0);
}

void CTransfersPage::ApplyChanges()
{
    AssertWindowThread("ApplyChanges");
    std::unique_ptr<Changes> changes;
    {
        std::lock_guard<std::mutex> hold(changesLock);
        changes = std::move(pending);
    }
    if (!changes)
        return;
    // Many rows at once (a queue of transfers, the first pass) are shown
    // together instead of one at a time.
    bool many = changes->rows.size() + changes->removed.size() > 8;
    if (many)
        transfers.EnableUpdate(false);
    for (int32_t id : changes->reordered)
        transfers.RemoveRecord(id);
    for (const auto& [id, row] : changes->rows) {
        PMContainerField* c = transfers.columns;
        c[0].text = row.fileName;
        c[1].text = row.nick;
        MakeDisplayable(c[0].text);
        MakeDisplayable(c[1].text);
        c[2].text = row.status;
        // Each figure column sorts by its number, not by its text.
        c[3].text = row.transfered;
        c[3].value = row.bytesDone < 0 ? 0 : PMCellValue(row.bytesDone);
        c[4].text = row.rateText;
        c[4].value = row.cps;
        c[5].text = row.eta;
        c[5].value = row.etaSeconds < 0 ? 0 : PMCellValue(row.etaSeconds);
        c[6].text = PercentText(row.percent);
        c[6].value = row.percent < 0 ? 0 : PMCellValue(row.percent);
        c[7].text = row.reason;
        if (!transfers.UpdateRecord(id))
            transfers.AddRecord(id);
    }
    for (int32_t id : changes->removed)
        transfers.RemoveRecord(id);
    if (many)
        transfers.EnableUpdate(true);
    if (changes->uploadsChanged)
        windowHost.SetStatusCell(CellUploads, (Estring("Uploads: ") + FromInt(changes->uploads)).Text());
    if (changes->downloadsChanged)
        windowHost.SetStatusCell(CellDownloads, (Estring("Downloads: ") + FromInt(changes->downloads)).Text());
}
