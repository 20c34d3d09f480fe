// The Search page's workers: searching, browsing and starting downloads.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <algorithm>
#include <chrono>

#include "app/host/SessionHost.h"
#include "app/host/WindowHost.h"
#include "app/host/WindowMessages.h"
#include "app/pages/ResultStager.h"
#include "app/pages/SearchPage.h"
#include "app/pages/TransferRow.h"
#include "app/session/SessionController.h"
#include "library/Digest.h"
#include "protocol/DisplayText.h"
#include "protocol/MediaType.h"
#include "protocol/NapsterServer.h"
#include "protocol/RemoteFile.h"
#include "toolkit/PMMessageBox.h"
#include "toolkit/PMWin.h"
#include "transfer/DownloadFile.h"
#include "transfer/PartialDownloadSet.h"
#include "transfer/TransferManager.h"
#include "transfer/TransferSettings.h"

void CSearchPage::WorkerThread(Work work, const Estring& nick, int position, const std::shared_ptr<CResultTab>& tab,
    const std::vector<CSessionController*>& sessions)
{
    HAB anchor = WinInitialize(0);
    HMQ hmq = WinCreateMsgQueue(anchor, 0);
    {
        std::lock_guard<std::mutex> turn(workLock);
        switch (work) {
        case Work::Search: RunSearch(sessions); break;
        case Work::Download: RunDownload(nick, position, tab, false, sessions); break;
        case Work::DownloadGroup: RunDownload(nick, position, tab, true, sessions); break;
        case Work::DownloadFolder: RunDownloadFolder(nick, position, tab, sessions); break;
        case Work::FileList: RunFileList(nick, sessions.empty() ? sessionHost.Session() : *sessions[0]); break;
        case Work::Show:
            NoteLocalFiles();
            FillResults();
            break;
        }
    }
    WinDestroyMsgQueue(hmq);
    WinTerminate(anchor);
}

void CSearchPage::RunSearch(const std::vector<CSessionController*>& sessions)
{
    Estring words = songEntry.GetText();
    int32_t bitRate = ToInt(qualityList.GetText());
    CPartialDownloadSet& partials = sessionHost.PartialDownloads();
    partials.Rebuild(sessionHost.TransferSettings().DownloadDirectory());
    NoteLocalFiles();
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
    bool searched = true;
    {
        // The other servers answer at the same time, each on a thread of
        // its own; a failure there goes to that server's log.
        CThreadGroup others;
        for (size_t i = 1; i < sessions.size(); ++i) {
            CNapsterServer* other = &sessions[i]->Server();
            others.Start([other, words, conditions] {
                if (!other->Search(words, conditions))
                    other->ServerLog().Add(other->ErrorText());
            });
        }
        searched = !!server.Search(words, conditions);
        if (!searched)
            WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, server.ErrorText().Text(), "Search Error", 0, MB_OK | MB_ERROR);
        others.Join();
    }
    // What came before a failure is still shown; a failure alone opens no tab.
    int found = 0;
    for (CSessionController* session : sessions)
        found += session->Server().Results().Count();
    if (!searched && found == 0) {
        EndWork();
        return;
    }
    OpenTab(CResultTab::Kind::Search, words, sessions);
    FillResults();
    EndWork();
    ShowDroppedResults();
}

std::shared_ptr<CResultTab> CSearchPage::OpenTab(CResultTab::Kind kind, const Estring& subject,
    const std::vector<CSessionController*>& searched)
{
    auto tab = std::make_shared<CResultTab>(kind, subject);
    if (searched.size() <= 1) {
        tab->TakeResults((searched.empty() ? sessionHost.Server() : searched[0]->Server()).Results());
    } else {
        std::vector<RemoteFileList*> lists;
        std::vector<CResultTab::SearchedServer> servers;
        for (CSessionController* session : searched) {
            lists.push_back(&session->Server().Results());
            servers.push_back({&session->Server(), session->Server().ServerAddress().Trim()});
        }
        tab->TakeResults(lists, servers);
    }
    {
        std::lock_guard<std::mutex> hold(tabLock);
        shown = tab;
    }
    WinSendMsg(hwnd, WM_RESULTTAB, MPFROMP(&tab), 0);
    return tab;
}

void CSearchPage::NoteLocalFiles()
{
    localFiles.Clear();
    localFiles.AddDirectory(sessionHost.TransferSettings().DownloadDirectory());
    for (const Estring& payload : sessionHost.Server().SharedPayloads())
        localFiles.AddAnnouncement(payload);
}

void CSearchPage::ShowDroppedResults()
{
    // More than was asked for (a search) or than any share holds (a
    // browse), or lines that could not be read: the window says how many
    // went when it gets to it.
    int dropped = sessionHost.Server().DroppedResults() + sessionHost.Server().UnreadableResults();
    if (dropped > 0)
        WinPostMsg(hwnd, WM_RESULTSDROPPED, MPFROMLONG(dropped), 0);
}

