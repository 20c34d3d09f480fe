// The modal dialogs' templates and the chat windows' layouts.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/resources/ResourceIds.h"
#include "app/resources/Resources.h"
#include "toolkit/PMMessages.h"

namespace {

using K = PMControlKind;

// Holds, as constant data, the layouts of the Accounts, Account Edit and User Info dialogs and of
// the chat and channel windows. The dialogs' control arrays are joined to an id, a title and a
// size in the dialogs table, which ModalDialogTemplates returns; the two window layouts are
// returned bare, because those windows make the controls themselves. Positions count from the
// bottom left, so a larger y is nearer the top.
const PMControlTemplate accountsControls[] = {
    {K::Container, IdAccountContainer, "", 6, 26, 248, 118, WS_TABSTOP},
    {K::PushButton, DID_OK, "D~one", 6, 6, 44, 14, BS_DEFAULT | WS_TABSTOP},
    {K::PushButton, IdNewAccount, "~New", 54, 6, 44, 14, WS_TABSTOP},
    {K::PushButton, IdDeleteAccount, "~Delete", 102, 6, 44, 14, WS_TABSTOP},
    {K::PushButton, IdHelpButton, "~Help", 210, 6, 44, 14, BS_HELP | WS_TABSTOP},
};

const PMControlTemplate accountEditControls[] = {
    {K::Static, IdLabel, "~Account name", 6, 148, 60, 9},
    {K::EntryField, IdAccountName, "", 70, 147, 154, 12, WS_TABSTOP, 60},
    {K::Static, IdLabel, "N~ick", 6, 132, 60, 9},
    {K::EntryField, IdAccountNick, "", 70, 131, 100, 12, WS_TABSTOP, 30},
    {K::Static, IdLabel, "~Password", 6, 116, 60, 9},
    {K::EntryField, IdAccountPassword, "", 70, 115, 100, 12, ES_UNREADABLE | WS_TABSTOP, 30},
    {K::CheckBox, IdCreateOnServer, "~Create on server", 70, 100, 110, 10, WS_TABSTOP},
    {K::Static, IdLabel, "~Join channels", 6, 85, 60, 9},
    {K::EntryField, IdJoinChannels, "", 70, 84, 154, 12, WS_TABSTOP, 256},
    {K::GroupBox, IdLabel, "Server", 6, 36, 218, 44},
    {K::RadioButton, IdDefaultServerRadio, DefaultMetaServerLabel, 12, 58, 200, 10, WS_GROUP | WS_TABSTOP},
    {K::RadioButton, IdOtherServerRadio, "~Other", 12, 42, 40, 10},
    {K::EntryField, IdOtherServerEntry, "", 56, 41, 160, 12, WS_TABSTOP, 100},
    {K::Static, IdRegisterProgress, "", 6, 24, 218, 9},
    {K::PushButton, DID_OK, "O~K", 6, 6, 44, 14, BS_DEFAULT | WS_TABSTOP},
    {K::PushButton, DID_CANCEL, "Canc~el", 54, 6, 44, 14, WS_TABSTOP},
    {K::PushButton, IdAccountEditHelp, "~Help", 180, 6, 44, 14, BS_HELP | WS_TABSTOP},
};

const PMControlTemplate serverListControls[] = {
    {K::MLE, IdServerIntro, "", 6, 150, 368, 52, MLS_READONLY | MLS_WORDWRAP},
    {K::Container, IdServerContainer, "", 6, 26, 368, 120, WS_TABSTOP},
    {K::PushButton, IdConnectServer, "~Connect", 6, 6, 44, 14, BS_DEFAULT | WS_TABSTOP},
    {K::PushButton, IdAddServer, "~Add", 54, 6, 44, 14, WS_TABSTOP},
    {K::PushButton, IdEditServer, "~Edit", 102, 6, 44, 14, WS_TABSTOP},
    {K::PushButton, IdRemoveServer, "~Remove", 150, 6, 44, 14, WS_TABSTOP},
    {K::PushButton, IdImportServers, "~Import", 198, 6, 44, 14, WS_TABSTOP},
    {K::PushButton, DID_OK, "Cl~ose", 246, 6, 44, 14, WS_TABSTOP},
    {K::PushButton, IdHelpButton, "~Help", 330, 6, 44, 14, BS_HELP | WS_TABSTOP},
};

const PMControlTemplate serverEditControls[] = {
    {K::Static, IdLabel, "~Host", 6, 84, 40, 9},
    {K::EntryField, IdServerHost, "", 50, 83, 144, 12, WS_TABSTOP, 100},
    {K::Static, IdLabel, "~Port", 6, 68, 40, 9},
    {K::EntryField, IdServerPort, "", 50, 67, 40, 12, WS_TABSTOP, 5},
    {K::Static, IdLabel, "~Name", 6, 52, 40, 9},
    {K::EntryField, IdServerName, "", 50, 51, 144, 12, WS_TABSTOP, 60},
    {K::Static, IdLabel, "Ne~twork", 6, 36, 40, 9},
    {K::EntryField, IdServerNetwork, "", 50, 35, 144, 12, WS_TABSTOP, 60},
    {K::PushButton, DID_OK, "O~K", 6, 6, 44, 14, BS_DEFAULT | WS_TABSTOP},
    {K::PushButton, DID_CANCEL, "Canc~el", 54, 6, 44, 14, WS_TABSTOP},
};

const PMControlTemplate passwordPromptControls[] = {
    {K::Static, IdPasswordPromptText, "", 6, 46, 218, 40, DT_WORDBREAK},
    {K::Static, IdLabel, "~Password", 6, 28, 60, 9},
    {K::EntryField, IdPasswordPromptEntry, "", 70, 27, 100, 12, ES_UNREADABLE | WS_TABSTOP, 30},
    {K::PushButton, DID_OK, "O~K", 6, 6, 44, 14, BS_DEFAULT | WS_TABSTOP},
    {K::PushButton, DID_CANCEL, "Canc~el", 54, 6, 44, 14, WS_TABSTOP},
};

const PMControlTemplate serverImportControls[] = {
    {K::Static, IdLabel, "~File", 6, 148, 30, 9},
    {K::EntryField, IdImportFile, "", 40, 147, 214, 12, WS_TABSTOP, 256},
    {K::Static, IdLabel, "Or paste the list, a server a line (host:port name):", 6, 132, 248, 9},
    {K::MLE, IdImportText, "", 6, 26, 248, 102, MLS_WORDWRAP | WS_TABSTOP},
    {K::PushButton, DID_OK, "~Import", 6, 6, 44, 14, BS_DEFAULT | WS_TABSTOP},
    {K::PushButton, DID_CANCEL, "Canc~el", 54, 6, 44, 14, WS_TABSTOP},
};

const PMControlTemplate userInfoControls[] = {
    {K::GroupBox, IdUserInfoGroup, "Nick", 6, 26, 188, 144},
    {K::Static, IdLabel, "~User level", 14, 148, 60, 9},
    {K::EntryField, IdUserLevel, "", 80, 147, 104, 12, ES_READONLY},
    {K::Static, IdLabel, "~Online time", 14, 134, 60, 9},
    {K::EntryField, IdOnlineTime, "", 80, 133, 104, 12, ES_READONLY},
    {K::Static, IdLabel, "~Status", 14, 120, 60, 9},
    {K::EntryField, IdUserStatus, "", 80, 119, 104, 12, ES_READONLY},
    {K::Static, IdLabel, "S~hared files", 14, 106, 60, 9},
    {K::EntryField, IdSharedFiles, "", 80, 105, 104, 12, ES_READONLY},
    {K::Static, IdLabel, "~Downloads", 14, 92, 60, 9},
    {K::EntryField, IdUserDownloads, "", 80, 91, 104, 12, ES_READONLY},
    {K::Static, IdLabel, "U~ploads", 14, 78, 60, 9},
    {K::EntryField, IdUserUploads, "", 80, 77, 104, 12, ES_READONLY},
    {K::Static, IdLabel, "~Client", 14, 64, 60, 9},
    {K::EntryField, IdUserClient, "", 80, 63, 104, 12, ES_READONLY},
    {K::Static, IdLabel, "~Link speed", 14, 50, 60, 9},
    {K::EntryField, IdUserLinkSpeed, "", 80, 49, 104, 12, ES_READONLY},
    {K::Static, IdLabel, "~Round trip", 14, 36, 60, 9},
    {K::EntryField, IdUserPingTime, "", 80, 35, 104, 12, ES_READONLY},
    {K::PushButton, DID_OK, "O~K", 46, 6, 44, 14, BS_DEFAULT | WS_TABSTOP},
    {K::PushButton, IdUserInfoPing, "Pin~g", 110, 6, 44, 14, WS_TABSTOP},
};

const PMDialogTemplate dialogs[] = {
    {DlgAccounts, "Accounts", 0, 0, 260, 150, 0, accountsControls},
    {DlgAccountEdit, "Account Edit", 0, 0, 230, 166, 0, accountEditControls},
    {DlgUserInfo, "User Info", 0, 0, 200, 176, 0, userInfoControls},
    {DlgServerList, "Servers", 0, 0, 380, 208, 0, serverListControls},
    {DlgServerEdit, "Server", 0, 0, 200, 102, 0, serverEditControls},
    {DlgServerImport, "Import Servers", 0, 0, 260, 166, 0, serverImportControls},
    {DlgPasswordPrompt, "Password", 0, 0, 230, 92, 0, passwordPromptControls},
};

// Chat window: input along the bottom, conversation above it.
const PMControlTemplate chatLayout[] = {
    {K::EntryField, IdChatInput, "", 4, 4, 192, 8, WS_TABSTOP, 256},
    {K::MLE, IdConversation, "", 4, 16, 192, 100, MLS_READONLY | MLS_WORDWRAP},
};

// Channel window: input along the bottom, users left, conversation right.
const PMControlTemplate channelLayout[] = {
    {K::EntryField, IdChatInput, "", 4, 4, 272, 8, WS_TABSTOP, 256},
    {K::Container, IdChannelUsers, "", 4, 16, 80, 120},
    {K::MLE, IdConversation, "", 88, 16, 188, 120, MLS_READONLY | MLS_WORDWRAP},
};

}  // namespace

std::span<const PMDialogTemplate> ModalDialogTemplates() { return dialogs; }
std::span<const PMControlTemplate> ChatWindowLayout() { return chatLayout; }
// Shares IdChatInput and IdConversation with the chat layout, so the same lookups work in both
// kinds of window.
std::span<const PMControlTemplate> ChannelWindowLayout() { return channelLayout; }
