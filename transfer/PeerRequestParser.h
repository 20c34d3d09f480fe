// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <cstdint>
#include <string>

#include "foundation/Estring.h"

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

// How far the bytes that came make a request.
enum class PeerParse {
    Whole,      // taken: the word, or the line with its three fields
    NeedMore,   // a start that more bytes may complete
    BadNumber,  // a whole line whose last field's digits do not fit 64 bits
};

struct PeerRequest {
    PeerWord word = PeerWord::Unknown;
    std::string received;  // every byte read so far, for the log
    std::string rest;      // what came after the word: the start of the line
};

// The first word of what came so far (no I/O). NeedMore while the bytes
// are empty or a shorter start of "GET" or "SEND" (any case); else Whole,
// with request.word Unknown when no word of ours begins them.
PeerParse ParsePeerWord(const std::string& received, PeerRequest& request);

// True when the text holds the three fields of a request line: a nick, a
// name (quoted, or one word) and, after a space, the last field (the offset
// or the size; its value is checked by whoever reads it).
bool RequestLineComplete(const std::string& line);

// The fields of a request line (GET: nick "name" offset; SEND: nick "name"
// size), read as payload fields are. Text ends at a NUL.
struct PeerLine {
    Estring text;  // the whole line in the local code page
    Estring nick;
    Estring fileName;     // converted from code page 1252 to the local one
    Estring rawFileName;  // byte for byte as it came
    Estring numberField;  // the last field as it came, for the log
    int64_t number = 0;   // its value when the parse is Whole
};

// NeedMore while the line is not complete (RequestLineComplete), BadNumber
// when the digits of its last field do not fit 64 bits (the other fields
// are read all the same, so the caller can say whose request it was),
// else Whole. The number reads as ToInt64 reads it: "many" is 0.
PeerParse ParsePeerLine(const std::string& line, PeerLine& into);
