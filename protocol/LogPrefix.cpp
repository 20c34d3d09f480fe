// The date and time in front of each upload log line.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "protocol/LogPrefix.h"

#include <cstdio>

Estring LogPrefix(const std::tm& local, int number)
{
    char text[64];
    std::snprintf(text, sizeof text, "[%04d-%02d-%02d %2d:%02d:%02d #%d] ", local.tm_year + 1900, local.tm_mon + 1,
        local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, number);
    return Estring(text);
}
