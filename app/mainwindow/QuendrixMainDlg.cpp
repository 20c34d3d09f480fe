// The main window: its pages, settings, status bar and the objects it owns.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/mainwindow/QuendrixMainDlg.h"
#include "app/mainwindow/ServerSession.h"

#include <algorithm>
#include <ctime>

#include "app/chat/ChatLines.h"
#include "app/resources/ResourceIds.h"
#include "app/servers/ServerTry.h"
#include "app/settings/AccountStore.h"
#include "app/settings/MemoryProfileStore.h"
#include "app/settings/ProcessSettings.h"
#include "foundation/WindowThread.h"
#include "protocol/NapsterMessage.h"
#include "toolkit/PMHelp.h"
#include "toolkit/PMMessageBox.h"
#include "toolkit/PMNotify.h"
#include "toolkit/PMTimer.h"
#include "toolkit/PMWin.h"

namespace {

// The status cell in dialog units (the answers shown there vary); the
// counts and the server sized for the longest text each shows, in the
// bar's font; the server's statistics take the rest.
constexpr int StatusCellWidth = 100;
const char* const WidestCellTexts[] = {"Shared: 999999", "Uploads: 999", "Downloads: 999",
    "Server: 255.255.255.255:65535"};
const char* const WidestStatistics = "Users: 99999, files: 99999999, 999999 GB";

const char* const FirstStartNote =
    "Welcome to Quendrix. To log in you need an OpenNap server: open Servers to add the address of one or to "
    "import a list, then Connect. Take real servers from a current list of OpenNap servers (the OpenNap "
    "networks publish them; most run OpenNap-NG). To try the program on this machine, start quendrix-test-server "
    "(installed with the program; in a source checkout scripts/run.sh starts it) and connect to 127.0.0.1:8888.";

// How often what changed without a word reaches the profile.
constexpr ULONG SaveSettingsMs = 5000;

// The frame's size on a first start, when no "WindowPos" was saved.
constexpr int FirstWidth = 720;
constexpr int FirstHeight = 520;

}  // namespace

