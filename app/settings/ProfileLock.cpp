// The lock that keeps one copy of the program per profile.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/settings/ProfileLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

CProfileLock::~CProfileLock()
{
    if (fd >= 0)
        close(fd);  // releases the lock
}

bool CProfileLock::Take(const char* directory)
{
    if (fd >= 0)
        return true;
    mkdir(directory, 0700);  // may exist already
    std::string path = std::string(directory) + ProfileLockFileName;
    int file = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (file < 0) {
        why = Failure::CannotOpen;
        return false;
    }
    if (flock(file, LOCK_EX | LOCK_NB) != 0) {
        why = errno == EWOULDBLOCK ? Failure::HeldByAnother : Failure::CannotOpen;
        char text[32] = {};
        ssize_t n = pread(file, text, sizeof text - 1, 0);
        holder = n > 0 ? std::strtol(text, nullptr, 10) : 0;
        close(file);
        return false;
    }
    // Who holds it, for the other copy's message; the lock itself is flock's.
    char text[32];
    int n = std::snprintf(text, sizeof text, "%ld\n", static_cast<long>(getpid()));
    if (ftruncate(file, 0) != 0 || pwrite(file, text, static_cast<size_t>(n), 0) != n) {
        // The pid is only a courtesy: the lock holds without it.
    }
    fd = file;
    why = Failure::None;
    return true;
}

Estring ProfileDirectoryOf(const char* profilePath)
{
    Estring path(profilePath);
    int slash = path.FindLast('/');
    return slash < 0 ? Estring("./") : path.Left(slash + 1);
}
