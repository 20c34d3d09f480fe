// Pings sent to users and waiting for their answer.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "protocol/PingTable.h"

#include <algorithm>

// Keeps the start time of each waiting ping in a vector, under one mutex that every method holds
// for its whole body. Start removes the nick's old entry before it appends the new one, so a nick
// stands there once and a repeated ping moves to the end. Answer and Expire remove what they
// report, so a ping ends either answered or expired, not both.
void CPingTable::Start(const Estring& nick, Clock::time_point now)
{
    std::lock_guard<std::mutex> hold(guard);
    std::erase_if(waiting, [&](const auto& entry) { return CompareNoCase(entry.first, nick) == 0; });
    waiting.emplace_back(nick, now);
}

int64_t CPingTable::Answer(const Estring& nick, Clock::time_point now)
{
    std::lock_guard<std::mutex> hold(guard);
    auto it = std::find_if(waiting.begin(), waiting.end(),
        [&](const auto& entry) { return CompareNoCase(entry.first, nick) == 0; });
    if (it == waiting.end())
        return -1;
    auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(now - it->second).count();
    waiting.erase(it);
    // The caller takes now before this lock, so a ping restarted meanwhile can be later than it; a
    // negative time could be read as the -1 for no ping.
    return elapsed < 0 ? 0 : elapsed;
}

std::vector<Estring> CPingTable::Expire(Clock::time_point now, int seconds)
{
    std::lock_guard<std::mutex> hold(guard);
    std::vector<Estring> gone;
    auto limit = std::chrono::seconds(seconds);
    std::erase_if(waiting, [&](const auto& entry) {
        // A ping exactly at the limit goes too: with seconds 30, one of 29.9 s stays and one of 30
        // s is reported.
        if (now - entry.second < limit)
            return false;
        gone.push_back(entry.first);
        return true;
    });
    return gone;
}

bool CPingTable::Empty() const
{
    std::lock_guard<std::mutex> hold(guard);
    return waiting.empty();
}

void CPingTable::Clear()
{
    std::lock_guard<std::mutex> hold(guard);
    waiting.clear();
}
