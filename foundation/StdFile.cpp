// Files opened with share modes and byte-range locks.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "foundation/StdFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>

#include "foundation/Paths.h"
#include "foundation/SystemError.h"

bool LargeFileApi = true;

namespace {

// Sharing is modelled with shared locks on four bytes far beyond any real
// data: one pair announces read and write access, the other pair announces
// denying them. A newcomer announces first and then asks whether another open
// holds the opposite byte, so of two racing opens at least one sees the
// other. Shared locks need a readable descriptor, hence lockFd.
constexpr off_t ShareBase = static_cast<off_t>(1) << 62;
constexpr off_t AccessByte[2] = {ShareBase, ShareBase + 1};  // read, write
constexpr off_t DenyByte[2] = {ShareBase + 2, ShareBase + 3};

// A lock of the one byte at offset.
struct flock ByteLock(short type, off_t offset)
{
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = offset;
    lock.l_len = 1;
    return lock;
}

int ShareLock(int fd, off_t offset)
{
    struct flock lock = ByteLock(F_RDLCK, offset);
    for (;;) {
        if (fcntl(fd, F_OFD_SETLK, &lock) == 0)
            return 0;
        if (errno != EINTR)
            return errno;
    }
}

// True when another open file description holds a lock on the byte.
bool HeldByOthers(int fd, off_t offset)
{
    struct flock lock = ByteLock(F_WRLCK, offset);
    if (fcntl(fd, F_OFD_GETLK, &lock) != 0)
        return false;
    return lock.l_type != F_UNLCK;
}

// 0 or ErrorSharingViolation; a file system without locks shares freely.
int ApplySharing(int fd, const bool access[2], int share)
{
    bool deny[2] = {(share & DenyRead) != 0, (share & DenyWrite) != 0};
    for (int k = 0; k < 2; ++k) {
        int err = 0;
        if (access[k])
            err = ShareLock(fd, AccessByte[k]);
        if (err == 0 && deny[k])
            err = ShareLock(fd, DenyByte[k]);
        if (err == EAGAIN || err == EACCES)
            return ErrorSharingViolation;
        if (err != 0)
            return 0;
    }
    for (int k = 0; k < 2; ++k) {
        if (access[k] && HeldByOthers(fd, DenyByte[k]))
            return ErrorSharingViolation;
        if (deny[k] && HeldByOthers(fd, AccessByte[k]))
            return ErrorSharingViolation;
    }
    return 0;
}

// ENOENT means a missing file, or a missing directory on the way to it.
int OpenError(int err, const Estring& posixPath, bool creating)
{
    if (err != ENOENT)
        return SystemErrorFromErrno(err);
    int slash = posixPath.FindLast('/');
    if (slash <= 0)
        return creating ? ErrorPathNotFound : ErrorFileNotFound;
    struct stat st;
    Estring parent = posixPath.Left(slash);
    if (stat(parent.Text(), &st) != 0 || !S_ISDIR(st.st_mode))
        return ErrorPathNotFound;
    return ErrorFileNotFound;
}

}  // namespace

StdFile::StdFile() : buffer(new unsigned char[BufferSize]) {}

StdFile::StdFile(const char* fileName, int flags, int share) : StdFile()
{
    if (fileName)
        Open(fileName, flags, share);
}

StdFile::~StdFile()
{
    Close();
    delete[] buffer;
}

int StdFile::Open(const char* fileName, int flags, int share)
{
    shareMode = static_cast<uint8_t>(share & 3);
    name = fileName;
    Close();

    bool write = (flags & OpenWrite) != 0;
    bool readWrite = write && (flags & OpenReadWrite);
    bool replace = write && !(flags & OpenAppend);
    int mode = readWrite ? O_RDWR : write ? O_WRONLY : O_RDONLY;
    if (flags & OpenCreate)
        mode |= O_CREAT;
    if (!(flags & OpenInherit))
        mode |= O_CLOEXEC;
    if (write && (flags & OpenAppendWrites))
        mode |= O_APPEND;

    writing = 0;
    count = 0;
    position = 0;
    filePointer = 0;
    error = 0;

    Estring posixPath = DrivePathToPosix(name.Text());
    if (posixPath.Length() == 0) {
        error = ErrorPathNotFound;
        return error;
    }

    // Never O_TRUNC here: the file is emptied only once the sharing check has
    // shown that nobody else may object.
    int opened;
    do {
        opened = ::open(posixPath.Text(), mode, 0666);
    } while (opened < 0 && errno == EINTR);
    if (opened < 0) {
        error = OpenError(errno, posixPath, (flags & OpenCreate) != 0);
        return error;
    }

    struct stat st;
    if (fstat(opened, &st) != 0 || S_ISDIR(st.st_mode)) {
        ::close(opened);
        error = ErrorAccessDenied;
        return error;
    }

    bool access[2] = {!write || readWrite, write};
    int locker = opened;
    if (!access[0])
        locker = ::open(posixPath.Text(), O_RDONLY | O_CLOEXEC);
    if (locker >= 0)
        error = ApplySharing(locker, access, shareMode);
    if (error == 0 && replace && st.st_size != 0 && ftruncate(opened, 0) != 0)
        error = SystemErrorFromErrno(errno);
    if (error != 0) {
        if (locker >= 0 && locker != opened)
            ::close(locker);
        ::close(opened);
        return error;
    }

    fd = opened;
    lockFd = locker != opened ? locker : -1;
    if (flags & OpenAppend) {
        off_t end = lseek(fd, 0, SEEK_END);
        if (end < 0) {
            error = SystemErrorFromErrno(errno);
        } else {
            filePointer = static_cast<uint64_t>(end);
            error = 0;
        }
    }
    return error;
}

