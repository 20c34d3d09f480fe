// The Search page's workers: searching, browsing and starting downloads.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <algorithm>
#include <chrono>

#include "app/host/SessionHost.h"
#include "app/host/WindowHost.h"
#include "app/host/WindowMessages.h"
#include "app/pages/ResultStager.h"
#include "app/pages/SearchPage.h"
#include "app/session/SessionController.h"
#include "library/Digest.h"
#include "protocol/MediaType.h"
#include "protocol/NapsterServer.h"
#include "protocol/RemoteFile.h"
#include "toolkit/PMMessageBox.h"
#include "toolkit/PMWin.h"
#include "transfer/DownloadFile.h"
#include "transfer/PartialDownloadSet.h"
#include "transfer/TransferManager.h"
#include "transfer/TransferSettings.h"

void CSearchPage::WorkerThread(Work work, const Estring& nick, int position,
    const std::vector<CSessionController*>& searched)
{
    HAB anchor = WinInitialize(0);
    HMQ hmq = WinCreateMsgQueue(anchor, 0);
    {
        std::lock_guard<std::mutex> turn(workLock);
        switch (work) {
        case Work::Search: RunSearch(searched); break;
        case Work::Download: RunDownload(nick, position); break;
        case Work::FileList: RunFileList(nick, searched.empty() ? sessionHost.Session() : *searched[0]); break;
        }
    }
    WinDestroyMsgQueue(hmq);
    WinTerminate(anchor);
}

void CSearchPage::RunSearch(const std::vector<CSessionController*>& searched)
{
    Estring words = songEntry.GetText();
    int32_t bitRate = ToInt(qualityList.GetText());
    CPartialDownloadSet& partials = sessionHost.PartialDownloads();
    partials.Rebuild(sessionHost.TransferSettings().DownloadDirectory());
    SearchConditions conditions;
    conditions.bitRate =
        SearchBitRateFilter(bitRate, compareEqual.IsChecked(), compareMin.IsChecked(), compareMax.IsChecked());
    conditions.linkSpeed = SearchSpeedCondition(speedList.SelectedItem());
    conditions.maxResults = resultsAsked;
    // MP3, the first choice, sends no TYPE: the search of old.
    const int kind = mediaTypeList.SelectedItem();
    if (kind > 0 && kind < MediaSearchTypeCount)
        conditions.type = MediaSearchTypes[kind];

    CNapsterServer& server = sessionHost.Server();
    {
        // The other servers answer at the same time, each on a thread of
        // its own; a failure there goes to that server's log.
        CThreadGroup others;
        for (size_t i = 1; i < searched.size(); ++i) {
            CNapsterServer* other = &searched[i]->Server();
            others.Start([other, words, conditions] {
                if (!other->Search(words, conditions))
                    other->ServerLog().Add(other->ErrorText());
            });
        }
        if (!server.Search(words, conditions))
            WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, server.ErrorText().Text(), "Search Error", 0, MB_OK | MB_ERROR);
        others.Join();
    }
    {
        std::lock_guard<std::mutex> hold(listedGuard);
        listedSessions = searched;
    }
    FillResults();
    EndWork();
    ShowDroppedResults();
}

void CSearchPage::ShowDroppedResults()
{
    // More than was asked for (a search) or than any share holds (a
    // browse), or lines that could not be read: the window says how many
    // went when it gets to it.
    CNapsterServer& server = FirstListed().Server();
    int dropped = server.DroppedResults() + server.UnreadableResults();
    if (dropped > 0)
        WinPostMsg(hwnd, WM_RESULTSDROPPED, MPFROMLONG(dropped), 0);
}

void CSearchPage::RunDownload(const Estring& nick, int key)
{
    int position = -1;
    CSessionController* from = SessionOfResult(key, &position);
    if (!from) {
        EndWork();
        return;
    }
    // The server where the result was found asks for it.
    CNapsterServer& server = from->Server();
    const CRemoteFile* chosen = server.Results().ItemAt(position);
    // A browse may have replaced the list since the double click: never
    // download a file other than the one the user chose.
    if (chosen == nullptr || CompareNoCase(chosen->nick, nick) != 0) {
        EndWork();
        return;
    }
    CRemoteFile result(*chosen);
    if (const PartialDownload* partial = sessionHost.PartialDownloads().Find(result.md5, result.fileName, result.size))
        result.localName = partial->path;
    CTransferManager& transfers = from->Transfers();
    // A file downloaded whole already would end at once as an empty
    // "Download Complete": the user says whether a second copy is wanted.
    if (result.localName.Length() == 0) {
        Estring finalPath = transfers.LocalPath(result);
        if (finalPath.Length() > 0 && HoldsWholeCopy(finalPath, result.size)) {
            Estring text = ShownPath(finalPath) + " is downloaded already. Download it again as a second copy?";
            if (WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, text.Text(), "Downloaded already", 0,
                    MB_OKCANCEL | MB_QUERY | MB_DEFBUTTON2)
                != MBID_OK) {
                EndWork();
                return;
            }
            result.localName = SecondCopyName(finalPath);
        }
    }
    // A download that cannot start now waits in the queue with its reason;
    // only what would fail the same way again is an error.
    CDownloadResult started = transfers.Queue().Download(result);
    if (started.start == DownloadFailed) {
        Estring text = started.text;
        if (text.Length() == 0)
            text = server.IsLoggedIn() ? server.ErrorText() : Estring("You must be logged in");
        WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, text.Text(), "Error initiating download", 0, MB_OK | MB_ERROR);
    }
    EndWork();
}

