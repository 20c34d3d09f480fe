// A damaged profile at start: kept aside and told, never overwritten unseen.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/settings/ProfileRepair.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "toolkit/PMProfile.h"

namespace {

// The first of path.bad, path.bad.2, ... that does not exist.
Estring FreeBadName(const Estring& path)
{
    for (int n = 1; n < 1000; ++n) {
        Estring name = path + ".bad";
        if (n > 1)
            name += "." + Estring::FromInt(n);
        if (access(name.Text(), F_OK) != 0 && errno == ENOENT)
            return name;
    }
    return Estring();
}

// The bytes of from into a new owner-only file to.
bool CopyAside(const char* from, const char* to)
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

Estring Lines(ULONG n) { return n == 1 ? Estring("1 line") : Estring::FromInt(int32_t(n)) + " lines"; }

}  // namespace

CProfileRepair RepairProfile(const char* fileName)
{
    CProfileRepair repair;
    Estring path(fileName ? fileName : "");
    PRFFILECHECK check;
    if (path.Length() == 0 || !PrfCheckProfileFile(path.Text(), &check))
        return repair;
    if (check.state == PRF_FILE_MISSING || check.state == PRF_FILE_GOOD)
        return repair;

    Estring what;
    switch (check.state) {
    case PRF_FILE_EMPTY: what = "The settings file " + path + " is empty."; break;
    case PRF_FILE_UNREADABLE:
        // At start, before any other thread.
        what = "The settings file " + path + " cannot be read (" + std::strerror(check.systemError)  // NOLINT
               + ").";
        break;
    default:
        what = check.goodLines == 0
                   ? "The settings file " + path + " is damaged: none of its lines is a setting."
                   : Lines(check.badLines) + " of the settings file " + path + " cannot be read (the first is line "
                         + Estring::FromInt(int32_t(check.firstBadLine)) + ").";
        break;
    }

    Estring bad = FreeBadName(path);
    bool partly = check.state == PRF_FILE_DAMAGED && check.goodLines > 0;
    // Some lines are good: the file is copied aside and read without the
    // others. Otherwise there is nothing to read: it is moved aside.
    bool kept =
        bad.Length() > 0 && (partly ? CopyAside(path.Text(), bad.Text()) : std::rename(path.Text(), bad.Text()) == 0);
    // The reader skips the damaged lines anyway; without them in the file
    // the next start is not told again.
    if (kept && partly)
        PrfDropDamagedLines(path.Text());
    if (!kept) {
        repair.keepInMemory = true;
        repair.note = what + " It could not be kept aside, so Quendrix leaves it as it is and runs with "
                      + (partly ? "the default settings" : "the default settings and no accounts")
                      + "; changes made now are not kept.";
        return repair;
    }
    repair.keptAs = bad;
    if (partly)
        repair.note = what
                      + " Quendrix goes on with the rest of the settings and accounts; the file as it was is kept as "
                      + bad + ".";
    else
        repair.note =
            what + " It was kept as " + bad + ", and Quendrix starts with the default settings and no accounts.";
    return repair;
}
