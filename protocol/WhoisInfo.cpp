// The answer of a whois query.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "protocol/WhoisInfo.h"

#include "protocol/NapsterMessage.h"

namespace {

// A count the server sent, or 0 when it does not fit: never a wrapped value.
int32_t NextCount(Estring& rest)
{
    int64_t value = 0;
    return NextNumberField(rest, 0, INT32_MAX, &value) ? static_cast<int32_t>(value) : 0;
}

}  // namespace

void CWhoisInfo::FillFromWhois(const Estring& payload)
{
    Estring rest = payload;
    nick = NextField(rest);
    userLevel = NextField(rest);
    onlineTime = NextCount(rest);

    // A record asked about twice lists the channels of the last answer only.
    channels.Clear();
    Estring names = NextField(rest).Trim();
    while (names.Length() > 0)
        channels.Add(new Estring(NextField(names)));

    status = NextField(rest);
    sharedFiles = NextCount(rest);
    downloads = NextCount(rest);
    uploads = NextCount(rest);
    int64_t speed = 0;
    linkSpeed = NextNumberField(rest, 0, UINT8_MAX, &speed) ? static_cast<uint8_t>(speed) : 0;
    client = NextField(rest);
    lastSeen = 0;
}

void CWhoisInfo::FillFromWhoWas(const Estring& payload)
{
    Estring rest = payload;
    nick = NextField(rest);
    userLevel = NextField(rest);
    lastSeen = NextCount(rest);
    sharedFiles = 0;
    downloads = 0;
    uploads = 0;
    linkSpeed = 0;
    onlineTime = 0;
}