void CSearchPage::RunFileList(const Estring& nick, CSessionController& asked)
{
    // Asked of the server where the nick was found, and of its peer
    // through that session.
    CNapsterServer& server = asked.Server();
    {
        std::lock_guard<std::mutex> hold(listedGuard);
        listedSessions = {&asked};
    }
    // Rows are staged while the results still arrive, beside the reading.
    // The address comes with the browse's end, written into the results
    // while rows may still be staged: the rows leave room for it, and
    // FillResults sets it.
    staged = std::make_unique<PMRecordBatch>(results);
    CResultStager stager(
        [this](const std::vector<const CRemoteFile*>& part, int from) { StageRows(part, from, false); });
    // Straight from the user's client where it allows it; through the
    // server when it refuses, fails or does not answer in a few seconds.
    // A direct browse tells of its results only once it has them all, so a
    // failed one leaves nothing staged for the server's list to replace.
    bool listed = asked.Transfers().BrowseDirect(nick, &stager) || server.ListUser(nick, &stager);
    stager.Finish();
    if (!listed)
        WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, server.ErrorText().Text(), "Error getting file list", 0,
            MB_OK | MB_ERROR);
    FillResults();
    EndWork();
    ShowDroppedResults();
}

void CSearchPage::StageResults(const RemoteFileList& list, int from, int place)
{
    std::vector<const CRemoteFile*> rest;
    rest.reserve(static_cast<size_t>(std::max(list.Count() - from, 0)));
    for (int i = from; i < list.Count(); ++i)
        rest.push_back(list.ItemAt(i));
    StageRows(rest, from, true, place);
}

void CSearchPage::StageRows(const std::vector<const CRemoteFile*>& part, int from, bool withAddress, int place)
{
    if (!staged)
        staged = std::make_unique<PMRecordBatch>(results);
    // Room for the longest address, so that setting it later happens
    // inside the rows, with no new block each.
    static const char* const room = "               ";
    CPartialDownloadSet& partials = sessionHost.PartialDownloads();
    // The server's name is one text for all its rows, and only while
    // several are searched.
    Estring serverName;
    {
        std::lock_guard<std::mutex> hold(listedGuard);
        if (listedSessions.size() > 1 && static_cast<size_t>(place) < listedSessions.size())
            serverName = listedSessions[static_cast<size_t>(place)]->Server().ServerAddress().Trim();
    }
    LONG base = static_cast<LONG>(place) * ResultKeyStride;
    for (size_t k = 0; k < part.size(); ++k) {
        const CRemoteFile* result = part[k];
        bool partial = partials.Find(result->md5, result->fileName.Text(), result->size) != nullptr;
        StageSearchResult(staged->columns, *result, partial, withAddress ? result->ip.Text() : room);
        staged->columns[SearchColServer].text = serverName;
        staged->Add(base + from + static_cast<LONG>(k));
    }
}

void CSearchPage::FillResults()
{
    results.RemoveAllRecords();
    // The rows are made and sorted here, and go to the window in parts that
    // each take it a few milliseconds, so it keeps answering meanwhile.
    RemoteFileList& list = FirstListed().Server().Results();
    int done = staged ? staged->Count() : 0;
    if (done > list.Count()) {
        staged.reset();  // not of this list
        done = 0;
    }
    // A browse learns its address at the end: the rows staged before
    // take it now.
    for (int i = 0; i < done;) {
        const SharedText& ip = list.ItemAt(i)->ip;
        int same = i + 1;
        while (same < done && list.ItemAt(same)->ip.SameBytes(ip.Text(), ip.Length()))
            ++same;
        staged->SetTexts(i, same - i, SearchColAddress, ip);
        i = same;
    }
    StageResults(list, done);
    std::vector<CSessionController*> others;
    {
        std::lock_guard<std::mutex> hold(listedGuard);
        if (listedSessions.size() > 1)
            others.assign(listedSessions.begin() + 1, listedSessions.end());
    }
    for (size_t i = 0; i < others.size(); ++i)
        StageResults(others[i]->Server().Results(), 0, static_cast<int>(i) + 1);
    results.ShowColumn(SearchColServer, !others.empty());
    PMRecordBatch& batch = *staged;
    batch.Sort();
    // Each part is sized from how long the one before took, so that a part
    // keeps the window about PartMilliseconds however fast it is.
    int part = FillPart;
    while (batch.Count() > 0) {
        auto start = std::chrono::steady_clock::now();
        results.AddRecords(batch, part);
        double took = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        double wanted = part * PartMilliseconds / std::max(took, 0.5);
        part = static_cast<int>(std::clamp(wanted, FillPart / 8.0, FillPart * 64.0));
    }
    staged.reset();
}
