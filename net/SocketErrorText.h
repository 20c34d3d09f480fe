// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "foundation/Estring.h"

// Socket error numbers are 10000 + the classic BSD number, whatever Linux's
// own errno value is; resolver failures are 11001..11004.
enum SocketErrorNumber {
    SocketConnectionClosed = -1,
    SocketTooManyOpenFiles = 10024,
    SocketWouldBlock = 10035,
    SocketMessageTooLong = 10040,
    SocketAddressInUse = 10048,
    SocketAddressNotAvailable = 10049,
    SocketNoBufferSpace = 10055,
    SocketTimedOut = 10060,
    SocketConnectionRefused = 10061,
    SocketHostNotFound = 11001,
    SocketTryAgain = 11002,
    SocketNoRecovery = 11003,
    SocketNoData = 11004,
};

// errno -> 10000 + BSD number (0 stays 0).
int SocketErrorFromErrno(int err);

// getaddrinfo result -> 11001..11004.
int SocketErrorFromResolver(int gaiError);

// The readable text of any error number; "Socket Error n" for unknown ones.
Estring SocketErrorText(int error);
