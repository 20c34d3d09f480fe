// SPDX-License-Identifier: GPL-2.0-or-later
// The few POSIX socket calls the test server needs.
#pragma once

#include <string>

namespace napstertest {

// A non-blocking socket listening on 127.0.0.1:port (0: any free port).
// Returns the descriptor and the port it got, or -1.
int ListenLoopback(int port, int* boundPort);

// Accepts one pending connection as a non-blocking socket; -1 when none.
int AcceptNonBlocking(int listenFd);

// Dotted address of the connection's peer; empty when unknown.
std::string PeerAddress(int fd);

void CloseSocket(int fd);

}  // namespace napstertest
