// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <cstdint>

#include "foundation/Estring.h"
#include "foundation/SharedValue.h"

// Results a browse keeps at most. No real share comes near a million files;
// a server or peer that sends more without end must not fill the memory,
// so the rest is dropped and counted.
constexpr int BrowseMaxResults = 1000000;

// The trace file grows to about this size, then starts again with the full
// one kept beside it as "ostravel.trace.1": a flood cannot fill the disk.
constexpr int64_t TraceRotateBytes = 10 * 1024 * 1024;

// What the session reads from the program's settings. The defaults are the
// program's; tests shorten the time-outs.
struct CNapsterSettings {
    // The Configuration page changes these while transfer threads read them.
    SharedValue<int32_t> listenPort = 6699;
    SharedValue<bool> firewalled = false;
    SharedValue<int32_t> maxUploads = 5;
    // Share media files other than MP3 with 10300 (off: as before, MP3 only).
    SharedValue<bool> shareMedia = false;

    // The bundled test server's meta-server listens here, so a fresh install
    // can try the client at once; users point it at their network.
    Estring metaServerHost = "127.0.0.1";
    int32_t metaServerPort = 8875;
    // Sent with the alternate login after registering a nick.
    Estring email = "quendrix@localhost";

    // Wait for each reply of a request, and the slice in which a waiting
    // request looks at the reader thread.
    int replySeconds = 180;
    int pollMilliseconds = 100;
    // A download request's answer: the server answers at once unless it
    // asks the sharer, who may never answer. The request lock is held this
    // long, then the wait goes on beside other requests up to the bound.
    int downloadHoldMilliseconds = 2000;
    int downloadAnswerSeconds = 20;
    // Replies that trail a request (a 404 after a whois answer) come right
    // after it: the next request waits this long after the last of them
    // before it takes replies, at most four times as long in all.
    int trailSettleMilliseconds = 300;
    // Servers write a trailing reply with the answer. Once the reader has
    // read all that came, the wait shortens to twice the time the answer
    // took, but never below this.
    int trailSettleShortestMilliseconds = 10;
    // How long the share walk waits to learn whether the server takes
    // media files other than MP3; without an answer it goes on as if it did.
    int mediaVerdictMilliseconds = 10000;
    // BrowseMaxResults; tests lower it.
    int browseMaxResults = BrowseMaxResults;
    // Bound on every socket wait (meta-server and server connections).
    int socketTimeoutSeconds = 180;
    // TraceRotateBytes; 0 lets the trace grow.
    int64_t traceRotateBytes = TraceRotateBytes;
};

// Sent at login and after registration.
constexpr const char* ClientIdentification = "Quendrix v1.0a21";
