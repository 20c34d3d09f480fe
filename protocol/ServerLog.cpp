// The server-messages log: notices with their time.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "protocol/ServerLog.h"

#include <cstdio>

#include "protocol/LineSafeText.h"

// Keeps stamped lines in a bounded vector under a mutex. Add makes the line before it takes the
// mutex and calls the listener after releasing it, so a listener can read the log without a
// deadlock. The readers return copies, which stay valid when later lines push old ones out.
Estring CServerLog::Stamped(const std::tm& local, const Estring& text)
{
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "[%02d:%02d:%02d] ", local.tm_hour, local.tm_min, local.tm_sec);
    return Estring(stamp) + LineSafeText(text);
}

void CServerLog::Add(const Estring& text)
{
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    Estring line = Stamped(local, text);
    {
        std::lock_guard<std::mutex> hold(mutex);
        // A tenth goes at once, because erasing at the front moves all later lines: at 5000 the
        // oldest 500 go, and the next erase comes 500 lines later.
        if (static_cast<int>(lines.size()) >= MaxLines)
            lines.erase(lines.begin(), lines.begin() + MaxLines / 10);
        lines.push_back(line);
    }
    // Loaded once, so that a SetListener(nullptr) between test and call cannot make the pointer
    // null.
    if (CServerLogListener* target = listener.load())
        target->ServerLogLine(line);
}

std::vector<Estring> CServerLog::Lines() const
{
    std::lock_guard<std::mutex> hold(mutex);
    return lines;
}

Estring CServerLog::Text() const
{
    std::lock_guard<std::mutex> hold(mutex);
    Estring all;
    for (const Estring& line : lines) {
        all += line;
        all += '\n';
    }
    return all;
}

int CServerLog::Count() const
{
    std::lock_guard<std::mutex> hold(mutex);
    return static_cast<int>(lines.size());
}

void CServerLog::Clear()
{
    std::lock_guard<std::mutex> hold(mutex);
    lines.clear();
}

void CServerLog::SetListener(CServerLogListener* target) { listener = target; }
