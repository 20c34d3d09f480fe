// The sessions of the run: their order, their timers and the word on them.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/session/SessionSet.h"

#include <algorithm>
#include <string>

#include "app/session/SessionController.h"
#include "protocol/NapsterMessage.h"

CSessionSet::CSessionSet(CSessionController& first) { sessions.push_back(&first); }

CSessionController* CSessionSet::At(int index)
{
    return index >= 0 && index < Count() ? sessions[static_cast<size_t>(index)] : nullptr;
}

const CSessionController* CSessionSet::At(int index) const
{
    return index >= 0 && index < Count() ? sessions[static_cast<size_t>(index)] : nullptr;
}

int CSessionSet::IndexOf(const CNapsterServer& server) const
{
    for (int i = 0; i < Count(); ++i)
        if (&sessions[static_cast<size_t>(i)]->Server() == &server)
            return i;
    return -1;
}

int CSessionSet::IndexOfAddress(const Estring& address) const
{
    Estring wanted = address.Trim();
    if (wanted.Length() == 0)
        return -1;
    for (int i = 0; i < Count(); ++i)
        if (CompareNoCase(sessions[static_cast<size_t>(i)]->Server().ServerAddress().Trim(), wanted) == 0)
            return i;
    return -1;
}

int CSessionSet::Add(CSessionController& session)
{
    sessions.push_back(&session);
    return Count() - 1;
}

bool CSessionSet::Remove(const CSessionController& session)
{
    auto found = std::find(sessions.begin() + 1, sessions.end(), &session);
    if (found == sessions.end())
        return false;
    sessions.erase(found);
    return true;
}

int CSessionSet::LoggedIn() const
{
    int count = 0;
    for (const CSessionController* session : sessions)
        count += session->Server().IsLoggedIn() ? 1 : 0;
    return count;
}

long long CSessionSet::Users() const
{
    long long users = 0;
    for (const CSessionController* session : sessions) {
        const CNapsterServer& server = session->Server();
        if (!server.IsLoggedIn())
            continue;
        Estring rest = server.Statistics();
        users += std::max(0, ToInt(NextField(rest)));
    }
    return users;
}

Estring CSessionSet::ServersText() const
{
    int loggedIn = LoggedIn();
    if (loggedIn < 2)
        return Estring();
    return Estring::FromInt(loggedIn) + " servers, " + GroupedNumber(Users()) + " users";
}

int CSessionSet::TimerId(int index, CSessionTimer timer)
{
    int kind = static_cast<int>(timer);
    if (index == 0)
        return kind;
    return ExtraTimerBase + (index - 1) * TimerKinds + (kind - 1);
}

bool CSessionSet::TimerOf(int id, int& index, CSessionTimer& timer)
{
    if (id >= 1 && id <= TimerKinds) {
        index = 0;
        timer = static_cast<CSessionTimer>(id);
        return true;
    }
    if (id < ExtraTimerBase)
        return false;
    index = 1 + (id - ExtraTimerBase) / TimerKinds;
    timer = static_cast<CSessionTimer>(1 + (id - ExtraTimerBase) % TimerKinds);
    return true;
}

bool CSessionSet::TimerFired(int id)
{
    int index = 0;
    CSessionTimer timer = CSessionTimer::Reconnect;
    if (!TimerOf(id, index, timer))
        return false;
    CSessionController* session = At(index);
    if (!session)
        return false;
    session->TimerFired(timer);
    return true;
}

Estring GroupedNumber(long long value)
{
    bool negative = value < 0;
    unsigned long long rest = negative ? 0ULL - static_cast<unsigned long long>(value) : value;
    std::string digits = std::to_string(rest);
    std::string grouped;
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            grouped += ',';
        grouped += digits[i];
    }
    return Estring((negative ? "-" + grouped : grouped).c_str());
}
