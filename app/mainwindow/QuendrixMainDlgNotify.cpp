#include "app/chat/UserList.h"
#include "app/mainwindow/QuendrixMainDlg.h"
#include "toolkit/PMNotify.h"
#include "toolkit/PMWin.h"

// Desktop notifications of private messages and friends, and the tray icon
// with the count of unread private messages. Each can be turned off; where
// the desktop has no notification service or tray, nothing happens.

void CQuendrixMainDlg::NotifyPrivateMessage(const Estring& nick, const Estring& text, HWND chatFrame)
{
    if (PMIsActiveWindow(chatFrame))
        return;
    ++unreadPrivate;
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

void CQuendrixMainDlg::UpdateTray()
{
    if (!social.trayIcon) {
        PMShowTrayIcon(hwnd, CmdTrayIcon, false);
        return;
    }
    if (!PMShowTrayIcon(hwnd, CmdTrayIcon, true))
        return;
    Estring tip = Title;
    if (unreadPrivate > 0)
        tip += " - " + Estring::FromInt(unreadPrivate) + (unreadPrivate == 1 ? " unread private message"
                                                                            : " unread private messages");
    PMSetTrayToolTip(tip.Text());
}
