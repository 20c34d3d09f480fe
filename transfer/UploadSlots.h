// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "foundation/Estring.h"

class CRemoteFile;
class CTransferList;

// The upload limits, kept on every path. An upload counts from the moment
// it is promised until its record is final: a 608 promises the nick a slot
// for a while (until its GET or push takes it, or the promise runs out);
// a GET or push that comes without one takes a free slot if there is one;
// a taken slot becomes the listed record in one step. Counting the listed
// uploads and the slots under one lock makes admissions that arrive
// together pass the limits one by one. Taken before the list's mutex,
// never after.
class CUploadSlots {
public:
    using Ticket = uint64_t;
    static constexpr Ticket NoTicket = 0;

    explicit CUploadSlots(CTransferList& list) : transfers(list) {}

    // True when the nick may have one more upload under the limits (total,
    // and perUser for the nick); promises nothing.
    bool HasRoom(const Estring& nick, int total, int perUser);
    // A 608's promise: true, and a slot kept for forMs, when there is room.
    // A second promise of the same file to the same nick renews the first.
    bool Promise(const Estring& nick, const Estring& fileName, int total, int perUser, uint32_t forMs);
    // For a GET or a push: the nick's promise (of that file if there is
    // one), else a free slot; NoTicket when the limits are reached.
    Ticket Take(const Estring& nick, const Estring& fileName, int total, int perUser);
    // Lists the record (numbered: it carries its number; else it takes the
    // next one) and lets its slot go, as one step. False, the slot let go
    // and the record still the caller's, when the list refuses it.
    bool List(Ticket ticket, CRemoteFile* record, bool numbered);
    // Lets a taken slot go unused (the upload failed before it was listed).
    void Release(Ticket ticket);

    // Promises still kept and slots taken but not yet listed.
    int Count();

private:
    struct Slot {
        Ticket ticket;
        Estring nick;
        Estring fileName;
        uint32_t untilMs;  // a promise's end; taken slots do not run out
        bool taken;
    };
    // Under guard: drops promises that ran out and counts the rest with
    // the listed uploads.
    void Counts(const Estring& nick, int* all, int* ofNick);
    bool Room(const Estring& nick, int total, int perUser);

    CTransferList& transfers;
    std::mutex guard;
    std::vector<Slot> entries;
    Ticket nextTicket = 1;
};

// A taken slot that is let go when it goes out of scope unlisted.
class CUploadSlotHold {
public:
    CUploadSlotHold(CUploadSlots& from, CUploadSlots::Ticket taken) : owner(from), ticket(taken) {}
    ~CUploadSlotHold() { owner.Release(ticket); }
    CUploadSlotHold(const CUploadSlotHold&) = delete;
    CUploadSlotHold& operator=(const CUploadSlotHold&) = delete;

    bool Held() const { return ticket != CUploadSlots::NoTicket; }
    bool List(CRemoteFile* record, bool numbered)
    {
        bool listed = owner.List(ticket, record, numbered);
        ticket = CUploadSlots::NoTicket;
        return listed;
    }

private:
    CUploadSlots& owner;
    CUploadSlots::Ticket ticket;
};