CQuendrixMainDlg::CQuendrixMainDlg(std::unique_ptr<CProfileStore> profileStore, const char* keyFilePath,
    const CNapsterSettings& sessionSettings)
    : PMFrameWindow(IdProgramIcon),
      // Without a profile the run goes on with the defaults and keeps nothing.
      profile(profileStore ? std::move(profileStore) : std::make_unique<CMemoryProfileStore>()),
      cipher(std::make_unique<CPasswordCipher>(keyFilePath ? keyFilePath : "")),
      session(*this, *profile, social, sessionSettings),
      loginPage(*this, *this, *this, *this, *this, *this),
      searchPage(*this, *this, *this, *this),
      transfersPage(*this, *this, *this),
      chatPage(*this, *this, *this, *this),
      configurationPage(*this, *this, *this)
{
    CProcessSettings& process = ProcessSettings();
    process.Reset();
    CNapsterServer& server = session.Server();
    // The download queue lives beside the key file, in the config directory.
    Estring queueNote;
    if (keyFilePath && *keyFilePath) {
        Estring queueFile = keyFilePath;
        int slash = queueFile.FindLast('/');
        queueFile = queueFile.Left(slash + 1) + "Quendrix.queue";
        int unread = session.Transfers().Queue().SetStoreFile(queueFile);
        if (unread > 0)
            queueNote = FromInt(unread) + (unread == 1 ? " line" : " lines")
                        + " of the download queue could not be read; kept in " + queueFile + ".bad";
    }
    settings.linkSpeed = server.LinkSpeed();
    LoadSettings(*profile, settings, process);
    LoadSocialSettings(*profile, social);
    if (social.email.Length() > 0)
        server.Settings().email = social.email;
    server.SetLinkSpeed(settings.linkSpeed);
    LoadAccounts(*profile, accounts, *cipher);
    servers.Load(*profile);
    ApplyProcessSettings();

    statusBar = std::make_unique<PMStatusBar>(this);
    statusBar->AddCell(StatusCellWidth);
    for (const char* widest : WidestCellTexts)
        statusBar->AddCellFor(widest);
    SetTitle(Title);

    notebook.Create(this, IdNotebook, 8, 24, 600, 400);
    notebook.AddPage(&loginPage, "~Login");
    notebook.AddPage(&searchPage, "~Search");
    notebook.AddPage(&transfersPage, "~Transfers");
    notebook.AddPage(&chatPage, "~Chat");
    notebook.AddPage(&configurationPage, "Con~figuration");

    LoadFriends();
    // Wide enough at first for the whole status bar.
    int lastX = 0, lastWidth = 0;
    statusBar->CellExtent(statusBar->CellCount() - 1, lastX, lastWidth);
    int firstWidth = std::max(FirstWidth, lastX + statusBar->WidthFor(WidestStatistics));
    WinSetWindowPos(hwndFrame, NULLHANDLE, 0, 0, firstWidth, FirstHeight, SWP_SIZE);
    ApplyWindowPos();
    LoadSelectedAccount(*profile, settings);
    if (settings.selectedAccount >= 0)
        loginPage.SelectAccount(settings.selectedAccount);
    session.LoadAccountLists();

    // A newcomer's first start: what a server is and where one is found,
    // with the server list open beside the window (modeless: it holds
    // nothing up).
    bool firstStart = accounts.Count() == 0;
    if (firstStart)
        server.ServerLog().Add(FirstStartNote);
    if (queueNote.Length() > 0)
        server.ServerLog().Add(queueNote);

    server.SetReceiver(this);
    // Other servers' firewalled sharers push to the one listener too.
    session.Transfers().SetPushForwarder(
        [this](NetTcpSocket& connection, int32_t number, const Estring& fileName, const Estring& lengthField) {
            return ForwardPush(connection, number, fileName, lengthField);
        });
    // And their peers ask it for the files those sessions announced.
    session.Transfers().SetSharedElsewhere(
        [this](const Estring& canonicalName) { return SharedByOtherSessions(canonicalName); });
    Show(true);
    UpdateTray();
    SetStatus(Disconnected);
    settingsLoaded = true;
    WinStartTimer(0, hwnd, TimerSaveSettings, SaveSettingsMs);
    if (firstStart) {
        loginPage.ShowServerList(true);
        // The main window keeps the keyboard: the list stands beside it.
        Activate();
    }
}

CQuendrixMainDlg::~CQuendrixMainDlg()
{
    // No server message reaches a window that is going.
    closing = true;
    // The other servers' sessions stop first: their logins and transfers
    // use the window and the first session's upload server.
    StopOtherSessions();
    CNapsterServer& server = session.Server();
    server.SetReceiver(nullptr);
    for (ULONG timer = TimerSessionFirst; timer <= TimerSessionLast; ++timer)
        WinStopTimer(0, hwnd, timer);
    PMShowTrayIcon(hwnd, CmdTrayIcon, false);
    WinStopTimer(0, hwnd, TimerSaveSettings);
    server.ServerLog().SetListener(nullptr);
    // Settings are saved after the login thread has ended: it no longer
    // changes what is saved. The upload server and the transfer threads end
    // with the transfer manager, before the session.
    loginPage.StopLogin();
    // Transfers stop now, and the listen port is free: a page worker that
    // waits for a push or a peer gives up at once instead of holding the
    // pages' destruction up.
    session.Transfers().Stop();
    statusBar.reset();
    SaveAll();
    channelWindows.Clear();
    chatWindows.Clear();
    // The pages, the notebook, the session controller (its partial
    // downloads, then the session, which ends its reader thread) and the
    // accounts go in that order with the members; the frame goes last.
}

void CQuendrixMainDlg::LoadFriends()
{
    Estring rest = settings.friendList;
    while (rest.Length() > 0) {
        Estring nick = NextField(rest);
        if (nick.Length() > 0)
            chatPage.AddFriend(nick);
    }
}

void CQuendrixMainDlg::ApplyWindowPos()
{
    if (!LoadWindowPos(*profile, settings))
        return;
    const CWindowPos& pos = settings.windowPos;
    PlaceFrame(pos.x, pos.y, pos.cx, pos.cy);
}

void CQuendrixMainDlg::SettingsChanged()
{
    if (settingsLoaded && !closing)
        SaveAll();
}

