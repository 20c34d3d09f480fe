// What the session controller shows through the main window.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/mainwindow/QuendrixMainDlg.h"
#include "toolkit/PMMessageBox.h"
#include "toolkit/PMTimer.h"
#include "toolkit/PMWin.h"

// The main window as the session controller's CSessionView: boxes, timers,
// the Login page's login and the chat and channel windows.

void CQuendrixMainDlg::ShowBox(const Estring& text, const char* caption, CSessionBox kind)
{
    if (kind == CSessionBox::Warning)
        WinMessageBox(HWND_DESKTOP, hwnd, text.Text(), caption, 0, MB_OK | MB_WARNING);
    else
        WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, text.Text(), caption, 0, MB_OK | MB_ERROR);
}

void CQuendrixMainDlg::StartTimer(CSessionTimer timer, int ms)
{
    WinStartTimer(0, hwnd, static_cast<ULONG>(timer), static_cast<ULONG>(ms));
}

void CQuendrixMainDlg::StopTimer(CSessionTimer timer) { WinStopTimer(0, hwnd, static_cast<ULONG>(timer)); }

bool CQuendrixMainDlg::StartLogin(const Estring& account, const Estring& server)
{
    return loginPage.StartLogin(account, true, server);
}

void CQuendrixMainDlg::ChannelsLost(const Estring& line)
{
    for (int i = 0; i < channelWindows.Count(); ++i)
        channelWindows.ItemAt(i)->ConnectionLost(line);
}

void CQuendrixMainDlg::RejoinChannels()
{
    for (int i = 0; i < channelWindows.Count(); ++i)
        channelWindows.ItemAt(i)->Rejoin();
}

void CQuendrixMainDlg::ChannelNotice(const Estring& channel, const Estring& text)
{
    if (PMChannelWindow* window = channelWindows.Find(channel))
        window->ServerNotice(text);
}

void CQuendrixMainDlg::JoinChannel(const Estring& channel)
{
    if (!channelWindows.Find(channel))
        chatPage.OpenChannel(channel);
}

void CQuendrixMainDlg::ShowIgnored(const CNickList& nicks)
{
    chatPage.ShowIgnored(nicks);
    // The nick's windows mark it while it is ignored.
    for (int i = 0; i < channelWindows.Count(); ++i)
        channelWindows.ItemAt(i)->MarkIgnored(nicks);
    for (int i = 0; i < chatWindows.Count(); ++i)
        chatWindows.ItemAt(i)->MarkIgnored(nicks.Contains(chatWindows.ItemAt(i)->nick));
}

bool CQuendrixMainDlg::NoteInChatWindow(const Estring& nick, const Estring& text)
{
    PMChatWindow* window = chatWindows.Find(nick);
    if (!window)
        return false;
    window->AddNote(text);
    return true;
}

bool CQuendrixMainDlg::NoteInChannelWindow(const Estring& channel, const Estring& text)
{
    PMChannelWindow* window = channelWindows.Find(channel);
    if (!window)
        return false;
    window->ServerNotice(text);
    return true;
}

void CQuendrixMainDlg::NoteInStatusBar(const Estring& text) { SetStatusCell(CellStatus, text); }

void CQuendrixMainDlg::PostWakeUp()
{
    // No window to wake once it goes.
    if (!closing)
        WinPostMsg(hwnd, WM_SESSIONWAKEUP, 0, 0);
}
