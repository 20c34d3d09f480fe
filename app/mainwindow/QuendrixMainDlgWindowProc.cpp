// The main window's messages and the layout of its client area.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/mainwindow/QuendrixMainDlg.h"
#include "app/pages/PageLayout.h"
#include "app/resources/ResourceIds.h"
#include "toolkit/PMCanvas.h"
#include "toolkit/PMMessageBox.h"
#include "toolkit/PMWin.h"
#include "transfer/TransferList.h"

#include <vector>

// The client window's messages: painting, layout, help and the server's.

MRESULT CQuendrixMainDlg::WindowProc(HWND h, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    switch (msg) {
    case WM_PAINT: {
        PMCanvas canvas(h);
        canvas.FillRect(0, 0, canvas.Width(), canvas.Height(), SYSCLR_DIALOGBACKGROUND);
        return 0;
    }
    case WM_SIZE: LayoutClient(SHORT1FROMMP(mp2), SHORT2FROMMP(mp2)); return 0;
    case WM_CONTROL:
        if (SHORT1FROMMP(mp1) == IdNotebook && SHORT2FROMMP(mp1) == BKN_NEWPAGESIZE)
            LayoutPages();
        // Turning to the Search page is turning to search: the cursor
        // goes to the search words.
        if (SHORT1FROMMP(mp1) == IdNotebook && SHORT2FROMMP(mp1) == BKN_PAGESELECTED
            && notebook.TopPageText() == "~Search")
            searchPage.songEntry.SetFocus();
        return 0;
    case WM_HELP: ShowPageHelp(); return 0;
    case WM_CLOSE:
        // Nonzero keeps the program running: the user chose to stay.
        return QuitWanted() ? 0 : MRFROMLONG(1);
    case WM_APPLYSTATUS: ApplyStatus(static_cast<uint8_t>(SHORT1FROMMP(mp1))); return 0;
    case WM_SESSIONWAKEUP: NotifyDownloads(); return 0;
    case WM_SHAREDCELL: ShowPostedSharedCell(); return 0;
    case WM_TIMER:
        if (ULONG id = LONGFROMMP(mp1); id >= TimerSessionFirst && id <= TimerSessionLast)
            session.TimerFired(static_cast<CSessionTimer>(id));
        else if (LONGFROMMP(mp1) == TimerSaveSettings)
            SettingsChanged();
        else
            sessions.TimerFired(static_cast<int>(LONGFROMMP(mp1)));
        return 0;
    case WM_SESSIONMESSAGE: HandleSessionMessages(mp1); return 0;
    case WM_SESSIONLOGINRESULT:
        SessionLoginEnded(static_cast<CLoginOutcome>(LONGFROMMP(mp1)), PVOIDFROMMP(mp2));
        return 0;
    case WM_SESSIONSCHANGED: ShowSessions(); return 0;
    case WM_LOGINRESULT:
        NoteServerTry(static_cast<CLoginOutcome>(LONGFROMMP(mp1)));
        session.LoginResult(static_cast<CLoginOutcome>(LONGFROMMP(mp1)), loginPage.LoginIsReconnect(),
            loginPage.LoginAccount());
        return 0;
    case WM_COMMAND:
        if (SHORT1FROMMP(mp1) == CmdTrayIcon) {
            // The tray icon opens the main window; the messages count as read.
            Show(true);
            Activate();
            for (int i = 0; i < chatWindows.Count(); ++i)
                chatWindows.ItemAt(i)->ClearUnread();
            UpdateTray();
            return 0;
        }
        return PMFrameWindow::WindowProc(h, msg, mp1, mp2);
    case WM_NAPSTERMESSAGE: {
        const auto* sent = static_cast<const CNapsterMessage*>(PVOIDFROMMP(mp1));
        if (!sent)
            return 0;
        // mp2 counts a run of messages; 0 is one.
        ULONG count = LONGFROMMP(mp2);
        if (count > 1) {
            // The sender's array is ours until we return or release it.
            std::vector<CNapsterMessage> run(sent, sent + count);
            for (const CNapsterMessage& message : run) {
                uint16_t type = message.Type();
                if (type == MsgLoginError || type == MsgError || type == MsgConnectionLost)
                    PMReleaseSender();
                HandleServerMessage(message);
            }
            return 0;
        }
        CNapsterMessage message(*sent);
        // The boxes wait for the user: let the reader thread go on meanwhile
        // (answering pings, or ending after a lost connection) rather than
        // hold it for as long as a box is open.
        uint16_t type = message.Type();
        if (type == MsgLoginError || type == MsgError || type == MsgConnectionLost)
            PMReleaseSender();
        HandleServerMessage(message);
        return 0;
    }
    default: return PMFrameWindow::WindowProc(h, msg, mp1, mp2);
    }
}

