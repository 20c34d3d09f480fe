// SPDX-License-Identifier: GPL-2.0-or-later
// Whether a thread of this process is asleep, for tests that must see a
// thread blocked (on a lock, say) before they check that it did not get on.
#pragma once

#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

#include <fstream>
#include <string>

namespace testsupport {

// The calling thread's id as the system knows it.
inline pid_t SystemThreadId() { return static_cast<pid_t>(syscall(SYS_gettid)); }

// True while the thread waits in the kernel (a lock, a sleep, a read).
inline bool ThreadIsAsleep(pid_t tid)
{
    std::ifstream stat("/proc/self/task/" + std::to_string(tid) + "/stat");
    std::string line;
    if (!std::getline(stat, line))
        return false;
    // The state follows the name, which is in parentheses and may hold spaces.
    const size_t close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'S';
}

}  // namespace testsupport
