// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <cstdint>
#include <mutex>
#include <string>

#include "foundation/Estring.h"
#include "foundation/StdFile.h"
#include "protocol/NapsterMessage.h"
#include "protocol/NapsterSettings.h"

// Written in the trace in place of login passwords.
constexpr const char* TracePasswordMask = "********";

// The trace line of a message without its line end: the direction mark
// ("-> " sent, "<- " received) and MessageName, with the password field of
// Login and Alternate Login masked, and control bytes written out so that
// each message stays on one line.
Estring TraceLine(const char* direction, const CNapsterMessage& message);

// The server trace "ostravel.trace" (where StateFilePath puts it): emptied when
// opened. Lines are gathered and written together, one system call for all
// the lines of what one receive brought, so that a large browse does not
// pay a write per message; nothing stays gathered once the batch is handled.
// While one session holds it, a second one cannot open it and traces nothing.
class CNapsterTrace {
public:
    static constexpr const char* FileName = "ostravel.trace";
    static constexpr const char* OlderFileName = "ostravel.trace.1";

    CNapsterTrace();
    ~CNapsterTrace();
    CNapsterTrace(const CNapsterTrace&) = delete;
    CNapsterTrace& operator=(const CNapsterTrace&) = delete;

    bool IsOpen() const;
    // Gathers the message's line; Flush writes it.
    void Add(const char* direction, const CNapsterMessage& message);
    // Gathers the line and writes everything gathered.
    void Write(const char* direction, const CNapsterMessage& message);
    // Writes the gathered lines in one call. Write failures are ignored:
    // the trace never affects the protocol.
    void Flush();
    // Once the file holds at least this many bytes it is moved aside (an
    // older one replaced) and a fresh one begun; 0 never.
    void SetRotateBytes(int64_t bytes);

private:
    void Append(const char* direction, const CNapsterMessage& message);
    void FlushHeld();
    void Rotate();

    mutable std::mutex mutex;  // lines from the reader and from senders never interleave
    StdFile file;
    std::string pending;    // whole lines not written yet
    uint64_t written = 0;   // bytes in the current file
    uint16_t lastType = 0;  // the type looked up last, and its name
    const char* lastName = nullptr;
    uint64_t rotateBytes = static_cast<uint64_t>(TraceRotateBytes);
};
