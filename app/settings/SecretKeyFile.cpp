// The secret key file: made once, read at start, owner-only.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/settings/SecretKeyFile.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdlib>

#include "app/settings/ProfilePath.h"
#include "foundation/WholeIo.h"

static_assert(SecretKeySize == crypto_secretbox_KEYBYTES);

namespace {

// Writes the whole key to disk and closes fd.
bool WriteKeyAndClose(int fd, const unsigned char (&key)[SecretKeySize])
{
    bool written = WriteWhole(fd, key, SecretKeySize) && fsync(fd) == 0;
    close(fd);
    return written;
}

// Writes the key into a private temporary file and links it into place, so
// that a crash never leaves a short key behind and an existing key is never
// replaced.
bool PublishKey(const Estring& path, const unsigned char (&key)[SecretKeySize])
{
    Estring temp = path + ".XXXXXX";
    int fd = mkstemp(temp.Text());  // 0600
    if (fd < 0)
        return false;
    bool written = WriteKeyAndClose(fd, key);
    bool linked = written && link(temp.Text(), path.Text()) == 0;
    int linkError = errno;
    unlink(temp.Text());
    if (linked || !written)
        return linked;
    if (linkError == EEXIST)
        return false;

    // File systems without hard links: exclusive creation still never
    // replaces a key.
    fd = open(path.Text(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return false;
    written = WriteKeyAndClose(fd, key);
    if (!written)
        unlink(path.Text());
    return written;
}

}  // namespace

Estring SecretKeyFilePath(const char* configDir) { return Estring(configDir) + SecretKeyFileName; }

Estring SecretKeyFilePath() { return SecretKeyFilePath(ConfigDirectory().Text()); }

bool ReadSecretKey(const char* path, unsigned char (&key)[SecretKeySize])
{
    int fd = open(path, O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    struct stat st;
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size == off_t(SecretKeySize)
              && ReadWhole(fd, key, SecretKeySize);
    close(fd);
    if (!ok)
        sodium_memzero(key, SecretKeySize);
    return ok;
}

Estring SecretKeyProblem(const char* path)
{
    struct stat st;
    if (lstat(path, &st) != 0 && errno == ENOENT)
        return Estring("The key file ") + path + " is missing.";
    unsigned char key[SecretKeySize];
    bool read = ReadSecretKey(path, key);
    sodium_memzero(key, sizeof key);
    if (!read)
        return Estring("The key file ") + path + " cannot be read or is damaged.";
    return Estring("The key in ") + path + " is not the one the passwords were sealed with.";
}

bool ReadOrCreateSecretKey(const char* path, unsigned char (&key)[SecretKeySize])
{
    if (ReadSecretKey(path, key))
        return true;
    if (access(path, F_OK) == 0 || errno != ENOENT)
        return false;  // there is something, but not a key we can use: never overwrite it
    if (sodium_init() < 0)
        return false;

    Estring p(path);
    int slash = p.FindLast('/');
    if (slash > 0 && !MakeOwnerDirectory(p.Left(slash).Text()))
        return false;

    unsigned char fresh[SecretKeySize];
    crypto_secretbox_keygen(fresh);
    PublishKey(p, fresh);
    sodium_memzero(fresh, sizeof fresh);
    // Whatever is in place now: ours, or the key another instance wrote first.
    return ReadSecretKey(path, key);
}