void CQuendrixMainDlg::SaveAll()
{
    // Many keys, one replacement of the file.
    CProfileUpdate update(*profile);
    settings.linkSpeed = session.Server().LinkSpeed();
    settings.friendList = chatPage.FriendsText();
    settings.bitRate = searchPage.QualitySelection();
    settings.speed = searchPage.SpeedSelection();
    settings.selectedAccount = loginPage.SelectedAccount();

    SWP swp{};
    if (WinQueryWindowPos(hwndFrame, &swp)) {
        settings.hasWindowPos = true;
        CWindowPos& pos = settings.windowPos;
        pos = CWindowPos{};
        pos.flags = swp.fl;
        pos.x = swp.x;
        pos.y = swp.y;
        pos.cx = swp.cx;
        pos.cy = swp.cy;
        // The restore words are PM's signed shorts.
        settings.windowRestore.x = static_cast<int16_t>(WinQueryWindowUShort(hwndFrame, QWS_XRESTORE));
        settings.windowRestore.y = static_cast<int16_t>(WinQueryWindowUShort(hwndFrame, QWS_YRESTORE));
        settings.windowRestore.cx = static_cast<int16_t>(WinQueryWindowUShort(hwndFrame, QWS_CXRESTORE));
        settings.windowRestore.cy = static_cast<int16_t>(WinQueryWindowUShort(hwndFrame, QWS_CYRESTORE));
    }
    // The port in use: the page takes only valid ports from its field.
    SaveSettings(*profile, settings, ProcessSettings());
    // Windows still open at the end are remembered as if closed.
    if (chatWindows.Count() > 0)
        if (Estring place = WindowPlaceOf(*chatWindows.ItemAt(0)); place.Length() > 0)
            social.chatWindowPlace = place;
    if (channelWindows.Count() > 0)
        if (Estring place = WindowPlaceOf(*channelWindows.ItemAt(0)); place.Length() > 0)
            social.channelWindowPlace = place;
    SaveSocialSettings(*profile, social);
}

void CQuendrixMainDlg::SetStatus(uint8_t code)
{
    status = code;
    WinSendMsg(hwnd, WM_APPLYSTATUS, MPFROMSHORT(code), 0);
}

void CQuendrixMainDlg::ApplyStatus(uint8_t asked)
{
    // The latest stored code wins: an older call applied after a newer one
    // shows the newer state.
    const CMainStatusRow& row = MainStatusRow(status.load());
    if (row.text)
        SetStatusCell(CellStatus, row.text);
    if (asked == Disconnected || asked == Reconnecting) {
        shareWatch.Stop();
        SetStatusCell(CellShared, "");
        sharedCount = 0;
        // No server and no nick are in use any more.
        SetStatusCell(CellServer, "");
        SetStatusCell(CellStats, "");
        SetTitle(Title);
        // Whom the server said was online it can no longer vouch for.
        chatPage.AllFriendsOffline();
    }
    WinEnableWindow(WinWindowFromID(loginPage.hwnd, IdLoginButton), row.login);
    WinEnableWindow(WinWindowFromID(loginPage.hwnd, IdLogoutButton), row.logout);
    WinEnableWindow(WinWindowFromID(searchPage.hwnd, IdSearchButton), row.search);
    WinEnableWindow(WinWindowFromID(chatPage.hwnd, IdChannelListButton), row.channelList);
}

void CQuendrixMainDlg::PostSharedCell(const Estring& text)
{
    {
        std::lock_guard<std::mutex> hold(sharedCellLock);
        sharedCellText = text;
        // One message carries every text posted before the window takes it.
        if (sharedCellPosted)
            return;
        sharedCellPosted = true;
    }
    WinPostMsg(hwnd, WM_SHAREDCELL, 0, 0);
}

void CQuendrixMainDlg::ShowPostedSharedCell()
{
    Estring text;
    {
        std::lock_guard<std::mutex> hold(sharedCellLock);
        text = sharedCellText;
        sharedCellPosted = false;
    }
    // A count from before the connection went would outlive the cleared cell.
    const uint8_t now = status.load();
    if (now != Disconnected && now != Reconnecting)
        SetStatusCell(CellShared, text.Text());
}