void CSearchPage::RunDownload(const Estring& nick, int position, const std::shared_ptr<CResultTab>& tab, bool group,
    const std::vector<CSessionController*>& sessions)
{
    if (sessions.empty()) {
        EndWork();
        return;
    }
    // The server where the result was found asks for it.
    CSessionController* from = sessions.front();
    CNapsterServer& server = from->Server();
    CDownloadQueue::Sources others;
    const CRemoteFile* chosen = nullptr;
    if (tab && group && position >= 0 && position < int(tab->groups.size())) {
        const std::vector<int>& members = tab->groups[size_t(position)].members;
        chosen = tab->list.ItemAt(members.front());
        // A download request goes through one server: sharers found on
        // another are left out.
        for (size_t i = 1; i < members.size(); ++i)
            if (const CRemoteFile* source = tab->list.ItemAt(members[i]); source->session == chosen->session)
                others.push_back(std::make_unique<CRemoteFile>(*source));
    } else if (tab && !group) {
        chosen = tab->list.ItemAt(position);
    }
    // Never download a file other than the one the user chose.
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
    CDownloadResult started = transfers.Queue().Download(result, std::move(others));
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
    // Rows are staged while the results still arrive, beside the reading.
    // The address comes with the browse's end, written into the results
    // while rows may still be staged: the rows leave room for it, and
    // FillResults sets it.
    NoteLocalFiles();
    staged = std::make_unique<PMRecordBatch>(results);
    CResultStager stager(
        [this](const std::vector<const CRemoteFile*>& part, int from) { StageRows(part, from, false); });
    // Straight from the user's client where it allows it; through the
    // server when it refuses, fails or does not answer in a few seconds.
    // A direct browse tells of its results only once it has them all, so a
    // failed one leaves nothing staged for the server's list to replace.
    bool listed = asked.Transfers().BrowseDirect(nick, &stager) || server.ListUser(nick, &stager);
    stager.Finish();
    if (!listed) {
        WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, server.ErrorText().Text(), "Error getting file list", 0,
            MB_OK | MB_ERROR);
        if (server.Results().Count() == 0) {
            staged.reset();
            EndWork();
            return;
        }
    }
    OpenTab(CResultTab::Kind::Browse, nick, {&asked});
    FillResults();
    EndWork();
    ShowDroppedResults();
}

void CSearchPage::StageResults(const RemoteFileList& list, int from, const CResultTab* tab)
{
    std::vector<const CRemoteFile*> rest;
    rest.reserve(static_cast<size_t>(std::max(list.Count() - from, 0)));
    for (int i = from; i < list.Count(); ++i)
        rest.push_back(list.ItemAt(i));
    StageRows(rest, from, true, tab);
}

void CSearchPage::StageRows(const std::vector<const CRemoteFile*>& part, int from, bool withAddress,
    const CResultTab* tab)
{
    if (!staged)
        staged = std::make_unique<PMRecordBatch>(results);
    // Room for the longest address, so that setting it later happens
    // inside the rows, with no new block each.
    static const char* const room = "               ";
    // The server's name is one text for all its rows, and only while
    // several are searched.
    const CNapsterServer* named = nullptr;
    Estring serverName;
    for (size_t k = 0; k < part.size(); ++k) {
        const CRemoteFile* result = part[k];
        StageSearchResult(staged->columns, *result, MarkOf(*result), withAddress ? result->ip.Text() : room);
        if (tab && !tab->servers.empty()) {
            if (result->session != named || k == 0) {
                named = result->session;
                serverName = tab->ServerText(*result);
            }
            staged->columns[SearchColServer].text = serverName;
        }
        staged->Add(from + static_cast<int>(k));
    }
}

ResultMark CSearchPage::MarkOf(const CRemoteFile& result)
{
    if (localFiles.Has(result.fileName, result.size))
        return ResultMark::Had;
    if (sessionHost.PartialDownloads().Find(result.md5, result.fileName, result.size) != nullptr)
        return ResultMark::Partial;
    return ResultMark::None;
}

void CSearchPage::StageFolder(const CResultTab& tab, const Estring& folder, const FolderListing& listing)
{
    staged = std::make_unique<PMRecordBatch>(results);
    PMContainerField* c = staged->columns;
    // The name column's group key puts the way up first, then the folders.
    auto folderRow = [&](const Estring& name, int files, int64_t bytes) {
        for (int i = 0; i < SearchColumnCount; ++i) {
            c[i].text = Estring();
            c[i].value = 0;
        }
        c[SearchColFileName].text = name;
        MakeDisplayable(c[SearchColFileName].text);
        if (files > 0) {
            c[SearchColSize].text = SizeText(bytes);
            c[SearchColSize].value = PMCellValue(bytes);
            c[SearchColSeconds].value = 0;
            c[SearchColNick].text = FromInt(files) + (files == 1 ? " file" : " files");
        }
    };
    if (folder.Length() > 0) {
        folderRow("..", 0, 0);
        staged->Add(FolderKeyBase);
    }
    for (size_t i = 0; i < listing.folders.size(); ++i) {
        const ResultFolder& f = listing.folders[i];
        folderRow(f.name + "\\", f.files, f.bytes);
        c[SearchColFileName].value = 1;
        staged->Add(FolderKeyBase + 1 + LONG(i));
    }
    for (int position : listing.files) {
        const CRemoteFile& file = *tab.list.ItemAt(position);
        StageSearchResult(c, file, MarkOf(file));
        c[SearchColFileName].value = 2;
        staged->Add(position);
    }
}

