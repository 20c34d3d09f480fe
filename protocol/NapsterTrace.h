// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <mutex>
#include <string>

#include "foundation/Estring.h"
#include "foundation/StdFile.h"
#include "protocol/NapsterMessage.h"

// Written in the trace in place of login passwords.
constexpr const char* TracePasswordMask = "********";

// The trace line of a message without its line end: the direction mark
// ("-> " sent, "<- " received) and MessageName, with the password field of
// Login and Alternate Login masked, and control bytes written out so that
// each message stays on one line.
Estring TraceLine(const char* direction, const CNapsterMessage& message);

// The server trace "ostravel.trace" (where StateFilePath puts it): emptied when
// opened, one flushed line per message. While one session holds it, a second
// one cannot open it and traces nothing.
class CNapsterTrace {
public:
    static constexpr const char* FileName = "ostravel.trace";

    CNapsterTrace();
    CNapsterTrace(const CNapsterTrace&) = delete;
    CNapsterTrace& operator=(const CNapsterTrace&) = delete;

    bool IsOpen() const { return file.IsOpen(); }
    // Write failures are ignored: the trace never affects the protocol.
    void Write(const char* direction, const CNapsterMessage& message);

private:
    std::mutex mutex;  // lines from the reader and from senders never interleave
    StdFile file;
    std::string line;  // under mutex
};
