// SPDX-License-Identifier: GPL-2.0-or-later
// The file-transfer side of the independent peer: downloading with GET,
// pushing with SEND and browsing directly, as other Napster clients do it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/peer/PeerSocket.h"

namespace testpeer {

// How the first word and the request line leave the peer.
enum class Shape {
    WordAlone,  // the word, a pause, the line: what strict clients do
    Together,   // word and line in one write, so in one segment
    Pieces,     // the word with the nick, then the name in two parts, then the number
};

// Sends the word and the line in the shape.
bool SendRequest(PeerSocket& socket, const std::string& word, const std::string& line, Shape shape);

// The line of a GET or SEND: nick "name" number, with the name's bytes as given.
std::string RequestLine(const std::string& nick, const std::string& wireName, long long number);

struct GetResult {
    std::string greeting;  // "1" from a sharer
    bool sized = false;    // the reply started with the size
    long long size = 0;
    std::string data;     // the bytes after the size
    std::string refusal;  // the reply when it did not start with digits
};

// Downloads from a sharer's data port: greeting, request, size, data to the close.
GetResult GetFile(int port, const std::string& nick, const std::string& wireName, long long offset, Shape shape);

struct PushResult {
    std::string greeting;
    std::string offsetReply;  // the downloader's offset, "" when it closed
    bool sentData = false;
};

// Pushes a file to a downloader (the peer plays the firewalled sharer):
// greeting, SEND with the announcement, the offset, the content from there.
PushResult PushFile(int port, const std::string& nick, const std::string& wireName, const std::string& content,
    Shape shape);

// The sharer's side of one GET, run on a listener of the peer's own.
struct SharerScript {
    std::string content;
    std::string refusal;           // sent instead of the size when not empty
    size_t closeAfter = SIZE_MAX;  // data bytes sent before closing early
    int pauseEveryKiB = 0;         // ms of pause after each KiB: a slow sharer
    int firstReadAfterMs = 0;      // a late first receive: a downloader's pause shows
};
struct ServedGet {
    std::string word;        // what came before the line ("GET")
    std::string line;        // the request line as it came
    bool wordAlone = false;  // the first receive held the word and nothing more
    bool served = false;
};
// Accepts one connection, greets, reads the word and the line and answers.
ServedGet ServeOneGet(PeerListener& listener, const SharerScript& script, int timeoutMs = 10000);

// The downloader's side of a push: a firewalled sharer connects to the
// listener; greeting, SEND with the announcement, the offset, the data.
struct ReceivedPush {
    std::string announcement;  // the line after SEND
    std::string data;          // everything after the offset, to the close
    bool wordAlone = false;    // the first receive held SEND and nothing more
    bool ok = false;           // SEND and a whole announcement came
};
// firstReadAfterMs: the first receive comes that late, so that a sharer's
// pause after SEND shows.
ReceivedPush ReceivePush(PeerListener& listener, long long offset, int timeoutMs = 10000, int firstReadAfterMs = 0);

struct BrowseResult {
    bool ok = false;                 // greeting (or SENDLIST), nick, lines and the closing blank line
    std::string nick;                // the browsed client's nick line
    std::vector<std::string> lines;  // one per file, without the line feed
};

// A direct browse of the client listening on port: "1", GETLIST, the list.
BrowseResult BrowseDirect(int port, int timeoutMs = 10000);
// The firewalled side of a direct browse: the browsed client connects to
// the listener, says SENDLIST and its nick, then sends the list.
BrowseResult ReceiveSendList(PeerListener& listener, int timeoutMs = 10000);
// The browsed side of a direct browse: accepts one connection, greets,
// and on GETLIST sends the nick line, the lines and the closing empty
// line, then closes. False when no GETLIST came.
bool ServeList(PeerListener& listener, const std::string& nick, const std::vector<std::string>& lines,
    int timeoutMs = 10000);

// The fields of one list line (the form of a share message): name, md5,
// size, bit rate, frequency, seconds. Empty when the line does not parse.
std::vector<std::string> ListLineFields(const std::string& line);

}  // namespace testpeer
