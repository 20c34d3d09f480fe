// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <cstdint>

#include "foundation/Estring.h"
#include "foundation/EstringStore.h"

// The answer to a whois, owned by whoever asked.
class CWhoisInfo {
public:
    // 604: the user is online.
    void FillFromWhois(const Estring& payload);
    // 605: the user is offline; status, client and channels keep their values.
    void FillFromWhoWas(const Estring& payload);

    Estring nick;
    Estring userLevel;
    int32_t onlineTime = 0;
    EstringStore channels;
    Estring status;
    int32_t sharedFiles = 0;
    int32_t downloads = 0;
    int32_t uploads = 0;
    uint8_t linkSpeed = 0;
    Estring client;
    int32_t lastSeen = 0;
};