void CQuendrixMainDlg::LayoutClient(int width, int height)
{
    if (!statusBar)
        return;
    statusBar->Layout();
    int barWidth = 0, barHeight = 0;
    statusBar->GetSize(barWidth, barHeight);
    // One bar height of room between the bar and the notebook.
    int notebookHeight = height - 2 * barHeight;
    notebook.SetPosSize(0, 2 * barHeight, width, notebookHeight > 0 ? notebookHeight : 0);
}

namespace {

void Place(HWND control, const CPageBox& box)
{
    WinSetWindowPos(control, NULLHANDLE, box.x, box.y, box.cx, box.cy, SWP_MOVE | SWP_SIZE);
}

void StretchList(const PMWindow& page, ULONG id, int width, int height)
{
    HWND list = WinWindowFromID(page.hwnd, id);
    SWP swp{};
    if (list && WinQueryWindowPos(list, &swp))
        Place(list, StretchBoth(width, height, swp.x, swp.y));
}

// The result list stretched as the others, less the tab bar's height, and
// the bar along its top; the controls right of the bar keep their distance
// from the list's right edge.
void StretchListBelowBar(const PMWindow& page, ULONG listId, ULONG barId, std::initializer_list<ULONG> beside,
    int width, int height)
{
    HWND list = WinWindowFromID(page.hwnd, listId);
    HWND bar = WinWindowFromID(page.hwnd, barId);
    SWP at{}, barAt{};
    if (!list || !bar || !WinQueryWindowPos(list, &at) || !WinQueryWindowPos(bar, &barAt))
        return;
    CPageBox box = StretchBoth(width, height - barAt.cy, at.x, at.y);
    CPageBox barBox = BarAbove(box, barAt.cy);
    barBox.cx = box.cx - (at.cx - barAt.cx);
    for (ULONG id : beside) {
        HWND control = WinWindowFromID(page.hwnd, id);
        SWP c{};
        if (!control || !WinQueryWindowPos(control, &c))
            continue;
        int fromRight = at.x + at.cx - c.x;
        WinSetWindowPos(control, NULLHANDLE, box.x + box.cx - fromRight, barBox.y + (barAt.cy - c.cy) / 2, 0, 0,
            SWP_MOVE);
    }
    Place(list, box);
    Place(bar, barBox);
}

}  // namespace

void CQuendrixMainDlg::LayoutPages()
{
    int width = 0, height = 0;
    notebook.PageSize(width, height);
    if (width <= 0 || height <= 0)
        return;
    StretchList(loginPage, IdLoginLog, width, height);
    StretchListBelowBar(searchPage, IdResultList, IdResultTabs, {IdGroupResults, IdFolderView}, width, height);
    StretchList(transfersPage, IdTransferList, width, height);

    HWND friends = WinWindowFromID(chatPage.hwnd, IdFriendList);
    HWND channels = WinWindowFromID(chatPage.hwnd, IdChannelList);
    SWP left{}, right{};
    if (friends && channels && WinQueryWindowPos(friends, &left) && WinQueryWindowPos(channels, &right)) {
        Place(friends, StretchHeight(height, left.x, left.y, left.cx));
        Place(channels, StretchRightPart(width, height, right.x, right.y, left.x));
    }
    configurationPage.KeepAtTop(height);
}

bool CQuendrixMainDlg::QuitWanted()
{
    // Connecting and waiting for a push count too: quitting stops them as
    // well; every server's.
    int downloads = 0, uploads = 0, ofNick = 0;
    for (int i = 0; i < sessions.Count(); ++i) {
        CTransferList& list = sessions.At(i)->Transfers().Transfers();
        int down = 0, up = 0;
        list.CountDownloads(Estring(), &down, &ofNick);
        list.CountUploads(Estring(), &up, &ofNick);
        downloads += down;
        uploads += up;
    }
    if (downloads + uploads == 0)
        return true;
    Estring what;
    if (downloads > 0)
        what = FromInt(downloads) + (downloads == 1 ? " download" : " downloads");
    if (uploads > 0)
        what += (what.Length() > 0 ? Estring(" and ") : Estring()) + FromInt(uploads)
                + (uploads == 1 ? " upload" : " uploads");
    Estring text = what + (downloads + uploads == 1 ? " is" : " are")
                   + " running. Quit anyway? They stop now; a download resumes when it is started again.";
    return WinMessageBox(HWND_DESKTOP, hwndFrame, text.Text(), "Quit Quendrix", 0, MB_YESNO | MB_QUERY) == MBID_YES;
}