int StdFile::SetSystemPointer(uint64_t offset)
{
    if (!LargeFileApi)
        offset &= 0xFFFFFFFFu;
    off_t result = lseek(fd, static_cast<off_t>(offset), SEEK_SET);
    if (result < 0)
        return SystemErrorFromErrno(errno);
    filePointer = static_cast<uint64_t>(result);
    return 0;
}

// A failed flush keeps write mode and the unwritten bytes, so that a later
// flush may still deliver them instead of silently dropping them.
int StdFile::LeaveWriteMode()
{
    if (writing != 1)
        return 0;
    int result = Flush();
    if (result != 0)
        return result;
    count = 0;
    writing = 0;
    position = 0;
    return 0;
}

int StdFile::Refill()
{
    ssize_t got;
    do {
        got = ::read(fd, buffer, BufferSize);
    } while (got < 0 && errno == EINTR);
    if (got < 0) {
        error = SystemErrorFromErrno(errno);
        count = 0;
        position = 0;
        return 0;
    }
    error = 0;
    count = static_cast<uint32_t>(got);
    // At the end too the buffer is empty, so Tell stays at the file pointer.
    position = 0;
    filePointer += count;
    return static_cast<int>(got);
}

int StdFile::ReadDirect(unsigned char* destination, int32_t n)
{
    ssize_t got;
    do {
        got = ::read(fd, destination, static_cast<size_t>(n));
    } while (got < 0 && errno == EINTR);
    // The buffer stays empty, so Tell stays at the file pointer.
    count = 0;
    position = 0;
    if (got < 0) {
        error = SystemErrorFromErrno(errno);
        return 0;
    }
    error = 0;
    filePointer += static_cast<uint64_t>(got);
    return static_cast<int>(got);
}

int StdFile::Read(void* destination, int32_t n, int32_t* bytesRead)
{
    int32_t copied = 0;
    if (bytesRead)
        *bytesRead = 0;
    if (writing == 1 && error == 0) {
        int result = LeaveWriteMode();
        if (result != 0)
            return result;
    }

    unsigned char* out = static_cast<unsigned char*>(destination);
    int32_t wanted = n;
    while (error == 0 && wanted > 0) {
        if (position >= count && static_cast<uint32_t>(wanted) >= BufferSize) {
            // A large read goes straight to the caller: through the small
            // buffer it would cost a system call and a copy per 4 KiB.
            const int got = ReadDirect(out + copied, wanted);
            if (got == 0)
                break;
            copied += got;
            wanted -= got;
            continue;
        }
        if (position >= count && Refill() == 0)
            break;
        uint32_t available = count - position;
        uint32_t take = static_cast<uint32_t>(wanted) < available ? static_cast<uint32_t>(wanted) : available;
        std::memcpy(out + copied, buffer + position, take);
        position += take;
        copied += static_cast<int32_t>(take);
        wanted -= static_cast<int32_t>(take);
    }
    if (bytesRead)
        *bytesRead = copied;
    if (wanted > 0 && error == 0 && copied == 0)
        error = ErrorEndOfFile;
    return error;
}

int StdFile::ReadChar()
{
    if (writing == 1 && LeaveWriteMode() != 0)
        return -1;
    if (position >= count && Refill() == 0)
        return -1;
    return buffer[position++];
}

