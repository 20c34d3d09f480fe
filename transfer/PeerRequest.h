// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <string>

#include "transfer/PeerRequestParser.h"

class NetTcpSocket;

// Reads the first word: one receive, more only while what came is still
// the start of a word (ParsePeerWord). The socket's error number, or 0
// (then the request's word may still be Unknown).
int ReadPeerWord(NetTcpSocket& connection, PeerRequest& request);

// Completes the request line that starts with line, receiving while it is
// not whole. Once it is, bytes that follow within settleMs still belong to
// it (the number may have been split). 0, or the socket's error number;
// a line that grows past maxLength is taken as it is.
int ReadRequestLine(NetTcpSocket& connection, std::string& line, int settleMs, size_t maxLength = 4096);
