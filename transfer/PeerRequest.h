// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <string>

class NetTcpSocket;

// What a peer opens a connection to the upload server with. Other clients
// send the word and the line after it microseconds apart, so both often
// come in one receive; strict clients pause and the word comes alone.
enum class PeerWord {
    Unknown,
    Get,       // a download of one of our files: GET, then nick "name" offset
    Send,      // a push to us: SEND, then nick "name" size
    GetList,   // a direct browse of our files
    SendList,  // a firewalled peer pushing its file list: SENDLIST nick
};

struct PeerRequest {
    PeerWord word = PeerWord::Unknown;
    std::string received;  // every byte read so far, for the log
    std::string rest;      // what came after the word: the start of the line
};

// Reads the first word: one receive, more only while what came is still
// the start of a word. The socket's error number, or 0 (then the request's
// word may still be Unknown).
int ReadPeerWord(NetTcpSocket& connection, PeerRequest& request);

// True when the text holds the three fields of a request line: a nick, a
// name (quoted, or one word) and, after a space, the last field (the offset
// or the size; its value is checked by whoever reads it).
bool RequestLineComplete(const std::string& line);

// Completes the request line that starts with line, receiving while it is
// not whole. Once it is, bytes that follow within settleMs still belong to
// it (the number may have been split). 0, or the socket's error number;
// a line that grows past maxLength is taken as it is.
int ReadRequestLine(NetTcpSocket& connection, std::string& line, int settleMs, size_t maxLength = 4096);