int StdFile::Write(const void* source, int32_t n)
{
    if (error != 0)
        return error;
    if (fd < 0) {
        error = ErrorInvalidHandle;
        return error;
    }
    if (writing == 0) {
        uint64_t logical = filePointer - count + position;
        if (logical != filePointer)
            error = SetSystemPointer(logical);
        if (error != 0)
            return error;
        count = 0;
        writing = 1;
        position = 0;
    }

    const unsigned char* in = static_cast<const unsigned char*>(source);
    int32_t remaining = n;
    while (error == 0 && remaining > 0) {
        if (position == BufferSize && Flush() != 0)
            break;
        if (position == 0 && static_cast<uint32_t>(remaining) >= BufferSize)
            return WriteStraight(in, static_cast<uint32_t>(remaining));
        uint32_t room = BufferSize - position;
        uint32_t take = static_cast<uint32_t>(remaining) < room ? static_cast<uint32_t>(remaining) : room;
        std::memcpy(buffer + position, in, take);
        position += take;
        in += take;
        remaining -= static_cast<int32_t>(take);
    }
    return error;
}

int StdFile::WriteStraight(const unsigned char* in, uint32_t n)
{
    // A block at least as large as the buffer goes to the file as it is:
    // copying it through the buffer would only cut it into more writes.
    uint32_t written = 0;
    while (written < n) {
        ssize_t put = ::write(fd, in + written, n - written);
        if (put < 0 && errno == EINTR)
            continue;
        if (put < 0) {
            error = SystemErrorFromErrno(errno);
            break;
        }
        if (put == 0) {
            error = ErrorDiskFull;
            break;
        }
        written += static_cast<uint32_t>(put);
    }
    filePointer += written;
    return error;
}

int StdFile::WriteText(const Estring& text) { return Write(text.Text(), text.Length()); }

int StdFile::Flush()
{
    error = 0;
    if (fd < 0)
        return ErrorInvalidHandle;
    if (writing != 1 || position == 0)
        return 0;

    uint32_t written = 0;
    while (written < position) {
        ssize_t put = ::write(fd, buffer + written, position - written);
        if (put < 0 && errno == EINTR)
            continue;
        if (put < 0) {
            error = SystemErrorFromErrno(errno);
            break;
        }
        if (put == 0)
            break;
        written += static_cast<uint32_t>(put);
    }
    filePointer += written;
    if (written < position) {
        // Keep the unwritten rest at the buffer's start so that the buffer
        // still belongs at filePointer.
        std::memmove(buffer, buffer + written, position - written);
        position -= written;
        if (error == 0)
            error = ErrorDiskFull;
    } else {
        position = 0;
    }
    return error;
}

int StdFile::Seek(uint64_t offset)
{
    if (!LargeFileApi)
        offset &= 0xFFFFFFFFu;
    if (writing == 1) {
        int result = LeaveWriteMode();
        if (result != 0)
            return result;
    }
    uint64_t base = filePointer - count;
    int64_t d = static_cast<int64_t>(offset - base);
    if (d >= 0 && d <= static_cast<int64_t>(count)) {
        error = 0;
        position = static_cast<uint32_t>(d);
        return error;
    }
    error = 0;
    if (offset != filePointer)
        error = fd < 0 ? ErrorInvalidHandle : SetSystemPointer(offset);
    if (error == 0) {
        count = 0;
        position = 0;
    }
    return error;
}

int StdFile::SeekBy(int32_t distance) { return Seek(Tell() + static_cast<uint64_t>(static_cast<int64_t>(distance))); }

int StdFile::Rewind()
{
    if (error == 0 && (shareMode == DenyNone || shareMode == DenyRead) && writing == 0) {
        // Others may change the file: read its start again from disk.
        count = 0;
        position = 0;
    }
    return Seek(0);
}

uint64_t StdFile::Tell() const { return filePointer - count + position; }

uint64_t StdFile::Size()
{
    struct stat st {};
    if (fd < 0) {
        error = ErrorInvalidHandle;
        return 0;
    }
    error = fstat(fd, &st) == 0 ? 0 : SystemErrorFromErrno(errno);
    uint64_t size = static_cast<uint64_t>(st.st_size);
    return LargeFileApi ? size : (size & 0xFFFFFFFFu);
}

int StdFile::Close()
{
    error = 0;
    if (fd < 0)
        return 0;
    int flushResult = Flush();
    // Linux releases the descriptor even when close reports an error.
    error = ::close(fd) == 0 ? 0 : SystemErrorFromErrno(errno);
    fd = -1;
    if (lockFd >= 0)
        ::close(lockFd);
    lockFd = -1;
    writing = 0;
    count = 0;
    position = 0;
    return flushResult != 0 ? flushResult : error;
}
