// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "app/host/WindowMessages.h"
#include "app/pages/TransferRow.h"
#include "foundation/EventSem.h"
#include "foundation/ThreadGroup.h"
#include "toolkit/PMContainerDetailCtrl.h"
#include "toolkit/PMDialog.h"

class CPeopleHost;
class CSessionController;
class CSessionHost;
class CWindowHost;

// The list's columns.
enum TransferColumn : int {
    TransferColFileName = 0,
    TransferColNick = 1,
    TransferColStatus = 2,
    TransferColTransfered = 3,
    TransferColRate = 4,
    TransferColEta = 5,
    TransferColProgress = 6,
    TransferColReason = 7,
};

// The Transfers page (dialog 305): every upload and download of the
// session with state, progress, rate and time left, refreshed once a
// second by a thread of its own (TransfersPageRefresh.cpp), and the
// status bar's upload and download counts. "Kill" stops the selected
// transfer, "Clear" removes the finished ones; Pause, Resume and Move up or
// down act on the selected download (the row's menu has them too).
class CTransfersPage : public PMDialog {
public:
    CTransfersPage(CWindowHost& window, CSessionHost& session, CPeopleHost& people);
    // Ends the refresh thread and waits for it.
    ~CTransfersPage() override;

    void OnInit() override;
    MRESULT DialogProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) override;

    // Asks the refresh thread to end and waits until it has; twice is harmless.
    void StopRefresh();
    // The window's sessions changed: the rows of every session's transfers
    // and queue show from the next pass on. Window thread.
    void SessionsChanged();
    // One pass of the refresh: compares the transfer list with what the list
    // shows and hands the differences to the window thread.
    void Refresh();

    CWindowHost& windowHost;

    CSessionHost& sessionHost;

    CPeopleHost& peopleHost;
    PMContainerDetailCtrl transfers;
    // Posted by the transfer list when a transfer comes or goes.
    EventSem changeEvent;
    // The transferId of the transfer last right-clicked.
    int32_t contextId = -1;

private:
    // What one pass found: rows to add or change, records to drop, counts.
    struct Changes {
        std::vector<std::pair<int32_t, CTransferRow>> rows;
        std::vector<int32_t> removed;
        // Queue rows whose order changed: taken out before rows come back.
        std::vector<int32_t> reordered;
        bool uploadsChanged = false;
        bool downloadsChanged = false;
        int32_t uploads = 0;
        int32_t downloads = 0;
    };

    void RefreshThread();
    // On the window thread: applies what the refresh thread left.
    void ApplyChanges();
    // The nick of the transfer with the context id, taken under the list's
    // lock; false when it is gone.
    bool ContextNick(Estring& nick);
    void ContextCommand(ULONG command);
    // Retry, Remove, Find other sources, Open containing folder, Copy file
    // name on the row with the id (a record of the list or of the queue).
    void TransferCommand(ULONG command, int32_t id);
    // Shows the folder in the desktop's file manager; when it is gone or no
    // file manager can be asked, the status bar says so.
    bool OpenFolder(const Estring& posixPath);
    void ShowInQueueOrder();
    // Every session, the first first (any thread).
    std::vector<CSessionController*> Sessions() const;
    // The session whose transfer list or queue holds the id; the first
    // when none does.
    CSessionController& SessionOf(int32_t id);

    // The refresh thread never waits for the window thread, so the page can
    // wait for it when it goes: it leaves its changes here and posts.
    std::mutex changesLock;
    std::unique_ptr<Changes> pending;
    // What each record shows, as far as the refresh thread knows.
    std::map<int32_t, CTransferRow> shown;
    // The queue's rows in its order, as last shown (refresh thread).
    std::vector<int32_t> queueOrder;
    // Cells 2 and 3 show their counts from the first pass on, 0 included,
    // rather than staying empty until the first transfer.
    bool countsShown = false;
    // The sessions beside the first, as the window last told.
    mutable std::mutex sessionsGuard;
    std::vector<CSessionController*> others;
    // The refresh thread. Last, so that it is waited for before anything
    // it uses goes.
    CThreadGroup refresher;
};
