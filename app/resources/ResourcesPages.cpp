// The notebook pages' dialog templates.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/resources/ResourceIds.h"
#include "app/resources/Resources.h"
#include "toolkit/PMMessages.h"

// The notebook pages. A page is stretched to the notebook's page area; its
// controls keep their distance from the bottom edge, so every page has its
// buttons along the bottom and the list that grows above them (the main
// window stretches the lists, the Configuration page keeps its controls at
// the top itself).

namespace {

using K = PMControlKind;

const PMControlTemplate loginControls[] = {
    {K::MLE, IdLoginLog, "", 6, 26, 348, 138, MLS_READONLY | MLS_WORDWRAP},
    {K::Static, 1073, "Acc~ount", 6, 8, 34, 10},
    {K::DropDownList, IdAccountList, "", 42, 6, 94, 14, WS_TABSTOP},
    {K::PushButton, IdLoginButton, "Log~in", 140, 6, 40, 14, BS_DEFAULT | WS_TABSTOP},
    {K::PushButton, IdLogoutButton, "Logo~ut", 183, 6, 40, 14, WS_TABSTOP},
    {K::PushButton, IdAccountsButton, "~Accounts", 226, 6, 44, 14, WS_TABSTOP},
    {K::PushButton, IdServersButton, "Se~rvers", 273, 6, 40, 14, WS_TABSTOP},
    {K::PushButton, IdHelpButton, "~Help", 316, 6, 38, 14, BS_HELP | WS_TABSTOP},
};

const PMControlTemplate searchControls[] = {
    {K::TabBar, IdResultTabs, "", 6, 150, 244, 14, WS_TABSTOP},
    {K::CheckBox, IdGroupResults, "~Group", 254, 151, 44, 12, WS_TABSTOP},
    {K::CheckBox, IdFolderView, "Fol~ders", 302, 151, 52, 12, WS_TABSTOP},
    {K::Container, IdResultList, "", 6, 44, 348, 106, WS_TABSTOP},
    {K::Static, 101, "S~ong", 6, 26, 24, 10},
    {K::EntryField, IdSongEntry, "", 32, 25, 96, 12, WS_TABSTOP, 100},
    {K::DropDownList, IdMediaTypeList, "", 132, 24, 52, 14, WS_TABSTOP},
    {K::Static, 104, "~Quality", 188, 26, 30, 10},
    {K::DropDownList, IdQualityList, "", 220, 24, 40, 14, WS_TABSTOP},
    {K::Static, 103, "S~peed", 266, 26, 28, 10},
    {K::DropDownList, IdSpeedList, "", 296, 24, 58, 14, WS_TABSTOP},
    {K::RadioButton, IdCompareEqual, "~Equal", 32, 6, 40, 12, WS_GROUP | WS_TABSTOP},
    {K::RadioButton, IdCompareMin, "~Min", 74, 6, 34, 12},
    {K::RadioButton, IdCompareMax, "Ma~x", 110, 6, 34, 12},
    {K::Static, 102, "F~ilter", 150, 8, 24, 10},
    {K::EntryField, IdResultFilter, "", 176, 7, 74, 12, WS_TABSTOP, 100},
    {K::PushButton, IdSearchButton, "Sea~rch", 256, 5, 50, 14, BS_DEFAULT | WS_TABSTOP},
    {K::PushButton, IdHelpButton, "~Help", 312, 5, 42, 14, BS_HELP | WS_TABSTOP},
};

const PMControlTemplate transfersControls[] = {
    {K::Container, IdTransferList, "", 6, 26, 348, 138, WS_TABSTOP},
    {K::PushButton, IdKillButton, "~Kill", 6, 6, 44, 14, WS_TABSTOP},
    {K::PushButton, IdClearButton, "Cl~ear", 54, 6, 44, 14, WS_TABSTOP},
    {K::PushButton, IdPauseButton, "~Pause", 102, 6, 44, 14, WS_TABSTOP},
    {K::PushButton, IdResumeButton, "~Resume", 150, 6, 44, 14, WS_TABSTOP},
    {K::PushButton, IdMoveUpButton, "Move ~up", 198, 6, 46, 14, WS_TABSTOP},
    {K::PushButton, IdMoveDownButton, "Move ~down", 248, 6, 56, 14, WS_TABSTOP},
    {K::PushButton, IdHelpButton, "~Help", 312, 6, 42, 14, BS_HELP | WS_TABSTOP},
};

const PMControlTemplate chatControls[] = {
    {K::Container, IdFriendList, "", 6, 26, 114, 138, WS_TABSTOP},
    {K::Container, IdChannelList, "", 126, 44, 228, 120, WS_TABSTOP},
    {K::Static, IdJoinNameLabel, "C~hannel", 126, 28, 34, 10},
    {K::EntryField, IdJoinChannelEntry, "", 162, 27, 60, 12, WS_TABSTOP, 64},
    {K::PushButton, IdWaitingChatsButton, "No conversations ~waiting", 226, 26, 128, 14, WS_TABSTOP},
    {K::Static, 1040, "Nic~k", 6, 8, 20, 10},
    {K::EntryField, IdFriendEntry, "", 28, 7, 58, 12, WS_TABSTOP, 32},
    {K::PushButton, IdAddFriendButton, "~Add", 90, 6, 30, 14, BS_DEFAULT | WS_TABSTOP},
    {K::PushButton, IdChannelListButton, "~Get channel list", 126, 6, 70, 14, WS_TABSTOP},
    {K::PushButton, IdJoinChannelButton, "~Join", 200, 6, 34, 14, WS_TABSTOP},
    {K::Static, 1153, "~Ignored", 238, 8, 32, 10},
    {K::DropDownList, IdIgnoredList, "", 272, 6, 42, 14, WS_TABSTOP},
    {K::PushButton, IdUnignoreButton, "U~nignore", 316, 6, 38, 14, WS_TABSTOP},
};

// Link speeds in code order: id IdLinkSpeedFirst + code. Every control has
// an id of its own: the page moves them all to keep them at its top.
const PMControlTemplate configurationControls[] = {
    {K::GroupBox, 1100, "Link Speed", 6, 72, 124, 92},
    {K::RadioButton, 322, "~Unknown", 12, 140, 54, 10, WS_GROUP | WS_TABSTOP},
    {K::RadioButton, 323, "1~4.4k", 12, 128, 54, 10},
    {K::RadioButton, 324, "~28.8k", 12, 116, 54, 10},
    {K::RadioButton, 325, "33.3k", 12, 104, 54, 10},
    {K::RadioButton, 326, "~56k", 12, 92, 54, 10},
    {K::RadioButton, 327, "~64k", 12, 80, 54, 10},
    {K::RadioButton, 328, "12~8k", 70, 140, 54, 10},
    {K::RadioButton, 329, "Cable", 70, 128, 54, 10},
    {K::RadioButton, 330, "DSL", 70, 116, 54, 10},
    {K::RadioButton, 331, "T~1", 70, 104, 54, 10},
    {K::RadioButton, 332, "T~3", 70, 92, 54, 10},
    {K::Static, 1101, "~Download directory", 140, 154, 120, 9},
    {K::EntryField, IdDownloadDirectory, "", 140, 142, 164, 12, WS_TABSTOP, 256},
    {K::PushButton, IdBrowseDownloadDir, "Browse...", 308, 141, 46, 14, WS_TABSTOP},
    {K::Static, 1102, "Sha~re directory", 140, 128, 120, 9},
    {K::EntryField, IdShareDirectory, "", 140, 116, 164, 12, WS_TABSTOP, 256},
    {K::PushButton, IdBrowseShareDir, "Browse...", 308, 115, 46, 14, WS_TABSTOP},
    {K::CheckBox, IdRecurse, "Recurse su~bdirectories", 140, 102, 140, 10, WS_TABSTOP},
    {K::PushButton, IdRescanShares, "Rescan", 308, 100, 46, 14, WS_TABSTOP},
    // Above "Max uploads"'s row: the row of the share directory has no room left.
    {K::CheckBox, IdShareMedia, "Share all media", 246, 75, 82, 10, WS_TABSTOP},
    {K::Static, 1103, "Liste~n port", 140, 86, 52, 9},
    {K::EntryField, IdListenPort, "", 196, 85, 40, 12, WS_TABSTOP, 32},
    {K::CheckBox, IdFirewalled, "Behind firewall", 246, 86, 90, 10, WS_TABSTOP},
    {K::Static, 1104, "Ma~x uploads", 140, 70, 52, 9},
    {K::SpinButton, IdMaxUploads, "", 196, 68, 40, 12, WS_TABSTOP, 0, 0, 1000},
    {K::PushButton, IdHelpButton, "~Help", 312, 60, 42, 14, BS_HELP | WS_TABSTOP},
    {K::CheckBox, IdAutoReconnect, "Reconnect ~automatically", 6, 48, 124, 10, WS_TABSTOP},
    {K::CheckBox, IdNotifyPrivate, "Notify: private ~messages", 6, 36, 124, 10, WS_TABSTOP},
    {K::CheckBox, IdNotifyFriends, "N~otify: friends online", 6, 24, 124, 10, WS_TABSTOP},
    {K::CheckBox, IdNotifyDownloads, "Notify: do~wnloads", 6, 12, 124, 10, WS_TABSTOP},
    {K::CheckBox, IdTrayIcon, "Tray ~icon", 140, 48, 60, 10, WS_TABSTOP},
    {K::CheckBox, IdChatTimes, "Chat line times", 206, 48, 80, 10, WS_TABSTOP},
    {K::CheckBox, IdRefuseIgnored, "Refuse u~ploads to ignored users", 140, 36, 170, 10, WS_TABSTOP},
    {K::CheckBox, IdChatLogging, "Lo~g chats in", 140, 24, 62, 10, WS_TABSTOP},
    {K::EntryField, IdChatLogDirectory, "", 204, 23, 100, 12, WS_TABSTOP, 256},
    {K::PushButton, IdBrowseChatLogDir, "Browse...", 308, 22, 46, 13, WS_TABSTOP},
    {K::Static, 1129, "~E-mail", 140, 11, 30, 9},
    {K::EntryField, IdEmail, "", 172, 10, 120, 12, WS_TABSTOP, 100},
    // Below the controls: the page has room there (it keeps its controls at its top).
    {K::Static, 1176, "~Queued downloads at once", 6, -4, 110, 9},
    {K::SpinButton, IdMaxDownloads, "", 118, -6, 40, 12, WS_TABSTOP, 0, 0, 1000},
    {K::Static, 1177, "b~y user", 166, -4, 84, 9},
    {K::SpinButton, IdMaxDownloadsPerUser, "", 252, -6, 40, 12, WS_TABSTOP, 0, 0, 1000},
    {K::Static, 1178, "Uploads per user (~0: all)", 6, -20, 110, 9},
    {K::SpinButton, IdMaxUploadsPerUser, "", 118, -22, 40, 12, WS_TABSTOP, 0, 0, 1000},
    {K::Static, 1179, "Gi~ve up after tries", 166, -20, 84, 9},
    {K::SpinButton, IdRetryLimit, "", 252, -22, 40, 12, WS_TABSTOP, 0, 0, 10000},
    // One label for both caps: the page has no letter left for a second.
    {K::Static, 1180, "Speed caps ~KB/s, up / down (0: none)", 6, -36, 150, 9},
    {K::SpinButton, IdUploadRate, "", 160, -38, 48, 12, WS_TABSTOP, 0, 0, 1000000},
    {K::SpinButton, IdDownloadRate, "", 214, -38, 48, 12, WS_TABSTOP, 0, 0, 1000000},
    // No letter is left on the page for it.
    {K::Static, 1186, "Search results to ask for", 6, -52, 110, 9},
    {K::SpinButton, IdSearchResults, "", 118, -54, 48, 12, WS_TABSTOP, 0, 1, 10000},
    {K::Static, IdConfigurationNotes, "", 6, -94, 348, 34, DT_WORDBREAK},
};

// The pages share one size, so the notebook can show any of them in the same area. The
// Configuration page also has controls at negative y, below its nominal bottom edge. They come
// into view only on a taller page whose controls have been moved up with the top: the lowest, the
// notes at y -78, needs 170 + 78 = 248 units of height to show in full. Its link speeds are found
// by arithmetic, code 10 giving 322 + 10 = 332, the T3 button, so those ids must stay consecutive.
const PMDialogTemplate pages[] = {
    {DlgLogin, "Login", 0, 0, 360, 170, 0, loginControls},
    {DlgSearch, "Search", 0, 0, 360, 170, 0, searchControls},
    {DlgTransfers, "Transfers", 0, 0, 360, 170, 0, transfersControls},
    {DlgChat, "Chat", 0, 0, 360, 170, 0, chatControls},
    {DlgConfiguration, "Configuration", 0, 0, 360, 170, 0, configurationControls},
};

}  // namespace

// Returns a view of a static array, valid for as long as the program runs; the caller owns nothing
// and has nothing to free.
std::span<const PMDialogTemplate> PageDialogTemplates() { return pages; }
