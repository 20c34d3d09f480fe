// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <cstdint>

#include "foundation/Estring.h"

// Why a request to the server failed, for callers that decide by it (retry
// or not, a refused login or a passing one); the text for the user comes
// with it in CSessionResult.
enum class SessionFailure : uint8_t {
    None,
    NotConnected,    // no connection, or not logged in
    Unreachable,     // the server or the meta-server could not be reached
    SendFailed,      // the request did not go out
    TimedOut,        // no answer in time
    ConnectionLost,  // the connection ended while the request waited
    Refused,         // the server said no: a login, a nick, a file
    TooFast,         // the server asks to wait: connecting too fast, too many searches
    NotOnline,       // the user asked about is not online
    QueueFull,       // the sharer takes no more downloads (620)
    ServerError,     // any other error text of the server (404)
    BadAnswer,       // an answer of another type, or one that cannot be read
    Cancelled,       // the program stopped the request (shutting down)
};

// The kind of failure a server's error text (a 404 or a login error) names.
// Servers say "too fast" and "not online" only in words.
SessionFailure ServerTextFailure(const Estring& text);
