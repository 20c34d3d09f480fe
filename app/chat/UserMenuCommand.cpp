// The entries of the user pop-up menus: chat, user info, list files, ignore, ping.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/chat/UserMenuCommand.h"

#include "app/chat/UserInfoDlg.h"
#include "app/host/PageHost.h"
#include "app/host/SocialHost.h"
#include "app/resources/ResourceIds.h"

// True means that the command was recognised, not that it changed anything: the results of
// AddFriend, IgnoreNick and PingNick are dropped.
bool RunUserMenuCommand(CPageHost* main, const Estring& nick, ULONG command)
{
    switch (command) {
    case CmdUserInfo: {
        // The dialog can live on the stack because Process is modal and the query thread works on
        // its own copy of the nick and handles.
        PMUserInfoDlg dialog(main, nick);
        dialog.Process();
        return true;
    }
    case CmdListFiles: main->ListUserFiles(nick); return true;
    case CmdChat: main->OpenChatWindow(nick); return true;
    case CmdAddFriend: main->AddFriend(nick); return true;
    case CmdIgnore: main->Social().IgnoreNick(nick); return true;
    case CmdUnignore: main->Social().UnignoreNick(nick); return true;
    case CmdPing: main->Social().PingNick(nick); return true;
    default: return false;
    }
}
