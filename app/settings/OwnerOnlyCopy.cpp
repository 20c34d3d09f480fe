// Copying a settings file into a new owner-only file.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/settings/OwnerOnlyCopy.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>

bool CopyToOwnerOnlyFile(const char* from, const char* to)
{
    int in = open(from, O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return false;
    int out = open(to, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    bool ok = out >= 0;
    char buffer[65536];
    while (ok) {
        ssize_t n = read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        ok = write(out, buffer, size_t(n)) == n;
    }
    ok = ok && fsync(out) == 0;
    close(in);
    if (out >= 0 && close(out) != 0)
        ok = false;
    if (!ok && out >= 0)
        unlink(to);
    return ok;
}