void CQuendrixMainDlg::SetStatusCell(int cell, const char* text)
{
    if (statusBar)
        statusBar->SetCellText(cell, text);
}

void CQuendrixMainDlg::ShowLoggedInNick(const Estring& nick)
{
    // Two copies side by side are told apart by their titles.
    SetTitle(Estring(Title) + " - " + nick);
}

Estring CQuendrixMainDlg::StatusCell(int cell) const { return statusBar ? statusBar->CellText(cell) : Estring(); }

PMChatWindow* CQuendrixMainDlg::OpenChatWindow(const Estring& nick)
{
    AssertWindowThread("OpenChatWindow");
    return chatWindows.Open(*this, *this, *this, nick);
}

PMChannelWindow* CQuendrixMainDlg::OpenChannelWindow(const Estring& channel)
{
    AssertWindowThread("OpenChannelWindow");
    return channelWindows.Open(*this, *this, *this, *this, channel);
}

void CQuendrixMainDlg::ShowPageHelp()
{
    AssertWindowThread("ShowPageHelp");
    Estring tab = notebook.TopPageText();
    tab.ReplaceFirst("~", "");
    ShowHelpPanel(tab.Text());
}

bool CQuendrixMainDlg::ShowHelpPanel(const char* name)
{
    if (!helpInstance)
        return false;
    return WinSendMsg(helpInstance, HM_DISPLAY_HELP, MPFROMP(name), MPFROMSHORT(HM_PANELNAME)) == 0;
}

void CQuendrixMainDlg::ListUserFiles(const Estring& nick)
{
    AssertWindowThread("ListUserFiles");
    searchPage.TurnToPage();
    searchPage.ListUserFiles(nick);
}

void CQuendrixMainDlg::ApplyProcessSettings()
{
    AssertWindowThread("ApplyProcessSettings");
    session.ApplyProcessSettings();
}

bool CQuendrixMainDlg::LoginWithAccount(const Estring& account, const Estring& serverText)
{
    AssertWindowThread("LoginWithAccount");
    int position = -1;
    for (int i = 0; i < accounts.Count(); ++i)
        if (CompareNoCase(accounts.ItemAt(i)->name, account) == 0)
            position = i;
    if (position < 0)
        return false;
    // Logged in elsewhere, another server gets a session of its own.
    if (ConnectOtherSession(account, serverText))
        return true;
    if (loginPage.LoginRunning()) {
        WinMessageBox(HWND_DESKTOP, hwndFrame, "A login is running; wait for it to end, or press Logout first.",
            "Connect", 0, MB_OK | MB_ERROR);
        return false;
    }
    uint8_t now = status.load();
    if (now != Disconnected && now != Reconnecting) {
        Estring text = "Log out of " + session.Server().ServerAddress() + " and connect to " + serverText + "?";
        if (WinMessageBox(HWND_DESKTOP, hwndFrame, text.Text(), "Connect", 0, MB_YESNO | MB_QUERY) != MBID_YES)
            return false;
        session.LoggedOut();
        SetStatus(Disconnected);
        session.Server().Disconnect();
    }
    loginPage.FillAccountList();
    loginPage.SelectAccount(position);
    loginPage.TurnToPage();
    session.CancelReconnect();
    return loginPage.StartLogin(account, false, serverText);
}

void CQuendrixMainDlg::NoteServerTry(CLoginOutcome outcome)
{
    if (outcome == LoginCancelled)
        return;
    CServerTry attempt = loginPage.LastTry();
    if (attempt.asked.Length() == 0 && attempt.address.Length() == 0)
        return;
    // The statistics usually come after the login's answer: those of an
    // accepted login are noted again once the shares are out.
    if (!::NoteServerTry(servers, attempt, session.Server().Statistics(), static_cast<int64_t>(std::time(nullptr))))
        return;
    servers.Save(*profile);
    loginPage.ServerListChanged();
}

void CQuendrixMainDlg::NoteStatistics(const Estring& payload)
{
    if (!session.Server().IsLoggedIn())
        return;
    if (!::NoteServerStatistics(servers, session.Server().ServerAddress().Trim(), payload))
        return;
    servers.Save(*profile);
    loginPage.ServerListChanged();
}
