// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "foundation/Estring.h"

// The server's answer to a download request (204): where the sharer waits.
struct CDownloadAnswer {
    Estring ip;
    int port = 0;  // 0: the sharer is firewalled and must push
};
