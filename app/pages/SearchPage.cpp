// The Search page: the search form, the results and their commands.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/pages/SearchPage.h"

#include <chrono>

#include "app/chat/UserMenuCommand.h"
#include "app/host/PeopleHost.h"
#include "app/host/SessionHost.h"
#include "app/host/SettingsHost.h"
#include "app/host/WindowHost.h"
#include "app/host/WindowMessages.h"
#include "app/pages/SessionHostOf.h"
#include "app/resources/ResourceIds.h"
#include "app/session/SessionController.h"
#include "app/session/SessionSet.h"
#include "app/settings/QuendrixSettings.h"
#include "foundation/WindowThread.h"
#include "library/Digest.h"
#include "protocol/NapsterServer.h"
#include "protocol/RemoteFile.h"
#include "toolkit/PMNotify.h"
#include "toolkit/PMWin.h"
#include "transfer/PartialDownloadSet.h"
#include "transfer/TransferManager.h"
#include "transfer/TransferSettings.h"

static_assert(DefaultSearchResults == SearchMaxResults && MostSearchResults == SearchMaxResultsLimit,
    "the setting's range is what the session asks for");

namespace {

int64_t WishClock()
{
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

CSearchPage::CSearchPage(CWindowHost& window, CSessionHost& session, CSettingsHost& settings, CPeopleHost& people)
    : PMDialog(DlgSearch, &window.Window()),
      windowHost(window),
      sessionHost(session),
      settingsHost(settings),
      peopleHost(people)
{
}

CSearchPage::~CSearchPage()
{
    wishWorkers.RequestStop();
    // An idle wishlist thread ends at once; one in a search waits like a worker.
    if (workers.Running() == 0 && wishWorkers.Join(1000))
        return;
    workers.RequestStop();
    sessionHost.Server().Disconnect();
    workers.Join();
    wishWorkers.Join();
}

void CSearchPage::OnInit()
{
    songEntry.Bind(this, IdSongEntry);
    qualityList.Bind(this, IdQualityList);
    speedList.Bind(this, IdSpeedList);
    mediaTypeList.Bind(this, IdMediaTypeList);
    compareEqual.Bind(this, IdCompareEqual);
    compareMin.Bind(this, IdCompareMin);
    compareMax.Bind(this, IdCompareMax);
    results.Bind(this, IdResultList);
    resultTabs.Bind(this, IdResultTabs);
    groupCheck.Bind(this, IdGroupResults);
    folderCheck.Bind(this, IdFolderView);
    filterEntry.Bind(this, IdResultFilter);
    songEntry.SetTextLimit(100);
    filterEntry.SetTextLimit(100);

    const CQuendrixSettings& s = settingsHost.Settings();
    for (int i = 0; i < QualityItemCount; ++i)
        qualityList.InsertItem(QualityItemText(i));
    qualityList.SelectItem(s.bitRate);

    PMCtrl* compare[] = {&compareEqual, &compareMin, &compareMax};
    if (s.bitRateCompare >= 0 && s.bitRateCompare < 3)
        compare[s.bitRateCompare]->SetChecked(true);

    for (int i = 0; i < SpeedItemCount; ++i)
        speedList.InsertItem(SpeedItemText(i));
    speedList.SelectItem(s.speed);

    // In the order of MediaSearchTypes; MP3 first, the search of old.
    for (const char* kind : {"MP3", "Audio", "Video", "Pictures", "All media"})
        mediaTypeList.InsertItem(kind);
    mediaTypeList.SelectItem(0);

    AddSearchColumns(results);
    if (s.sortField >= 0)
        results.SortBy(s.sortField);
    wishlist.Load(s.wishlist, s.wishlistDownload, WishClock());
    wishWorkers.StartWindowThread([this] { WishlistLoop(); });
}

void CSearchPage::WishlistLoop()
{
    while (!wishWorkers.WaitForStop(wishTickMs)) {
        Estring words;
        if (!sessionHost.Server().IsLoggedIn() || !wishlist.TakeDue(WishClock(), words))
            continue;
        std::shared_ptr<CResultTab> found;
        {
            // Taking turns with the page's own searches and browses.
            std::lock_guard<std::mutex> turn(workLock);
            if (wishWorkers.StopRequested())
                return;
            found = RunWish(words);
        }
        // After the turn: a start may wait for the sharer a while.
        if (found && wishlist.Downloads(words))
            for (int i = 0; i < found->list.Count() && !wishWorkers.StopRequested(); ++i)
                sessionHost.Transfers().Queue().Download(*found->list.ItemAt(i));
    }
}

std::shared_ptr<CResultTab> CSearchPage::RunWish(const Estring& words)
{
    CNapsterServer& server = sessionHost.Server();
    RemoteFileList& found = server.Results();
    // The words carry their own conditions; the page's choices are not kept.
    SearchConditions conditions;
    conditions.maxResults = resultsAsked;
    if (!server.Search(words, conditions)) {
        found.Clear();
        return nullptr;
    }
    std::vector<int> fresh = wishlist.NewMatches(words, found);
    if (fresh.empty()) {
        found.Clear();
        return nullptr;
    }
    auto tab = std::make_shared<CResultTab>(CResultTab::Kind::Search, words);
    RemoteFileList matches;
    // The partial files are looked up here, in the turn: the set is the
    // page workers' too.
    CPartialDownloadSet& partials = sessionHost.PartialDownloads();
    partials.Rebuild(sessionHost.TransferSettings().DownloadDirectory());
    for (int i : fresh) {
        auto* match = new CRemoteFile(*found.ItemAt(i));
        if (const PartialDownload* partial = partials.Find(match->md5, match->fileName, match->size))
            match->localName = partial->path;
        matches.Add(match);
    }
    found.Clear();
    tab->TakeResults(matches);
    WinSendMsg(hwnd, WM_WISHTAB, MPFROMP(&tab), 0);
    Estring text = FromInt(int(fresh.size())) + (fresh.size() == 1 ? " new result for " : " new results for ") + words;
    PMNotify("Wishlist", text.Text());
    return tab;
}

void CSearchPage::ToggleWish(bool download)
{
    std::shared_ptr<CResultTab> tab = FilledTab();
    if (!tab || tab->kind != CResultTab::Kind::Search)
        return;
    if (!wishlist.Remove(tab->subject))
        wishlist.Add(tab->subject, WishClock(), &tab->list, download);
    settingsHost.Settings().wishlist = wishlist.Stored();
    settingsHost.Settings().wishlistDownload = wishlist.StoredDownloads();
    settingsHost.SettingsChanged();
}

int CSearchPage::QualitySelection() const { return qualityList.SelectedItem(); }

int CSearchPage::SpeedSelection() const { return speedList.SelectedItem(); }

void CSearchPage::SortResults(int field)
{
    settingsHost.Settings().sortField = field;
    results.SortBy(field);
}

void CSearchPage::ListUserFiles(const Estring& nick, CSessionController* from)
{
    AssertWindowThread("ListUserFiles");
    contextNick = nick;
    windowHost.SetStatus(Searching);
    if (!StartWorker(Work::FileList, nick, -1, nullptr, {from ? from : &sessionHost.Session()}))
        EndWork();
}

bool CSearchPage::StartWorker(Work work, const Estring& nick, int position, const std::shared_ptr<CResultTab>& tab,
    const std::vector<CSessionController*>& sessions)
{
    return workers.Start([this, work, nick, position, tab, sessions] {
        WorkerThread(work, nick, position, tab, sessions);
    }) > 0;
}

CSessionController* CSearchPage::SessionOf(const CRemoteFile& result)
{
    AssertWindowThread("SessionOf");
    if (result.session == nullptr)
        return &sessionHost.Session();
    // By address only: the result's server may have gone with its session.
    CSessionSet& all = sessionHost.Sessions();
    for (int i = 0; i < all.Count(); ++i)
        if (&all.At(i)->Server() == result.session)
            return all.At(i);
    return nullptr;
}

CSessionController* CSearchPage::SessionOfRow(LONG key)
{
    bool group = false;
    std::shared_ptr<CResultTab> tab = FilledTab(&group);
    if (!tab || key < 0)
        return nullptr;
    if (group)
        key = key < LONG(tab->groups.size()) ? tab->groups[size_t(key)].members.front() : -1;
    const CRemoteFile* result = tab->list.ItemAt(int(key));
    return result ? SessionOf(*result) : nullptr;
}

std::shared_ptr<CResultTab> CSearchPage::FilledTab(bool* isGrouped) const
{
    std::lock_guard<std::mutex> hold(tabLock);
    if (isGrouped)
        *isGrouped = filledGrouped;
    return filled;
}

void CSearchPage::AddTab(const std::shared_ptr<CResultTab>& tab, bool behind)
{
    // In the vector first: the bar tells of its new current tab at once.
    tabs.push_back(tab);
    int index = resultTabs.InsertItem(tab->Title());
    if (behind)
        return;
    resultTabs.SelectItem(index);
}

void CSearchPage::TabChosen()
{
    int index = resultTabs.SelectedItem();
    std::shared_ptr<CResultTab> tab = index >= 0 && index < int(tabs.size()) ? tabs[size_t(index)] : nullptr;
    {
        std::lock_guard<std::mutex> hold(tabLock);
        if (tab == shown)
            return;
        shown = tab;
    }
    // After any request that runs: it may fill the list with its own tab.
    StartWorker(Work::Show, Estring(), -1);
}

void CSearchPage::CloseTab(int index)
{
    if (index < 0 || index >= int(tabs.size()))
        return;
    // Out of the vector before the bar: the bar then names its new choice.
    tabs.erase(tabs.begin() + index);
    resultTabs.DeleteItem(index);
    TabChosen();
}

void CSearchPage::EndWork()
{
    // Ready only while logged in: a browse chosen from a menu after a logout,
    // or a search whose connection was lost, must not offer searching and
    // take the Login button away.
    if (sessionHost.Server().IsLoggedIn())
        windowHost.SetStatus(Ready);
    else if (windowHost.LoginRunning())
        windowHost.SetStatus(LoggingIn);
    else if (windowHost.Status() != Reconnecting)
        windowHost.SetStatus(Disconnected);
}

bool CSearchPage::FolderOfRow(LONG key, Estring& folder, std::shared_ptr<CResultTab>& tab)
{
    std::lock_guard<std::mutex> hold(tabLock);
    if (!filledFolders || !filledListing || !filled || key < FolderKeyBase)
        return false;
    tab = filled;
    size_t index = size_t(key - FolderKeyBase);
    if (index == 0)
        folder = ParentFolder(filledFolder);
    else if (index <= filledListing->folders.size())
        folder = ChildFolder(filledFolder, filledListing->folders[index - 1].name);
    else
        return false;
    return true;
}

void CSearchPage::OpenFolderRow(LONG key)
{
    Estring folder;
    std::shared_ptr<CResultTab> tab;
    if (!FolderOfRow(key, folder, tab))
        return;
    {
        std::lock_guard<std::mutex> hold(tabLock);
        tab->folder = folder;
    }
    StartWorker(Work::Show, Estring(), -1);
}

void CSearchPage::DownloadFolder(LONG key)
{
    Estring folder;
    std::shared_ptr<CResultTab> tab;
    int position = -1;
    if (key < FolderKeyBase) {
        // A file's row: the folder it is in, of its sharer.
        bool group = false;
        tab = FilledTab(&group);
        const CRemoteFile* file = tab && !group ? tab->list.ItemAt(key) : nullptr;
        if (!file)
            return;
        folder = ParentFolder(Estring(file->fileName.Text()));
        position = key;
    } else if (key == FolderKeyBase || !FolderOfRow(key, folder, tab)) {
        return;
    }
    if (windowHost.Status() != Ready)
        return;
    // Each file goes through its own server's session, the first for a
    // file of none.
    CSessionSet& all = sessionHost.Sessions();
    std::vector<CSessionController*> sessions;
    sessions.reserve(static_cast<size_t>(all.Count()));
    for (int i = 0; i < all.Count(); ++i)
        sessions.push_back(all.At(i));
    windowHost.SetStatus(InitiatingDownload);
    if (!StartWorker(Work::DownloadFolder, folder, position, tab, sessions))
        EndWork();
}

void CSearchPage::DownloadResult(LONG key)
{
    if (key >= FolderKeyBase) {
        OpenFolderRow(key);
        return;
    }
    bool group = false;
    std::shared_ptr<CResultTab> tab = FilledTab(&group);
    if (key < 0 || !tab || windowHost.Status() != Ready)
        return;
    chosenResult = key;
    // The server where the result was found asks for it.
    CSessionController* from = SessionOfRow(key);
    if (!from)
        return;
    windowHost.SetStatus(InitiatingDownload);
    if (!StartWorker(group ? Work::DownloadGroup : Work::Download, tab->RowNick(group, key), key, tab, {from}))
        EndWork();
}

void CSearchPage::ShowContextMenu(PRECORDCORE record)
{
    LONG key = PMContainerDetailCtrl::RecordKey(record);
    if (key < 0)
        return;
    chosenResult = key;
    results.SelectRecord(key);
    // From the tab, not the staging fields: a worker may be filling them.
    bool group = false;
    std::shared_ptr<CResultTab> tab = FilledTab(&group);
    Estring folder;
    std::shared_ptr<CResultTab> folderTab;
    if (FolderOfRow(key, folder, folderTab)) {
        std::vector<int> files = FilesUnder(folderTab->list, folder);
        contextNick = files.empty() ? Estring() : folderTab->RowNick(false, files.front());
    } else {
        contextNick = tab ? tab->RowNick(group, key) : Estring();
    }
    int field = settingsHost.Settings().sortField;
    bool kept = tab && tab->kind == CResultTab::Kind::Search && wishlist.Contains(tab->subject);
    ULONG wish = kept && wishlist.Downloads(tab->subject) ? CmdWishlistDownload : CmdWishlist;
    if (field >= 0 && kept)
        PopupUserMenu(sessionHost, peopleHost, hwnd, MenuSearchResult, contextNick, {ULONG(500 + field), wish});
    else if (field >= 0)
        PopupUserMenu(sessionHost, peopleHost, hwnd, MenuSearchResult, contextNick, {ULONG(500 + field)});
    else if (kept)
        PopupUserMenu(sessionHost, peopleHost, hwnd, MenuSearchResult, contextNick, {wish});
    else
        PopupUserMenu(sessionHost, peopleHost, hwnd, MenuSearchResult, contextNick);
}

void CSearchPage::ContextCommand(ULONG command)
{
    // The page lists the files itself: it is already the one shown.
    // Download on a folder's row fetches the folder.
    bool folderRow = chosenResult >= FolderKeyBase;
    if (command == CmdDownloadFolder || (command == CmdDownloadResult && folderRow))
        DownloadFolder(chosenResult);
    else if (command == CmdDownloadResult)
        DownloadResult(chosenResult);
    else if (command == CmdListFiles)
        ListUserFiles(contextNick, SessionOfRow(chosenResult));
    else if (CSessionController* from = SessionOfRow(chosenResult); from && from != &sessionHost.Session()) {
        // Asked of the server where the user was found.
        CSessionHostOf host(sessionHost, *from);
        RunUserMenuCommand(host, peopleHost, contextNick, command);
    } else {
        RunUserMenuCommand(sessionHost, peopleHost, contextNick, command);
    }
}

MRESULT CSearchPage::DialogProc(HWND, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    switch (msg) {
    case WM_COMMAND: {
        USHORT id = SHORT1FROMMP(mp1);
        switch (id) {
        case IdSearchButton: {
            resultsAsked = settingsHost.Settings().searchResults;
            // Every server logged in now is asked; the first always.
            CSessionSet& all = sessionHost.Sessions();
            std::vector<CSessionController*> searched{&sessionHost.Session()};
            for (int i = 1; i < all.Count(); ++i)
                if (all.At(i)->Server().IsLoggedIn())
                    searched.push_back(all.At(i));
            windowHost.SetStatus(Searching);
            if (!StartWorker(Work::Search, Estring(), -1, nullptr, searched))
                EndWork();
            break;
        }
        case CmdSortByName:
        case CmdSortBySize:
        case CmdSortBySpeed:
        case CmdSortByBitRate:
        case CmdSortByNick: SortResults(id - 500); break;
        case CmdDownloadResult:
        case CmdDownloadFolder:
        case CmdUserInfo:
        case CmdListFiles:
        case CmdAddFriend:
        case CmdRemoveFriend:
        case CmdChat:
        case CmdIgnore:
        case CmdUnignore:
        case CmdPing: ContextCommand(id); break;
        case CmdWishlist: ToggleWish(false); break;
        case CmdWishlistDownload: ToggleWish(true); break;
        }
        return 0;
    }
    case WM_CONTROL: {
        USHORT id = SHORT1FROMMP(mp1);
        USHORT code = SHORT2FROMMP(mp1);
        if (code == BN_CLICKED && (id == IdCompareEqual || id == IdCompareMin || id == IdCompareMax)) {
            settingsHost.Settings().bitRateCompare = id == IdCompareEqual ? 0 : id == IdCompareMin ? 1 : 2;
        } else if (id == IdResultFilter && code == EN_CHANGE) {
            results.SetFilter(filterEntry.GetText());
        } else if (id == IdResultList && code == CN_ENTER) {
            auto* enter = static_cast<NOTIFYRECORDENTER*>(PVOIDFROMMP(mp2));
            DownloadResult(enter ? PMContainerDetailCtrl::RecordKey(enter->pRecord) : -1);
        } else if (id == IdResultList && code == CN_CONTEXTMENU) {
            ShowContextMenu(static_cast<PRECORDCORE>(PVOIDFROMMP(mp2)));
        } else if (id == IdResultList && code == CN_SORTED) {
            // A header click: the sort menu shows that column from now on.
            settingsHost.Settings().sortField = SHORT1FROMMP(mp2);
        } else if (id == IdGroupResults && code == BN_CLICKED) {
            grouped = groupCheck.IsChecked();
            StartWorker(Work::Show, Estring(), -1);
        } else if (id == IdFolderView && code == BN_CLICKED) {
            folderView = folderCheck.IsChecked();
            StartWorker(Work::Show, Estring(), -1);
        } else if (id == IdResultTabs && code == TBN_SELECT) {
            TabChosen();
        } else if (id == IdResultTabs && code == TBN_CLOSE) {
            CloseTab(static_cast<int>(LONGFROMMP(mp2)));
        } else if (id == IdResultList && code == CN_HELP) {
            WinSendMsg(windowHost.Window().hwnd, WM_HELP, 0, 0);
        }
        return 0;
    }
    case WM_HELP: WinSendMsg(windowHost.Window().hwnd, WM_HELP, mp1, mp2); return 0;
    case WM_RESULTSDROPPED:
        // Unless another request has begun since.
        if (windowHost.Status() == Ready)
            windowHost.SetStatusCell(CellStatus,
                ("Ready, " + FromInt(static_cast<int>(LONGFROMMP(mp1))) + " results dropped").Text());
        return 0;
    case WM_RESULTTAB: AddTab(*static_cast<std::shared_ptr<CResultTab>*>(PVOIDFROMMP(mp1))); return 0;
    case WM_WISHTAB: AddTab(*static_cast<std::shared_ptr<CResultTab>*>(PVOIDFROMMP(mp1)), true); return 0;
    default: return WinDefDlgProc(hwnd, msg, mp1, mp2);
    }
}
