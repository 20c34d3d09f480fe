#include "protocol/WhoisInfo.h"

#include "protocol/NapsterMessage.h"

void CWhoisInfo::FillFromWhois(const Estring& payload)
{
    Estring rest = payload;
    nick = NextField(rest);
    userLevel = NextField(rest);
    onlineTime = ToInt(NextField(rest));

    // A record asked about twice lists the channels of the last answer only.
    channels.Clear();
    Estring names = NextField(rest).Trim();
    while (names.Length() > 0)
        channels.Add(new Estring(NextField(names)));

    status = NextField(rest);
    sharedFiles = ToInt(NextField(rest));
    downloads = ToInt(NextField(rest));
    uploads = ToInt(NextField(rest));
    linkSpeed = static_cast<uint8_t>(ToInt(NextField(rest)));
    client = NextField(rest);
    lastSeen = 0;
}

void CWhoisInfo::FillFromWhoWas(const Estring& payload)
{
    Estring rest = payload;
    nick = NextField(rest);
    userLevel = NextField(rest);
    lastSeen = ToInt(NextField(rest));
    sharedFiles = 0;
    downloads = 0;
    uploads = 0;
    linkSpeed = 0;
    onlineTime = 0;
}
