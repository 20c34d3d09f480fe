#include "app/chat/UserMenuCommand.h"

#include "app/mainwindow/QuendrixMainDlg.h"
#include "app/resources/ResourceIds.h"
#include "app/chat/UserInfoDlg.h"

bool RunUserMenuCommand(CQuendrixMainDlg* main, const Estring& nick, ULONG command)
{
    switch (command) {
    case CmdUserInfo: {
        PMUserInfoDlg dialog(main, nick);
        dialog.Process();
        return true;
    }
    case CmdListFiles:
        main->ListUserFiles(nick);
        return true;
    case CmdChat:
        main->OpenChatWindow(nick);
        return true;
    case CmdAddFriend:
        main->ChatPage().AddFriend(nick);
        return true;
    case CmdIgnore:
        main->IgnoreNick(nick);
        return true;
    case CmdUnignore:
        main->UnignoreNick(nick);
        return true;
    case CmdPing:
        main->PingNick(nick);
        return true;
    default:
        return false;
    }
}
