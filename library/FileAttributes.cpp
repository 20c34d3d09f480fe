// User extended attributes on files.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "library/FileAttributes.h"

#include "foundation/Paths.h"
#include "foundation/StdFile.h"
#include "foundation/SystemError.h"

#include <sys/xattr.h>

#include <cerrno>
#include <cstring>
#include <memory>

namespace {

Estring XattrName(const char* name) { return Estring("user.") + name; }

int AttributeError(int err)
{
    if (err == ENOTSUP)
        return ErrorEasNotSupported;
    return SystemErrorFromErrno(err);
}

}  // namespace

Estring GetTextAttribute(const StdFile& file, const char* name)
{
    if (name == nullptr || *name == '\0')
        return Estring();
    const Estring path = DrivePathToPosix(file.name.Text());
    const Estring key = XattrName(name);

    // The value may change between asking its size and reading it; a few
    // rounds settle that, after which it counts as unreadable.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const ssize_t size = getxattr(path.Text(), key.Text(), nullptr, 0);
        if (size <= 0)
            return Estring();
        std::unique_ptr<char[]> value(new char[size_t(size) + 1]);
        const ssize_t got = getxattr(path.Text(), key.Text(), value.get(), size_t(size));
        if (got >= 0) {
            // A value is text without NUL; stop at an embedded one rather
            // than hand back bytes the text cannot hold.
            value[size_t(got)] = '\0';
            return Estring(value.get());
        }
        if (errno != ERANGE)
            return Estring();
    }
    return Estring();
}

int SetTextAttribute(const StdFile& file, const char* name, const char* text)
{
    if (name == nullptr || *name == '\0')
        return ErrorInvalidParameter;
    const Estring path = DrivePathToPosix(file.name.Text());
    const Estring key = XattrName(name);

    if (text == nullptr || *text == '\0') {
        if (removexattr(path.Text(), key.Text()) == 0 || errno == ENODATA)
            return 0;
        return AttributeError(errno);
    }
    if (setxattr(path.Text(), key.Text(), text, std::strlen(text), 0) == 0)
        return 0;
    return AttributeError(errno);
}
