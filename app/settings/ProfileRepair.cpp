// A damaged profile at start: kept aside and told, never overwritten unseen.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/settings/ProfileRepair.h"
#include "app/settings/OwnerOnlyCopy.h"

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
    bool kept = bad.Length() > 0
                && (partly ? CopyToOwnerOnlyFile(path.Text(), bad.Text()) : std::rename(path.Text(), bad.Text()) == 0);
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
