// The main window's desktop notifications and tray icon.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <algorithm>
#include <vector>

#include "app/chat/UserList.h"
#include "app/mainwindow/QuendrixMainDlg.h"
#include "toolkit/PMNotify.h"
#include "toolkit/PMWin.h"

// Desktop notifications of private messages, friends and downloads, and the tray icon
// with the count of unread private messages. Each can be turned off; where
// the desktop has no notification service or tray, nothing happens.

void CQuendrixMainDlg::NotifyPrivateMessage(const Estring& nick, const Estring& text, PMChatWindow& window)
{
    if (PMIsActiveWindow(window.hwndFrame))
        return;
    window.CountUnread();
    UpdateTray();
    if (social.notifyPrivate)
        PMNotify(("Message from " + nick).Text(), text.Text());
}

void CQuendrixMainDlg::NotifyFriend(const Estring& nick, bool online)
{
    if (!social.notifyFriends || nick.Length() == 0 || !chatPage.Friends().Find(nick.Text()))
        return;
    PMNotify((nick + (online ? " is online" : " went offline")).Text(), "");
}

void CQuendrixMainDlg::NotifyDownloads()
{
    std::vector<DownloadOutcome> outcomes = session.TakeDownloadOutcomes();
    for (int i = 1; i < sessions.Count(); ++i)
        for (DownloadOutcome& outcome : sessions.At(i)->TakeDownloadOutcomes())
            outcomes.push_back(std::move(outcome));
    if (!social.notifyDownloads)
        return;
    for (const DownloadOutcome& outcome : outcomes) {
        // The sharer's path is of no interest here, only the file's name.
        Estring name = outcome.fileName;
        int cut = std::max(name.FindLast('\\'), name.FindLast('/'));
        if (cut >= 0)
            name = name.Mid(cut + 1);
        if (outcome.completed)
            PMNotify("Download complete", (name + " from " + outcome.nick).Text());
        else
            PMNotify("Download failed", (name + " from " + outcome.nick + ": " + outcome.reason).Text());
    }
}

int CQuendrixMainDlg::UnreadPrivateMessages() const
{
    int count = 0;
    for (int i = 0; i < chatWindows.Count(); ++i)
        count += chatWindows.ItemAt(i)->Unread();
    return count;
}

void CQuendrixMainDlg::UnreadChanged()
{
    // The chat windows go with the main window: no tray to change then.
    if (!closing)
        UpdateTray();
}

void CQuendrixMainDlg::UpdateTray()
{
    if (!social.trayIcon) {
        PMShowTrayIcon(hwnd, CmdTrayIcon, false);
        return;
    }
    if (!PMShowTrayIcon(hwnd, CmdTrayIcon, true))
        return;
    Estring tip = Title;
    int unread = UnreadPrivateMessages();
    if (unread > 0)
        tip +=
            " - " + Estring::FromInt(unread) + (unread == 1 ? " unread private message" : " unread private messages");
    PMSetTrayToolTip(tip.Text());
}

void CQuendrixMainDlg::SocialSettingsChanged()
{
    session.SocialSettingsChanged();
    UpdateTray();
}
