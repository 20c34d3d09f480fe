// What kind of failure a server's error text names.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "protocol/SessionFailure.h"

SessionFailure ServerTextFailure(const Estring& text)
{
    // OpenNap's words: "Connecting too fast", "too many pending searches",
    // "User x is not online", "User is not currently online."
    if (text.FindText("too fast") >= 0 || text.FindText("too many") >= 0)
        return SessionFailure::TooFast;
    if (text.FindText("not online") >= 0 || text.FindText("not currently online") >= 0)
        return SessionFailure::NotOnline;
    return SessionFailure::ServerError;
}
