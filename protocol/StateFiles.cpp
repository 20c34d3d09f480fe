// The directory of the trace and the upload log.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "protocol/StateFiles.h"

#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>

#include "foundation/MutexSem.h"

namespace {

MutexSem& Lock()
{
    static MutexSem lock;
    return lock;
}

Estring& Directory()
{
    static Estring directory;
    return directory;
}

bool MakeDirectories(const Estring& dir)
{
    for (int i = 1; i <= dir.Length(); ++i) {
        if (i < dir.Length() && dir[i] != '/')
            continue;
        if (mkdir(dir.Left(i).Text(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    return true;
}

}  // namespace

void SetStateDirectory(const char* directory)
{
    Estring dir(directory ? directory : "");
    if (dir.Length() > 0 && dir[dir.Length() - 1] != '/')
        dir += '/';
    MutexSemLock hold(Lock());
    Directory() = dir;
}

Estring StateFilePath(const char* fileName)
{
    Estring dir;
    {
        MutexSemLock hold(Lock());
        dir = Directory();
    }
    if (dir.Length() == 0 || access(fileName, F_OK) == 0)
        return Estring(fileName);
    // Without its directory the file cannot be opened there: then the
    // current directory is better than no trace at all.
    if (!MakeDirectories(dir.Left(dir.Length() - 1)))
        return Estring(fileName);
    return dir + fileName;
}
