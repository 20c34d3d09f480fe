// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "foundation/Estring.h"

inline constexpr const char* ProfileLockFileName = "Quendrix.lock";

// Keeps a second copy of the program off a profile that one copy uses: two
// copies writing one Quendrix.ini, one queue and one key would undo each
// other's changes. The lock is the kernel's (flock) on a file in the
// profile's directory, so a copy that was killed leaves no stale lock.
class CProfileLock {
public:
    CProfileLock() = default;
    ~CProfileLock();
    CProfileLock(const CProfileLock&) = delete;
    CProfileLock& operator=(const CProfileLock&) = delete;

    // Takes the lock of the directory (ends with "/"), which is made when
    // missing. False when another copy holds it (HolderPid then names it,
    // when known) or the file cannot be made; Failure says which.
    enum class Failure { None, HeldByAnother, CannotOpen };
    bool Take(const char* directory);
    Failure Why() const { return why; }
    long HolderPid() const { return holder; }
    bool Held() const { return fd >= 0; }

private:
    int fd = -1;
    Failure why = Failure::None;
    long holder = 0;
};

// The profile's directory of a profile file path ("/a/b/Quendrix.ini" gives
// "/a/b/"); "./" for a bare name.
Estring ProfileDirectoryOf(const char* profilePath);
