// The user pop-up menus: which entries show for a nick, and what they do.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/chat/UserMenuCommand.h"

#include "app/chat/UserInfoDlg.h"
#include "app/host/PeopleHost.h"
#include "app/host/SessionHost.h"
#include "app/resources/ResourceIds.h"
#include "app/session/SessionController.h"
#include "toolkit/PMMenu.h"

bool RunUserMenuCommand(CSessionHost& sessionHost, CPeopleHost& peopleHost, const Estring& nick, ULONG command,
    const CReplyPlace& place)
{
    CSessionController& session = sessionHost.Session();
    switch (command) {
    case CmdUserInfo: {
        PMUserInfoDlg dialog(sessionHost, peopleHost, nick);
        dialog.Process();
        return true;
    }
    case CmdListFiles: peopleHost.ListUserFiles(nick); return true;
    case CmdChat: peopleHost.OpenChatWindow(nick); return true;
    case CmdAddFriend: peopleHost.AddFriend(nick); return true;
    case CmdRemoveFriend: peopleHost.DeleteFriend(nick); return true;
    case CmdIgnore:
        session.NoteForUser(nick, session.IgnoreNick(nick) ? nick + " is ignored" : nick + " is ignored already",
            place);
        return true;
    case CmdUnignore:
        session.NoteForUser(nick,
            session.UnignoreNick(nick) ? nick + " is no longer ignored" : nick + " was not ignored", place);
        return true;
    case CmdPing:
        if (session.PingNick(nick, place))
            session.NoteForUser(nick, "Pinging " + nick, place);
        return true;
    default: return false;
    }
}

bool PopupUserMenu(CSessionHost& sessionHost, CPeopleHost& peopleHost, HWND owner, ULONG menuId, const Estring& nick,
    std::initializer_list<ULONG> checkedItems, const char* heading)
{
    HWND menu = WinLoadMenu(owner, NULLHANDLE, menuId);
    if (!menu)
        return false;
    if (heading && *heading)
        PMAddMenuHeading(menu, heading);
    for (ULONG id : checkedItems)
        WinCheckMenuItem(menu, id, TRUE);
    bool ignored = sessionHost.Session().IsIgnored(nick);
    PMShowMenuItem(menu, CmdIgnore, !ignored);
    PMShowMenuItem(menu, CmdUnignore, ignored);
    bool isFriend = peopleHost.IsFriend(nick);
    PMShowMenuItem(menu, CmdAddFriend, !isFriend);
    PMShowMenuItem(menu, CmdRemoveFriend, isFriend);
    return PMPopupLoadedMenuAtPointer(owner, menu) != FALSE;
}
