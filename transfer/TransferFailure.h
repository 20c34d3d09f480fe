// TransferFailure: why a download or its request failed, as a code beside its text.
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <cstdint>

#include "foundation/Estring.h"

class CRemoteFile;

// The text is what the user reads; what the program decides (retry or
// not, tell or not) it decides from the code. Kept in a record's `failure`
// byte, so the numbers only ever grow.
enum class TransferFailure : uint8_t {
    None = 0,
    NotLoggedIn,       // no session to ask (no text: the page says so)
    NoPing,            // the peer did not answer the echo
    ServerLost,        // the request could not be sent, or the server went
    ServerTimedOut,    // the server never answered the request
    FileUnavailable,   // 206
    RemoteQueueFull,   // 620: the sharer's upload slots are taken
    ServerError,       // a 404 that may be different next time
    Ignored,           // a 404 refusal that will not change (the sharer ignores us)
    ServerUnexpected,  // a reply of another type, or one that cannot be read
    BothFirewalled,
    BadName,         // the file's name names no file we could save
    LocalOpen,       // the local file cannot be opened
    LocalWrite,      // the local file cannot be written
    ConnectFailed,   // the sharer could not be reached
    PeerUnexpected,  // the sharer's greeting was not "1"
    PeerRefused,     // the sharer answered the request with a text
    PeerClosed,      // the sharer closed the connection early
    ReceiveFailed,   // another receive error
    SendFailed,      // the request could not be sent to the sharer
    TimedOut,        // the sharer went quiet
    BadSize,         // a size that is no number or too large
    RemoteSmaller,   // the sharer's file is smaller than our part of it
    RemoteEmpty,     // the sharer's file is empty though announced with a size
    DataMismatch,    // the overlap differs from our part
    PushNeverCame,
    ShuttingDown,
    Cancelled,  // killed by the user
};

// A failure and the text shown for it.
struct CTransferError {
    TransferFailure failure = TransferFailure::None;
    Estring text;
};

// The failure of a receive that returned rc (not 0).
TransferFailure ReceiveFailure(int rc);

// Sets a record's reason; the thread that runs the transfer calls it
// before it sets the final state.
void SetFailure(CRemoteFile& record, TransferFailure failure, const Estring& text);
TransferFailure FailureOf(const CRemoteFile& record);

// True for failures the user or the program ended on purpose (a Kill, the
// program's end): nobody needs to be told of them.
bool Deliberate(TransferFailure failure);
