// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "app/pages/SearchPageResults.h"
#include "foundation/Estring.h"
#include "foundation/ThreadGroup.h"
#include "protocol/RemoteFile.h"
#include "toolkit/PMContainerDetailCtrl.h"
#include "toolkit/PMCtrl.h"
#include "toolkit/PMDialog.h"

class CNapsterServer;
class CPeopleHost;
class CSessionController;
class CSessionHost;
class CSettingsHost;
class CWindowHost;

// The Search page (dialog 110): the words, quality, compare and speed
// choices, "Search" and the result list, which also shows a user's files.
// Searches, browses and download requests run on threads of the page
// (SearchPageThreads.cpp); the list shows the session's result list. A
// search goes to every server logged in, each into its own session's
// list; the rows of all show together, with the server in a column of
// their own while more than one was searched. A row's key is its session's
// place among them times ResultKeyStride plus its place in that list.
class CSearchPage : public PMDialog {
public:
    CSearchPage(CWindowHost& window, CSessionHost& session, CSettingsHost& settings, CPeopleHost& people);
    // Waits for a running worker thread (after disconnecting the session,
    // which ends its waits).
    ~CSearchPage() override;

    void OnInit() override;
    MRESULT DialogProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) override;

    // Lists the nick's files in the result list (browse), on a thread; also
    // called from the Chat and Transfers pages and the channel windows.
    // from: the session of the server the nick was found on; none: the first.
    void ListUserFiles(const Estring& nick, CSessionController* from = nullptr);

    // The choice lists' selections, -1 for none: what "BitRate" and
    // "Speed" store at exit.
    int QualitySelection() const;
    int SpeedSelection() const;

    // Rebuilds the result list from the session's result list, marking the
    // files the partial-download set can resume. Any thread.
    // Rows handed to the window by the first call while a list fills; the
    // later parts take it about PartMilliseconds each.
    static constexpr int FillPart = 2000;
    static constexpr double PartMilliseconds = 8;
    void FillResults();
    // Rows for the results from `from` on, staged on the worker while a
    // browse still runs; FillResults shows them.
    void StageResults(const RemoteFileList& list, int from, int place = 0);
    static constexpr LONG ResultKeyStride = 1 << 24;
    // Rows for results from the position on; withAddress false stages room
    // for the address in place of the results' own (not to be read yet).
    // place: that of the session whose results they are.
    void StageRows(const std::vector<const CRemoteFile*>& part, int from, bool withAddress, int place = 0);
    // "SortField" := field, and the list sorted by it.
    void SortResults(int field);
    // Worker threads of the page that have not ended yet.
    int WorkersRunning() const { return workers.Running(); }

    CWindowHost& windowHost;

    CSessionHost& sessionHost;

    CSettingsHost& settingsHost;

    CPeopleHost& peopleHost;
    PMCtrl songEntry;
    PMCtrl qualityList;
    PMCtrl speedList;
    PMCtrl mediaTypeList;
    PMCtrl compareEqual;
    PMCtrl compareMin;
    PMCtrl compareMax;
    PMContainerDetailCtrl results;
    PMCtrl filterEntry;
    // The MAX_RESULTS of the search that runs, taken from the settings when
    // it starts.
    std::atomic<int> resultsAsked{SearchMaxResults};
    Estring contextNick;
    // The key of the result last chosen.
    int chosenResult = -1;
    // The session whose result list holds the row with the key; null when
    // none does (the key's position is then its place in that list).
    CSessionController* SessionOfResult(LONG key, int* position = nullptr);

private:
    enum class Work { Search, Download, FileList };
    bool StartWorker(Work work, const Estring& nick, int position,
        const std::vector<CSessionController*>& searched = {});
    // nick: browse: whose files; download: the chosen result's nick.
    // position: download: the chosen result.
    void WorkerThread(Work work, const Estring& nick, int position, const std::vector<CSessionController*>& searched);
    // searched: the sessions logged in when the user pressed Search, the
    // first first.
    void RunSearch(const std::vector<CSessionController*>& searched);
    void RunDownload(const Estring& nick, int position);
    void RunFileList(const Estring& nick, CSessionController& asked);
    // The session whose results are the list's first (and, after a browse,
    // only) ones.
    CSessionController& FirstListed();
    // On the worker: posts WM_RESULTSDROPPED when results were dropped.
    void ShowDroppedResults();
    // The status once a worker ends (or could not start).
    void EndWork();
    // Asks for the result at the key, as a double click, Enter or the menu
    // does; nothing while another request runs.
    void DownloadResult(LONG key);
    void ShowContextMenu(PRECORDCORE record);
    void ContextCommand(ULONG command);

    // The workers share the session's result list and this list; each
    // holds this lock for its whole run, so they take turns.
    std::mutex workLock;
    // The rows staged by the worker that holds workLock.
    std::unique_ptr<PMRecordBatch> staged;
    // The sessions whose result lists the rows show, the first first; set
    // by the worker that holds workLock, read by the window under listedGuard.
    mutable std::mutex listedGuard;
    std::vector<CSessionController*> listedSessions;
    // Last, so that the workers are waited for before anything they use goes.
    CThreadGroup workers;
};
