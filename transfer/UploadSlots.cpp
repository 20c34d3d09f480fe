// Upload slots: promised by a 608, taken by a GET or a push, listed as one.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "transfer/UploadSlots.h"

#include <algorithm>

#include "foundation/Clock.h"
#include "transfer/TransferList.h"

void CUploadSlots::Counts(const Estring& nick, int* all, int* ofNick)
{
    uint32_t now = MilliSeconds();
    // Wrapping time: a promise has run out once now is past its end.
    std::erase_if(entries, [now](const Slot& s) { return !s.taken && now - s.untilMs < 0x80000000u; });
    transfers.CountUploads(nick, all, ofNick);
    for (const Slot& s : entries) {
        ++*all;
        if (CompareNoCase(s.nick, nick) == 0)
            ++*ofNick;
    }
}

bool CUploadSlots::Room(const Estring& nick, int total, int perUser)
{
    int all = 0;
    int theirs = 0;
    Counts(nick, &all, &theirs);
    return all < total && theirs < perUser;
}

bool CUploadSlots::HasRoom(const Estring& nick, int total, int perUser)
{
    std::lock_guard<std::mutex> hold(guard);
    return Room(nick, total, perUser);
}

bool CUploadSlots::Promise(const Estring& nick, const Estring& fileName, int total, int perUser, uint32_t forMs)
{
    std::lock_guard<std::mutex> hold(guard);
    uint32_t until = MilliSeconds() + forMs;
    for (Slot& s : entries) {
        if (!s.taken && CompareNoCase(s.nick, nick) == 0 && CompareNoCase(s.fileName, fileName) == 0) {
            s.untilMs = until;
            return true;
        }
    }
    if (!Room(nick, total, perUser))
        return false;
    entries.push_back(Slot{nextTicket++, nick, fileName, until, false});
    return true;
}

CUploadSlots::Ticket CUploadSlots::Take(const Estring& nick, const Estring& fileName, int total, int perUser)
{
    std::lock_guard<std::mutex> hold(guard);
    Slot* promised = nullptr;
    // Counting first drops the promises that ran out.
    bool room = Room(nick, total, perUser);
    for (Slot& s : entries) {
        if (s.taken || CompareNoCase(s.nick, nick) != 0)
            continue;
        if (!promised || CompareNoCase(s.fileName, fileName) == 0)
            promised = &s;
    }
    if (promised) {
        promised->taken = true;
        return promised->ticket;
    }
    if (!room)
        return NoTicket;
    entries.push_back(Slot{nextTicket, nick, fileName, 0, true});
    return nextTicket++;
}

bool CUploadSlots::List(Ticket ticket, CRemoteFile* record, bool numbered)
{
    std::lock_guard<std::mutex> hold(guard);
    std::erase_if(entries, [ticket](const Slot& s) { return s.ticket == ticket; });
    return numbered ? transfers.InsertNumbered(record) : transfers.AddTransfer(record);
}

void CUploadSlots::Release(Ticket ticket)
{
    if (ticket == NoTicket)
        return;
    std::lock_guard<std::mutex> hold(guard);
    std::erase_if(entries, [ticket](const Slot& s) { return s.ticket == ticket; });
}

int CUploadSlots::Count()
{
    std::lock_guard<std::mutex> hold(guard);
    int all = 0;
    int theirs = 0;
    Counts(Estring(), &all, &theirs);
    return static_cast<int>(entries.size());
}
