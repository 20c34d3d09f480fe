// Where the profile, the key and the state files are kept.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/settings/ProfilePath.h"
#include "app/settings/OwnerOnlyCopy.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace {

// An empty text stays empty, so an unknown directory does not turn into the root.
Estring WithSlash(const char* dir)
{
    Estring d(dir);
    if (d.Length() > 0 && d[d.Length() - 1] != '/')
        d += '/';
    return d;
}

Estring HomeDirectory()
{
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/')
        return Estring(home);
    struct passwd entry;
    struct passwd* pw = nullptr;
    char buffer[4096];
    if (getpwuid_r(getuid(), &entry, buffer, sizeof buffer, &pw) == 0 && pw && pw->pw_dir && pw->pw_dir[0] == '/')
        return Estring(pw->pw_dir);
    return Estring();
}

// The pointer belongs to the environment, so callers copy the text at once. A relative value
// counts as not set.
const char* OwnConfigDirectory()
{
    const char* own = std::getenv(ConfigDirectoryVariable);
    return own && own[0] == '/' ? own : nullptr;
}

}  // namespace

Estring ConfigDirectory()
{
    // This directory is used as given, without the program's subdirectory that the other cases
    // append.
    if (const char* own = OwnConfigDirectory())
        return WithSlash(own);
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    // By the XDG base directory rules a relative value is to be ignored.
    if (xdg && xdg[0] == '/')
        return WithSlash(xdg) + "Quendrix/";
    Estring home = HomeDirectory();
    if (home.Length() == 0)
        return home;
    return WithSlash(home.Text()) + ".config/Quendrix/";
}

Estring StateDirectory()
{
    // A copy with a profile of its own keeps its trace and log beside it, so
    // that two copies never write into one trace.
    if (const char* own = OwnConfigDirectory())
        return WithSlash(own);
    const char* xdg = std::getenv("XDG_STATE_HOME");
    if (xdg && xdg[0] == '/')
        return WithSlash(xdg) + "Quendrix/";
    Estring home = HomeDirectory();
    if (home.Length() == 0)
        return home;
    return WithSlash(home.Text()) + ".local/state/Quendrix/";
}

Estring ExecutableDirectory()
{
    char buffer[4096];
    // readlink does not terminate its result, so one byte is kept back for the NUL.
    ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0)
        return Estring();
    buffer[n] = 0;
    Estring path(buffer);
    int slash = path.FindLast('/');
    if (slash < 0)
        return Estring();
    return path.Left(slash + 1);
}

bool IsBuildDirectory(const char* directory)
{
    // app/quendrix and tests/<suite>/<program> sit at most two levels below
    // the build tree's top; a little slack for other layouts.
    constexpr int LevelsUp = 4;
    if (!directory || directory[0] != '/')
        return false;
    Estring dir = WithSlash(directory);
    // Checks the directory itself and up to four above it, never the root: /b/tests/x/ leads to
    // /b/tests/ and then /b/.
    for (int level = 0; level <= LevelsUp && dir.Length() > 1; ++level) {
        if (access((dir + "CMakeCache.txt").Text(), F_OK) == 0)
            return true;
        int slash = dir.Left(dir.Length() - 1).FindLast('/');
        if (slash < 0)
            break;
        dir = dir.Left(slash + 1);
    }
    return false;
}

Estring ProfileFilePath(const char* executableDir, const char* configDir)
{
    if (executableDir && executableDir[0] && IsBuildDirectory(executableDir)) {
        Estring dir = WithSlash(executableDir);
        Estring beside = dir + ProfileFileName;
        // A file that exists but cannot be written is passed over for the configuration directory.
        // A missing one is accepted if the directory lets files be created, which takes both write
        // and search permission.
        if (access(beside.Text(), F_OK) == 0) {
            if (access(beside.Text(), W_OK) == 0)
                return beside;
        } else if (access(dir.Text(), W_OK | X_OK) == 0) {
            return beside;
        }
    }
    return WithSlash(configDir) + ProfileFileName;
}

Estring ProfileFilePath()
{
    if (const char* own = OwnConfigDirectory())
        return WithSlash(own) + ProfileFileName;
    return ProfileFilePath(ExecutableDirectory().Text(), ConfigDirectory().Text());
}

bool MoveProfileToConfigDirectory(const char* executableDir, const char* configDir, Estring& movedFrom)
{
    if (!executableDir || !executableDir[0] || IsBuildDirectory(executableDir))
        return false;
    Estring from = WithSlash(executableDir) + ProfileFileName;
    Estring to = WithSlash(configDir) + ProfileFileName;
    if (access(from.Text(), F_OK) != 0 || access(to.Text(), F_OK) == 0)
        return false;
    if (!MakeOwnerDirectory(WithSlash(configDir).Text()))
        return false;
    // Across file systems a rename fails: the bytes are copied instead.
    if (rename(from.Text(), to.Text()) != 0 && !CopyToOwnerOnlyFile(from.Text(), to.Text()))
        return false;
    unlink(from.Text());  // after a copy; a rename has taken it already
    movedFrom = from;
    return true;
}

bool MakeOwnerDirectory(const char* directory)
{
    Estring dir(directory);
    if (dir.Length() == 0)
        return false;
    // Each prefix ending before a "/" in turn, then the whole path.
    for (int i = 1; i <= dir.Length(); ++i) {
        // For /a/b/ the parts are /a, /a/b and /a/b/. Starting at 1 keeps the leading slash from
        // giving an empty part.
        if (i < dir.Length() && dir[i] != '/')
            continue;
        Estring part = dir.Left(i);
        // Directories that exist keep their rights. EEXIST is also the answer for a plain file,
        // which the stat after the loop sorts out.
        if (mkdir(part.Text(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    struct stat st;
    return stat(dir.Text(), &st) == 0 && S_ISDIR(st.st_mode);
}
