// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "foundation/Estring.h"
#include "protocol/NapsterMessage.h"

// The server's answer to a download request: where the sharer waits (a
// 204), or the reply that refused it.
struct CDownloadAnswer {
    Estring ip;
    int port = 0;  // 0: the sharer is firewalled and must push
    bool refused = false;
    CNapsterMessage reply;  // the refusing reply (206, 620, 404, another type)
};
