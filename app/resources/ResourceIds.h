// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "toolkit/PMTypes.h"

// Resource and control ids of the program's windows, dialogs and menus. The
// numbers are the resource file's: pages, dialogs and menus find their
// controls by them.

// Labels and group frames nobody looks up.
inline constexpr ULONG IdLabel = 0xFFFF;

// Icons and the main window.
inline constexpr ULONG IdProgramIcon = 300;  // also the main window's frame resource
inline constexpr ULONG IdNotebook = 301;
inline constexpr ULONG IdChatIcon = 1046;  // chat and channel windows
inline constexpr ULONG IdOnlinePointer = 1047;

// Shared by several pages and dialogs.
inline constexpr ULONG IdHelpButton = 1013;

// Login page.
inline constexpr ULONG DlgLogin = 200;
inline constexpr ULONG IdLoginLog = 205;
inline constexpr ULONG IdLoginButton = 206;
inline constexpr ULONG IdLogoutButton = 1014;
inline constexpr ULONG IdAccountsButton = 1053;
inline constexpr ULONG IdAccountList = 1059;
inline constexpr ULONG IdServersButton = 1200;

// Search page.
inline constexpr ULONG DlgSearch = 110;
inline constexpr ULONG IdSongEntry = 113;
inline constexpr ULONG IdQualityList = 105;
inline constexpr ULONG IdSpeedList = 108;
inline constexpr ULONG IdCompareEqual = 310;
inline constexpr ULONG IdCompareMin = 307;
inline constexpr ULONG IdCompareMax = 309;
inline constexpr ULONG IdSearchButton = 109;
inline constexpr ULONG IdResultList = 115;
// Narrows the shown results as the user types.
inline constexpr ULONG IdResultFilter = 116;
// The kind of file searched for: MP3 (as ever), other audio, video, pictures or any.
inline constexpr ULONG IdMediaTypeList = 117;
// One tab per search and per browse, above the result list.
inline constexpr ULONG IdResultTabs = 120;
// One row per file however many users offer it.
inline constexpr ULONG IdGroupResults = 121;
// A browse's files as the sharer's folders.
inline constexpr ULONG IdFolderView = 122;

// Transfers page.
inline constexpr ULONG DlgTransfers = 305;
inline constexpr ULONG IdTransferList = 344;
inline constexpr ULONG IdKillButton = 316;
inline constexpr ULONG IdClearButton = 1052;
// The user's own control of downloads (ids 1460-1479 belong to it).
inline constexpr ULONG IdPauseButton = 1460;
inline constexpr ULONG IdResumeButton = 1461;
inline constexpr ULONG IdMoveUpButton = 1462;
inline constexpr ULONG IdMoveDownButton = 1463;

// Chat page.
inline constexpr ULONG DlgChat = 1037;
inline constexpr ULONG IdFriendList = 1041;
inline constexpr ULONG IdFriendEntry = 1018;
inline constexpr ULONG IdAddFriendButton = 1038;
inline constexpr ULONG IdChannelList = 1042;
inline constexpr ULONG IdChannelListButton = 1048;
inline constexpr ULONG IdJoinChannelButton = 1150;
inline constexpr ULONG IdIgnoredList = 1151;
inline constexpr ULONG IdUnignoreButton = 1152;
// A channel joined by its typed name, and the private conversations that
// wait for a window (ids 1400-1419 belong to chat).
inline constexpr ULONG IdJoinNameLabel = 1400;
inline constexpr ULONG IdJoinChannelEntry = 1401;
inline constexpr ULONG IdWaitingChatsButton = 1402;

// Configuration page.
inline constexpr ULONG DlgConfiguration = 317;
inline constexpr ULONG IdLinkSpeedFirst = 322;  // + the link-speed code, 0..10
inline constexpr ULONG IdLinkSpeedLast = 332;
inline constexpr ULONG IdDownloadDirectory = 319;
inline constexpr ULONG IdShareDirectory = 1007;
inline constexpr ULONG IdRecurse = 1075;
inline constexpr ULONG IdListenPort = 335;
inline constexpr ULONG IdFirewalled = 333;
inline constexpr ULONG IdMaxUploads = 1009;
inline constexpr ULONG IdAutoReconnect = 1120;
inline constexpr ULONG IdNotifyPrivate = 1121;
inline constexpr ULONG IdNotifyFriends = 1122;
inline constexpr ULONG IdNotifyDownloads = 1123;
inline constexpr ULONG IdTrayIcon = 1124;
inline constexpr ULONG IdChatTimes = 1125;
inline constexpr ULONG IdRefuseIgnored = 1126;
inline constexpr ULONG IdChatLogging = 1127;
inline constexpr ULONG IdChatLogDirectory = 1128;
inline constexpr ULONG IdEmail = 1130;
inline constexpr ULONG IdShareMedia = 1131;
inline constexpr ULONG IdConfigurationNotes = 1105;

// Accounts dialog.
inline constexpr ULONG DlgAccounts = 1054;
inline constexpr ULONG IdAccountContainer = 1056;
inline constexpr ULONG IdNewAccount = 1058;
inline constexpr ULONG IdDeleteAccount = 1072;

// Account Edit dialog.
inline constexpr ULONG DlgAccountEdit = 1060;
inline constexpr ULONG IdAccountName = 1063;
inline constexpr ULONG IdAccountNick = 206;
inline constexpr ULONG IdAccountPassword = 204;
inline constexpr ULONG IdCreateOnServer = 1071;
inline constexpr ULONG IdDefaultServerRadio = 1068;
inline constexpr ULONG IdOtherServerRadio = 1069;
inline constexpr ULONG IdOtherServerEntry = 1070;
inline constexpr ULONG IdRegisterProgress = 1074;
inline constexpr ULONG IdAccountEditHelp = 1061;
inline constexpr ULONG IdJoinChannels = 1076;  // channels joined after each login

