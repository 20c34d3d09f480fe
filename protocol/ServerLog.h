// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <atomic>
#include <ctime>
#include <mutex>
#include <vector>

#include "foundation/Estring.h"

// Told of each line added to a CServerLog, on the thread that added it and
// outside the log's lock; it may read the log but must not wait for the
// thread that adds lines.
class CServerLogListener {
public:
    virtual ~CServerLogListener() = default;
    virtual void ServerLogLine(const Estring& line) = 0;
};

// The server-messages log: server texts that answer no request (notices,
// the message of the day, broadcasts) and the program's own notes about the
// connection, each with the time it came. The user reads it at leisure; it
// never interrupts. Any thread may add lines.
class CServerLog {
public:
    // At most this many lines are kept; the oldest go first.
    static constexpr int MaxLines = 5000;

    CServerLog() = default;
    CServerLog(const CServerLog&) = delete;
    CServerLog& operator=(const CServerLog&) = delete;

    // One line, stamped with the local time; control bytes are written out
    // so a text from the network stays on its one line.
    void Add(const Estring& text);
    // The stamped lines, oldest first.
    std::vector<Estring> Lines() const;
    // The stamped lines, each ending in a line feed.
    Estring Text() const;
    int Count() const;
    void Clear();

    // Not owned; nullptr for none.
    void SetListener(CServerLogListener* listener);

    // "[hh:mm:ss] text" for a local time.
    static Estring Stamped(const std::tm& local, const Estring& text);

private:
    mutable std::mutex mutex;
    std::vector<Estring> lines;
    std::atomic<CServerLogListener*> listener{nullptr};
};
