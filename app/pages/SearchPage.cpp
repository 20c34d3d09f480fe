// The Search page: the search form, the results and their commands.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/pages/SearchPage.h"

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
#include "toolkit/PMWin.h"

static_assert(DefaultSearchResults == SearchMaxResults && MostSearchResults == SearchMaxResultsLimit,
    "the setting's range is what the session asks for");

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
    if (workers.Running() == 0)
        return;
    workers.RequestStop();
    sessionHost.Server().Disconnect();
    workers.Join();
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
    if (!StartWorker(Work::FileList, nick, -1, {from ? from : &sessionHost.Session()}))
        EndWork();
}

bool CSearchPage::StartWorker(Work work, const Estring& nick, int position,
    const std::vector<CSessionController*>& searched)
{
    return workers.Start([this, work, nick, position, searched] { WorkerThread(work, nick, position, searched); }) > 0;
}

CSessionController* CSearchPage::SessionOfResult(LONG key, int* position)
{
    if (key < 0)
        return nullptr;
    if (position)
        *position = static_cast<int>(key % ResultKeyStride);
    size_t place = static_cast<size_t>(key / ResultKeyStride);
    std::lock_guard<std::mutex> hold(listedGuard);
    if (listedSessions.empty() && place == 0)
        return &sessionHost.Session();
    return place < listedSessions.size() ? listedSessions[place] : nullptr;
}

CSessionController& CSearchPage::FirstListed()
{
    std::lock_guard<std::mutex> hold(listedGuard);
    return listedSessions.empty() ? sessionHost.Session() : *listedSessions[0];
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

void CSearchPage::DownloadResult(LONG key)
{
    if (key < 0 || windowHost.Status() != Ready)
        return;
    chosenResult = key;
    windowHost.SetStatus(InitiatingDownload);
    if (!StartWorker(Work::Download, results.ShownText(key, SearchColNick), key))
        EndWork();
}

void CSearchPage::ShowContextMenu(PRECORDCORE record)
{
    LONG key = PMContainerDetailCtrl::RecordKey(record);
    if (key < 0)
        return;
    chosenResult = key;
    results.SelectRecord(key);
    // The shown text, not the staging fields: a worker may be filling them.
    contextNick = results.ShownText(key, SearchColNick);
    int field = settingsHost.Settings().sortField;
    if (field >= 0)
        PopupUserMenu(sessionHost, peopleHost, hwnd, MenuSearchResult, contextNick, {ULONG(500 + field)});
    else
        PopupUserMenu(sessionHost, peopleHost, hwnd, MenuSearchResult, contextNick);
}

void CSearchPage::ContextCommand(ULONG command)
{
    // The page lists the files itself: it is already the one shown.
    if (command == CmdDownloadResult)
        DownloadResult(chosenResult);
    else if (command == CmdListFiles)
        ListUserFiles(contextNick, SessionOfResult(chosenResult));
    else if (CSessionController* from = SessionOfResult(chosenResult); from && from != &sessionHost.Session()) {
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
            if (!StartWorker(Work::Search, Estring(), -1, searched))
                EndWork();
            break;
        }
        case CmdSortByName:
        case CmdSortBySize:
        case CmdSortBySpeed:
        case CmdSortByBitRate:
        case CmdSortByNick: SortResults(id - 500); break;
        case CmdDownloadResult:
        case CmdUserInfo:
        case CmdListFiles:
        case CmdAddFriend:
        case CmdRemoveFriend:
        case CmdChat:
        case CmdIgnore:
        case CmdUnignore:
        case CmdPing: ContextCommand(id); break;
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
    default: return WinDefDlgProc(hwnd, msg, mp1, mp2);
    }
}