// Password prompt at login, when the stored password cannot be used.
inline constexpr ULONG DlgPasswordPrompt = 1180;
inline constexpr ULONG IdPasswordPromptText = 1181;
inline constexpr ULONG IdPasswordPromptEntry = 1182;

// The Account Edit dialog's service button names the default meta-server's
// host: keep the label and the value together.
inline constexpr const char* DefaultMetaServerLabel = "~Napster (127.0.0.1)";
inline constexpr const char* DefaultMetaServer = "127.0.0.1:8875";

// Server List dialog (modeless) and its Server Edit and Import dialogs.
inline constexpr ULONG DlgServerList = 1201;
inline constexpr ULONG IdServerIntro = 1202;
inline constexpr ULONG IdServerContainer = 1203;
inline constexpr ULONG IdConnectServer = 1204;
inline constexpr ULONG IdAddServer = 1205;
inline constexpr ULONG IdEditServer = 1206;
inline constexpr ULONG IdRemoveServer = 1207;
inline constexpr ULONG IdImportServers = 1208;
inline constexpr ULONG DlgServerEdit = 1210;
inline constexpr ULONG IdServerHost = 1211;
inline constexpr ULONG IdServerPort = 1212;
inline constexpr ULONG IdServerName = 1213;
inline constexpr ULONG IdServerNetwork = 1214;
inline constexpr ULONG DlgServerImport = 1220;
inline constexpr ULONG IdImportFile = 1221;
inline constexpr ULONG IdImportText = 1222;

// User Info dialog.
inline constexpr ULONG DlgUserInfo = 1016;
inline constexpr ULONG IdUserInfoGroup = 1018;
inline constexpr ULONG IdUserLevel = 1027;
inline constexpr ULONG IdOnlineTime = 1028;
inline constexpr ULONG IdUserStatus = 1029;
inline constexpr ULONG IdSharedFiles = 1035;
inline constexpr ULONG IdUserDownloads = 1030;
inline constexpr ULONG IdUserUploads = 1031;
inline constexpr ULONG IdUserClient = 1032;
inline constexpr ULONG IdUserLinkSpeed = 1033;

// Chat and channel windows (controls made by the window itself).
inline constexpr ULONG IdConversation = 200;
inline constexpr ULONG IdChatInput = 201;
inline constexpr ULONG IdChannelUsers = 202;

// Pop-up menus.
inline constexpr ULONG MenuSearchResult = 1010;
inline constexpr ULONG MenuTransfer = 1036;
inline constexpr ULONG MenuFriend = 1043;
inline constexpr ULONG MenuChannelUser = 1049;

// Menu commands.
inline constexpr ULONG CmdSortByName = 501;
inline constexpr ULONG CmdSortBySize = 502;
inline constexpr ULONG CmdSortBySpeed = 503;
inline constexpr ULONG CmdSortByBitRate = 504;
inline constexpr ULONG CmdSortByNick = 506;
inline constexpr ULONG CmdUserInfo = 1012;
inline constexpr ULONG CmdDownloadResult = 1015;
inline constexpr ULONG CmdListFiles = 1010;
inline constexpr ULONG CmdAddFriend = 1046;
inline constexpr ULONG CmdChat = 1044;
inline constexpr ULONG CmdDeleteFriend = 1045;
inline constexpr ULONG CmdIgnore = 1140;
inline constexpr ULONG CmdUnignore = 1141;
inline constexpr ULONG CmdPing = 1142;
inline constexpr ULONG CmdRemoveFriend = 1143;
inline constexpr ULONG CmdRetryTransfer = 1160;
inline constexpr ULONG CmdRemoveTransfer = 1161;
inline constexpr ULONG CmdFindSources = 1162;
inline constexpr ULONG CmdOpenFolder = 1163;
inline constexpr ULONG CmdCopyFileName = 1164;
inline constexpr ULONG CmdDownloadFolder = 1165;
inline constexpr ULONG CmdWishlist = 1166;
inline constexpr ULONG CmdWishlistDownload = 1167;
inline constexpr ULONG CmdPauseTransfer = 1470;
inline constexpr ULONG CmdResumeTransfer = 1471;
inline constexpr ULONG CmdMoveUp = 1472;
inline constexpr ULONG CmdMoveDown = 1473;
// The transfer limits on the Configuration page.
inline constexpr ULONG IdMaxDownloads = 1170;
inline constexpr ULONG IdMaxDownloadsPerUser = 1171;
inline constexpr ULONG IdMaxUploadsPerUser = 1172;
inline constexpr ULONG IdRetryLimit = 1173;
inline constexpr ULONG IdUploadRate = 1174;
inline constexpr ULONG IdDownloadRate = 1175;
// The MAX_RESULTS of a search, on the Configuration page.
inline constexpr ULONG IdSearchResults = 1185;
// The User Info dialog's ping.
inline constexpr ULONG IdUserInfoPing = 1620;
inline constexpr ULONG IdUserPingTime = 1621;
// The Configuration page's "Browse..." buttons, one per directory field.
inline constexpr ULONG IdBrowseDownloadDir = 1625;
inline constexpr ULONG IdBrowseShareDir = 1626;
inline constexpr ULONG IdBrowseChatLogDir = 1627;
// The Configuration page's button that looks at the shares again.
inline constexpr ULONG IdRescanShares = 1628;
