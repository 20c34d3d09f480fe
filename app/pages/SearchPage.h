// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include <vector>

#include "app/pages/ResultFolders.h"
#include "app/pages/ResultTab.h"
#include "app/pages/SearchPageResults.h"
#include "app/pages/Wishlist.h"
#include "foundation/Estring.h"
#include "foundation/ThreadGroup.h"
#include "protocol/RemoteFile.h"
#include "toolkit/PMContainerDetailCtrl.h"
#include "toolkit/PMCtrl.h"
#include "toolkit/PMDialog.h"
#include "transfer/LocalFileIndex.h"

class CNapsterServer;
class CPeopleHost;
class CSessionController;
class CSessionHost;
class CSettingsHost;
class CWindowHost;

// The Search page (dialog 110): the words, quality, compare and speed
// choices, "Search" and the result list, which also shows a user's files.
// Searches, browses and download requests run on threads of the page
// (SearchPageThreads.cpp). Each search and each browse ends in a tab of its
// own that keeps its results; the list shows the chosen tab's. A search
// goes to every server logged in, each into its own session's list; the
// tab then takes the results of all, with the server in a column of its
// own while more than one was searched.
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

    // Rebuilds the result list from the chosen tab's results, marking the
    // files the partial-download set can resume. Any thread.
    // Rows handed to the window by the first call while a list fills; the
    // later parts take it about PartMilliseconds each.
    static constexpr int FillPart = 2000;
    static constexpr double PartMilliseconds = 8;
    void FillResults();
    // Rows for the results from `from` on, staged on the worker while a
    // browse still runs; FillResults shows them.
    // tab: the one the rows are of, for the Server column; none while a
    // browse still runs.
    void StageResults(const RemoteFileList& list, int from, const CResultTab* tab = nullptr);
    // Rows for results from the position on; withAddress false stages room
    // for the address in place of the results' own (not to be read yet).
    void StageRows(const std::vector<const CRemoteFile*>& part, int from, bool withAddress,
        const CResultTab* tab = nullptr);
    // "SortField" := field, and the list sorted by it.
    void SortResults(int field);
    // The kept searches; the wishlist thread looks for a due one every
    // tick (tests shorten both).
    CWishlist& Wishlist() { return wishlist; }
    void SetWishlistTick(int milliseconds) { wishTickMs = milliseconds; }
    // Worker threads of the page that have not ended yet.
    int WorkersRunning() const { return workers.Running(); }
    // The open tabs, in the tab bar's order. Window thread.
    const std::vector<std::shared_ptr<CResultTab>>& Tabs() const { return tabs; }
    // The tab whose rows the list holds now; null when none. grouped: its
    // rows are groups (keys are group positions), not single results.
    std::shared_ptr<CResultTab> FilledTab(bool* grouped = nullptr) const;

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
    PMCtrl resultTabs;
    PMCtrl groupCheck;
    PMCtrl folderCheck;
    // Keys of the folder view's rows that are folders: the way up first,
    // then the folders in the order of the listing.
    static constexpr LONG FolderKeyBase = 0x40000000;
    PMCtrl filterEntry;
    // The MAX_RESULTS of the search that runs, taken from the settings when
    // it starts.
    std::atomic<int> resultsAsked{SearchMaxResults};
    Estring contextNick;
    // The position in the filled tab's result list of the result last chosen.
    int chosenResult = -1;

private:
    enum class Work { Search, Download, DownloadGroup, DownloadFolder, FileList, Show };
    // searched: a search's sessions.
    bool StartWorker(Work work, const Estring& nick, int position, const std::shared_ptr<CResultTab>& tab = nullptr,
        const std::vector<CSessionController*>& searched = {});
    // nick: browse: whose files; download: the chosen result's nick.
    // position: download: the chosen result in tab.
    void WorkerThread(Work work, const Estring& nick, int position, const std::shared_ptr<CResultTab>& tab,
        const std::vector<CSessionController*>& searched);
    // searched: the sessions logged in when the user pressed Search, the
    // first first.
    void RunSearch(const std::vector<CSessionController*>& searched);
    // sessions: the one the download goes through.
    void RunDownload(const Estring& nick, int position, const std::shared_ptr<CResultTab>& tab, bool group,
        const std::vector<CSessionController*>& sessions);
    // The session whose server found the result; the first for a result
    // of none; null when that session has gone.
    CSessionController* SessionOf(const CRemoteFile& result);
    // Window thread: the session of the chosen row's (first) result.
    CSessionController* SessionOfRow(LONG key);
    // Rows for the tab's groups: the first source's values, the number of
    // sources in place of the nick when there are several.
    void StageGroups(const CResultTab& tab);
    ResultMark MarkOf(const CRemoteFile& result);
    // Rows for the tab's folder: the way up, its folders, its files.
    void StageFolder(const CResultTab& tab, const Estring& folder, const FolderListing& listing);
    // Every file in the folder and below it, queued; only those of the
    // sharer of the file at `position` when it is one.
    // sessions: every session, the first first.
    void RunDownloadFolder(const Estring& folder, int position, const std::shared_ptr<CResultTab>& tab,
        const std::vector<CSessionController*>& sessions);
    // Window thread: the folder row's folder; empty with up set for the way up.
    bool FolderOfRow(LONG key, Estring& folder, std::shared_ptr<CResultTab>& tab);
    // Window thread: a double click on a folder row opens it.
    void OpenFolderRow(LONG key);
    // The folder row's folder, or the folder a file's row is in.
    void DownloadFolder(LONG key);
    void RunFileList(const Estring& nick, CSessionController& asked);
    // On the worker: the session's results into a new tab, shown; those of
    // every searched session, the first's first, for a search.
    std::shared_ptr<CResultTab> OpenTab(CResultTab::Kind kind, const Estring& subject,
        const std::vector<CSessionController*>& searched = {});
    // Window thread: the tab joins the bar and comes to the front unless
    // behind is set.
    void AddTab(const std::shared_ptr<CResultTab>& tab, bool behind = false);
    void WishlistLoop();
    // On the wishlist thread, holding workLock: one kept search; what it
    // finds anew opens a tab behind the shown one and is notified.
    std::shared_ptr<CResultTab> RunWish(const Estring& words);
    // Window thread: the shown search kept in the wishlist, or dropped.
    void ToggleWish(bool download);
    // Window thread: the tab bar's choice is the one to show.
    void TabChosen();
    void CloseTab(int index);
    // On the worker: what the user has already, for the marks.
    void NoteLocalFiles();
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
    // Rebuilt by the worker that holds workLock.
    CLocalFileIndex localFiles;
    // Window thread only.
    std::vector<std::shared_ptr<CResultTab>> tabs;
    // shown: the tab the next fill shows; filled: the one whose rows the
    // list holds, which the commands on rows use.
    mutable std::mutex tabLock;
    std::shared_ptr<CResultTab> shown;
    std::shared_ptr<CResultTab> filled;
    bool filledGrouped = false;
    bool filledFolders = false;
    Estring filledFolder;
    std::shared_ptr<const FolderListing> filledListing;
    std::atomic<bool> grouped{false};
    std::atomic<bool> folderView{false};
    CWishlist wishlist;
    std::atomic<int> wishTickMs{5000};
    // Last, so that the workers are waited for before anything they use goes.
    CThreadGroup workers;
    // The wishlist's own thread, apart from the workers that tests wait for.
    CThreadGroup wishWorkers;
};
