// SPDX-License-Identifier: GPL-2.0-or-later
#include "foundation/WholeIo.h"

#include <unistd.h>
#include <cerrno>

namespace {

template <typename Io, typename Byte>
bool TransferWhole(Io io, int fd, Byte* data, size_t size)
{
    while (size > 0) {
        ssize_t n = io(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= size_t(n);
    }
    return true;
}

}  // namespace

bool WriteWhole(int fd, const void* data, size_t size)
{
    return TransferWhole(::write, fd, static_cast<const char*>(data), size);
}

bool ReadWhole(int fd, void* data, size_t size) { return TransferWhole(::read, fd, static_cast<char*>(data), size); }
