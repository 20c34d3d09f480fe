// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <cstdint>

#include "foundation/Estring.h"

// Open flags, a bit set.
enum StdFileFlags {
    OpenReadWrite = 1,      // with OpenWrite: read and write access
    OpenWrite = 2,          // write access; without OpenAppend an existing file is emptied
    OpenCreate = 4,         // create a missing file
    OpenAppend = 8,         // keep the contents and start at the end
    OpenInherit = 16,       // child processes inherit the descriptor
    OpenAppendWrites = 32,  // every write lands at the end as it is then, whoever else writes
};

// What other openers of the same file may not do while this one has it open.
// Kept among our own opens with open-file-description locks.
enum StdFileShare {
    DenyNone = 0,
    DenyRead = 1,
    DenyWrite = 2,
    DenyReadWrite = 3,
};

// When off, positions and sizes travel as 32-bit values (the upper half of a
// seek target is ignored, sizes have a zero upper half). Starts on.
extern bool LargeFileApi;

// Buffered random-access file with 64-bit positions. Results are OS/2-style
// error numbers (0 success, ErrorEndOfFile); see SystemError.h. One thread
// at a time.
class StdFile {
public:
    static constexpr uint32_t BufferSize = 4096;

    StdFile();  // no file; flags 1 and sharing DenyWrite for a later Open
    StdFile(const char* fileName, int flags, int share);
    virtual ~StdFile();
    StdFile(const StdFile&) = delete;
    StdFile& operator=(const StdFile&) = delete;

    // Accepts "C:\..." program paths and POSIX paths alike.
    int Open(const char* fileName, int flags, int share);

    // Returns 0 also for a short read (see *bytesRead); ErrorEndOfFile when
    // nothing at all could be read. A non-zero error is sticky for Read and Write.
    int Read(void* destination, int32_t n, int32_t* bytesRead = nullptr);
    int ReadChar();  // 0..255, or -1 at end of file or on failure
    int Write(const void* source, int32_t n);
    int WriteText(const Estring& text);
    int Flush();
    int Seek(uint64_t offset);
    int SeekBy(int32_t distance);
    int Rewind();
    uint64_t Tell() const;  // logical position, no system call
    uint64_t Size();        // as the system reports it; sets error
    int Close();

    bool IsOpen() const { return fd >= 0; }
    int Error() const { return error; }
    const Estring& Name() const { return name; }

    // Read by callers for their messages.
    int32_t error = 0;
    uint8_t shareMode = DenyWrite;
    Estring name;

private:
    int SetSystemPointer(uint64_t offset);
    int WriteStraight(const unsigned char* in, uint32_t n);
    int LeaveWriteMode();
    int Refill();
    // Reads past the empty buffer into the caller's memory; bytes read, 0 at
    // the end or on an error (then in error).
    int ReadDirect(unsigned char* destination, int32_t n);

    int fd = -1;
    int lockFd = -1;  // extra readable descriptor holding the sharing locks of a write-only open
    unsigned char* buffer;
    uint32_t position = 0;
    uint32_t count = 0;
    int writing = 0;
    uint64_t filePointer = 0;
};