void CSearchPage::RunDownloadFolder(const Estring& folder, int position, const std::shared_ptr<CResultTab>& tab,
    const std::vector<CSessionController*>& sessions)
{
    const CRemoteFile* of = tab->list.ItemAt(position);
    sessionHost.PartialDownloads().Rebuild(sessionHost.TransferSettings().DownloadDirectory());
    Estring failure;
    for (int at : FilesUnder(tab->list, folder)) {
        if (of
            && (CompareNoCase(tab->list.ItemAt(at)->nick, of->nick) != 0
                || tab->list.ItemAt(at)->session != of->session))
            continue;
        // Each file through the session of the server that found it; none
        // when that session has gone.
        const CNapsterServer* found = tab->list.ItemAt(at)->session;
        auto through = std::find_if(sessions.begin(), sessions.end(),
            [found](CSessionController* session) { return found == nullptr || &session->Server() == found; });
        if (through == sessions.end())
            continue;
        CNapsterServer& server = (*through)->Server();
        CTransferManager& transfers = (*through)->Transfers();
        CRemoteFile result(*tab->list.ItemAt(at));
        if (const PartialDownload* partial =
                sessionHost.PartialDownloads().Find(result.md5, result.fileName, result.size))
            result.localName = partial->path;
        // What cannot start now waits in the queue; one box for the files
        // that cannot be fetched at all.
        CDownloadResult started = transfers.Queue().Download(result);
        if (started.start == DownloadFailed && failure.Length() == 0)
            failure = started.text.Length() > 0 ? started.text
                      : server.IsLoggedIn()     ? server.ErrorText()
                                                : Estring("You must be logged in");
    }
    if (failure.Length() > 0)
        WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, failure.Text(), "Error initiating download", 0, MB_OK | MB_ERROR);
    EndWork();
}

void CSearchPage::StageGroups(const CResultTab& tab)
{
    staged = std::make_unique<PMRecordBatch>(results);
    for (size_t g = 0; g < tab.groups.size(); ++g) {
        const std::vector<int>& members = tab.groups[g].members;
        const CRemoteFile& first = *tab.list.ItemAt(members.front());
        StageSearchResult(staged->columns, first, MarkOf(first));
        staged->columns[SearchColServer].text = tab.ServerText(first);
        if (members.size() > 1) {
            staged->columns[SearchColNick].text = FromInt(int(members.size())) + " sources";
            staged->columns[SearchColAddress].text = Estring();
        }
        staged->Add(LONG(g));
    }
}

void CSearchPage::FillResults()
{
    std::shared_ptr<CResultTab> tab;
    {
        std::lock_guard<std::mutex> hold(tabLock);
        tab = shown;
    }
    const bool folders = folderView;
    const bool group = grouped || folders;  // rows made here, none staged before
    Estring folder;
    std::shared_ptr<const FolderListing> listing;
    if (tab && folders) {
        {
            std::lock_guard<std::mutex> hold(tabLock);
            folder = tab->folder;
        }
        listing = std::make_shared<const FolderListing>(ListFolder(tab->list, folder));
    }
    results.RemoveAllRecords();
    {
        // The rows the window may still act on are the (empty) new list's.
        std::lock_guard<std::mutex> hold(tabLock);
        filled = tab;
        filledGrouped = group && !folders;
        filledFolders = folders;
        filledFolder = folder;
        filledListing = listing;
    }
    if (!tab) {
        staged.reset();
        return;
    }
    // Grouped and folder rows are made anew: rows staged during a browse
    // are single results.
    if (folders)
        StageFolder(*tab, folder, *listing);
    else if (group)
        StageGroups(*tab);
    // The rows are made and sorted here, and go to the window in parts that
    // each take it a few milliseconds, so it keeps answering meanwhile.
    RemoteFileList& list = tab->list;
    int done = staged ? staged->Count() : 0;
    if (group) {
        done = list.Count();  // nothing more to stage or address
    } else if (done > list.Count()) {
        staged.reset();  // not of this list
        done = 0;
    }
    // A browse learns its address at the end: the rows staged before
    // take it now.
    for (int i = 0; i < done && !group;) {
        const SharedText& ip = list.ItemAt(i)->ip;
        int same = i + 1;
        while (same < done && list.ItemAt(same)->ip.SameBytes(ip.Text(), ip.Length()))
            ++same;
        staged->SetTexts(i, same - i, SearchColAddress, ip);
        i = same;
    }
    StageResults(list, done, tab.get());
    results.ShowColumn(SearchColServer, !tab->servers.empty());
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
