// The pop-up menus.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/resources/ResourceIds.h"
#include "app/resources/Resources.h"

namespace {

const PMMenuItemTemplate searchResultItems[] = {
    {CmdDownloadResult, "~Download"},
    {CmdDownloadFolder, "Download f~older"},
    {0, "", MIS_SEPARATOR},
    {CmdSortByName, "Sort by ~file name"},
    {CmdSortBySize, "Sort by ~size"},
    {CmdSortBySpeed, "Sort by line s~peed"},
    {CmdSortByBitRate, "Sort by bit ~rate"},
    {CmdSortByNick, "Sort by ~nick"},
    {0, "", MIS_SEPARATOR},
    {CmdWishlist, "Keep the search in the ~wishlist"},
    {CmdWishlistDownload, "Keep it and download new ~matches"},
    {0, "", MIS_SEPARATOR},
    {CmdUserInfo, "~User info"},
    {CmdListFiles, "~List user's files"},
    {CmdAddFriend, "~Add to friends list"},
    {CmdRemoveFriend, "R~emove from friends list"},
    {CmdChat, "~Chat"},
    {CmdIgnore, "~Ignore"},
    {CmdUnignore, "Un~ignore"},
    {CmdPing, "Pin~g"},
};

const PMMenuItemTemplate transferItems[] = {
    {CmdRetryTransfer, "~Retry"},
    {CmdPauseTransfer, "~Pause"},
    {CmdResumeTransfer, "Re~sume"},
    {CmdMoveUp, "Mo~ve up"},
    {CmdMoveDown, "Move ~down"},
    {CmdRemoveTransfer, "Re~move"},
    {CmdFindSources, "~Find other sources"},
    {CmdOpenFolder, "~Open containing folder"},
    {CmdCopyFileName, "Copy file ~name"},
    {0, "", MIS_SEPARATOR},
    {CmdUserInfo, "~User info"},
    {CmdListFiles, "~List user's files"},
    {CmdAddFriend, "~Add to friends list"},
    {CmdRemoveFriend, "R~emove from friends list"},
    {CmdChat, "~Chat"},
    {CmdIgnore, "~Ignore"},
    {CmdUnignore, "Un~ignore"},
    {CmdPing, "Pin~g"},
};

// Every menu on a user lists the entries about the user in one order: user
// info, files, friends list, chat, ignore, ping. Of the pairs Add/Remove and
// Ignore/Unignore only the one that applies is shown, so each pair shares
// its place and its letter.
const PMMenuItemTemplate friendItems[] = {
    {CmdUserInfo, "~User info"},
    {CmdListFiles, "~List files"},
    {CmdDeleteFriend, "~Delete"},
    {CmdChat, "~Chat"},
    {CmdIgnore, "~Ignore"},
    {CmdUnignore, "Un~ignore"},
    {CmdPing, "Pin~g"},
};

const PMMenuItemTemplate channelUserItems[] = {
    {CmdUserInfo, "~User info"},
    {CmdListFiles, "~List user's files"},
    {CmdAddFriend, "~Add to friends list"},
    {CmdRemoveFriend, "R~emove from friends list"},
    {CmdChat, "~Chat"},
    {CmdIgnore, "~Ignore"},
    {CmdUnignore, "Un~ignore"},
    {CmdPing, "Pin~g"},
};

// Menu ids and command ids are separate sets: 1010 is both MenuSearchResult and CmdListFiles.
const PMMenuTemplate menus[] = {
    {MenuSearchResult, searchResultItems},
    {MenuTransfer, transferItems},
    {MenuFriend, friendItems},
    {MenuChannelUser, channelUserItems},
};

}  // namespace

std::span<const PMMenuTemplate> PopupMenuTemplates() { return menus; }
