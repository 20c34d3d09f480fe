// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

// Columns of the Chat page's two lists.
enum CFriendColumn { FriendColOnline = 0, FriendColNick = 1 };
enum CChannelColumn { ChannelColName = 0, ChannelColUsers = 1, ChannelColTopic = 2 };
