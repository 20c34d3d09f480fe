// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <memory>
#include <mutex>

#include "foundation/MutexSem.h"
#include "protocol/NapsterFrameReader.h"
#include "protocol/NapsterMessage.h"
#include "protocol/NapsterTrace.h"

class NetTcpSocket;

// The session's connection to its Napster server: frames, translates to and
// from code page 1252, and traces every message. It lives as long as the
// session and keeps the trace open across logins; each Connect makes a new
// socket. A reader thread holds its own reference to the socket it reads, so
// Close can shut that socket down without waiting for the reader and
// without the descriptor being reused while the reader still uses it.
class CNapsterServerConnection {
public:
    // Opens the trace file.
    CNapsterServerConnection();
    ~CNapsterServerConnection();
    CNapsterServerConnection(const CNapsterServerConnection&) = delete;
    CNapsterServerConnection& operator=(const CNapsterServerConnection&) = delete;

    // Replaces any earlier socket; timeoutSeconds bounds every wait on it.
    int Connect(const char* host, int port, int timeoutSeconds = 180);
    // Shuts the socket down (waking its reader) and lets go of it.
    int Close();
    std::shared_ptr<NetTcpSocket> Socket() const;
    int LastError() const { return lastError; }

    // The whole frame in one send, then its trace line; serialised across
    // threads. 10040 ("Message too long") when the translated payload does
    // not fit the 16-bit length; -1 without a socket.
    int SendMessage(const CNapsterMessage& message);
    // One whole message from the reader of a socket: the payload is cut at
    // its first NUL and translated. On failure the message is left unchanged.
    int ReceiveMessage(CNapsterFrameReader& from, CNapsterMessage& message);
    // As above, from the current socket.
    int ReceiveMessage(CNapsterMessage& message);

    bool TraceOpen() const { return trace.IsOpen(); }
    CNapsterTrace& Trace() { return trace; }

private:
    CNapsterTrace trace;
    MutexSem sendLock;  // one frame and its trace line at a time
    mutable std::mutex socketGuard;
    std::shared_ptr<NetTcpSocket> socket;
    std::unique_ptr<CNapsterFrameReader> ownReader;  // for ReceiveMessage(message)
    int lastError = 0;
};

// Number returned for a payload too long to frame.
constexpr int MessageTooLong = 10040;
