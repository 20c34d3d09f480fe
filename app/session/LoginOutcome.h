// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <cstdint>

// How a login of the Login page ended, as the session controller hears it.
// An accepted login is told before the friends' watches and the share list
// go out.
enum CLoginOutcome : uint32_t {
    LoginAccepted = 0,
    LoginRefused = 1,  // the server answered the login with an error
    LoginFailed = 2,   // no connection, or it broke off: worth trying again
    LoginCancelled = 3,
    // Posted after the accepted login's share list has gone out.
    LoginSharesSent = 4,
};
