// Tests: files with share modes and locks.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "foundation/StdFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "foundation/Paths.h"
#include "foundation/SystemError.h"
#include "tests/support/TempDirectory.h"

namespace {

// Exercises buffered file access on real files in a temporary directory: reading, writing and
// seeking through the buffer, open flags, and share modes between handles. Several tests change or
// read the file by way of the directory helper while a StdFile is open, which shows what is still
// in the buffer and what has reached the disk. Written bytes wait there until Flush, Seek or
// Close, so a failure to store them can surface in those calls instead of in Write. Each test has
// its own directory and files.
class StdFileTest : public ::testing::Test {
protected:
    testsupport::TempDirectory dir{"quendrix-files"};
};

TEST_F(StdFileTest, ShortReadThenEndOfFile)
{
    dir.Write("four", "abcd");
    StdFile file(dir.File("four").c_str(), 1, DenyWrite);
    ASSERT_EQ(file.error, 0);
    char buffer[10];
    // Starts at a value that neither read below should report, so a count left unset would show.
    int32_t got = -5;
    // A short read is a success with the smaller count; only a read that gets nothing reports the
    // end of the file.
    EXPECT_EQ(file.Read(buffer, 10, &got), 0);
    EXPECT_EQ(got, 4);
    EXPECT_EQ(std::string(buffer, 4), "abcd");
    EXPECT_EQ(file.Read(buffer, 10, &got), ErrorEndOfFile);
    EXPECT_EQ(got, 0);
    EXPECT_EQ(file.Tell(), 4u) << "the position stays at the end of the file";
    // Sticky until something replaces it.
    EXPECT_EQ(file.Read(buffer, 1, &got), ErrorEndOfFile);
    // A successful seek clears the end-of-file state, so reading works again.
    EXPECT_EQ(file.Seek(0), 0);
    EXPECT_EQ(file.ReadChar(), 'a');
}

TEST_F(StdFileTest, WriteAfterReadGoesToTheLogicalPosition)
{
    std::string content(10000, 'x');
    dir.Write("big", content);
    {
        StdFile file(dir.File("big").c_str(), 15, DenyWrite);
        ASSERT_EQ(file.error, 0);
        // With these flags an existing file opens at its end, hence the seek back before reading.
        EXPECT_EQ(file.Tell(), 10000u);
        ASSERT_EQ(file.Seek(100), 0);
        char buffer[10];
        ASSERT_EQ(file.Read(buffer, 10), 0);
        EXPECT_EQ(file.Tell(), 110u);
        // Filling the buffer may have moved the system's file position well past 110. The write
        // must still land where the caller's reading stopped, at 110 to 114.
        ASSERT_EQ(file.Write("HELLO", 5), 0);
        EXPECT_EQ(file.Tell(), 115u);
        EXPECT_EQ(file.Close(), 0);
    }
    content.replace(110, 5, "HELLO");
    EXPECT_EQ(dir.ReadBack("big"), content);
}

// A log written through several handles at once (sessions, copies of the
// program) keeps every line, however the writes interleave.
TEST_F(StdFileTest, AppendedWritesOfSeveralHandlesAllStay)
{
    const int flags = OpenReadWrite | OpenWrite | OpenCreate | OpenAppend | OpenAppendWrites;
    StdFile first(dir.File("log").c_str(), flags, DenyNone);
    StdFile second(dir.File("log").c_str(), flags, DenyNone);
    ASSERT_EQ(first.error, 0);
    ASSERT_EQ(second.error, 0);
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(first.WriteText("one\n"), 0);
        ASSERT_EQ(first.Flush(), 0);
        // The file was empty when second was opened. Without appending at the current end, its
        // first line would go to offset 0 and overwrite "one".
        ASSERT_EQ(second.WriteText("two\n"), 0);
        ASSERT_EQ(second.Flush(), 0);
    }
    first.Close();
    second.Close();
    EXPECT_EQ(dir.ReadBack("log"), "one\ntwo\none\ntwo\none\ntwo\n");
}

TEST_F(StdFileTest, SeekInsideBufferKeepsTheBlock)
{
    std::string content;
    for (int i = 0; i < 9000; ++i)
        content += static_cast<char>('a' + i % 26);
    dir.Write("abc", content);
    StdFile file(dir.File("abc").c_str(), 1, DenyWrite);
    char c;
    // Reading one byte loads the first block, offsets 0 to 4095, which the seeks below rely on.
    ASSERT_EQ(file.Read(&c, 1), 0);
    // Change the file behind our back: a seek inside the block (or just past
    // it) must be served from the buffer, proving no system call refilled it.
    dir.Write("abc", std::string(9000, '#'));
    for (uint64_t target : {uint64_t{0}, uint64_t{17}, uint64_t{4095}}) {
        ASSERT_EQ(file.Seek(target), 0);
        EXPECT_EQ(file.Tell(), target);
        EXPECT_EQ(file.ReadChar(), content[target]) << target;
    }
    // Offset 4096 is the first one outside the block, so the read after this seek must fetch from
    // disk and sees the new '#'.
    ASSERT_EQ(file.Seek(4096), 0);
    EXPECT_EQ(file.Tell(), 4096u);
    EXPECT_EQ(file.ReadChar(), '#');
    // The read moved the position to 4097, and 4097 - 4000 = 97.
    ASSERT_EQ(file.SeekBy(-4000), 0);
    EXPECT_EQ(file.Tell(), 97u);
}

TEST_F(StdFileTest, SizeLeavesOutUnflushedWrites)
{
    StdFile file(dir.File("new").c_str(), 6, DenyWrite);
    ASSERT_EQ(file.error, 0);
    ASSERT_EQ(file.WriteText("twelve bytes"), 0);
    // Size reports what is on disk; the 12 bytes still wait in the buffer.
    EXPECT_EQ(file.Size(), 0u);
    ASSERT_EQ(file.Flush(), 0);
    EXPECT_EQ(file.Size(), 12u);
}

// A block larger than the buffer goes out at once; small writes around it
// keep their order and position.
TEST_F(StdFileTest, LargeBlocksAndSmallWritesKeepTheirOrder)
{
    const std::string big(3 * StdFile::BufferSize + 17, 'b');
    StdFile file(dir.File("mixed").c_str(), 6, DenyWrite);
    ASSERT_EQ(file.error, 0);
    ASSERT_EQ(file.WriteText("head"), 0);
    ASSERT_EQ(file.Write(big.data(), static_cast<int32_t>(big.size())), 0);
    ASSERT_EQ(file.Write(big.data(), static_cast<int32_t>(big.size())), 0);
    EXPECT_EQ(file.Size(), 4 + 2 * big.size()) << "nothing of the blocks waits in the buffer";
    ASSERT_EQ(file.WriteText("tail"), 0);
    EXPECT_EQ(file.Tell(), 8 + 2 * big.size());
    ASSERT_EQ(file.Close(), 0);
    EXPECT_EQ(dir.ReadBack("mixed"), "head" + big + big + "tail");
}

TEST_F(StdFileTest, RewindRereadsOnlyWhenOthersMayWrite)
{
    struct Case {
        int share;
        char expected;
    };
    // DenyWrite promises that nobody else changes the file, so Rewind may go on using the block it
    // has and returns 'A'. The other two modes let others write, so the block must be dropped and
    // read again.
    for (Case c : {Case{DenyNone, 'B'}, Case{DenyRead, 'B'}, Case{DenyWrite, 'A'}}) {
        dir.Write("r", "A123");
        StdFile file(dir.File("r").c_str(), 1, c.share);
        ASSERT_EQ(file.ReadChar(), 'A');
        dir.Write("r", "B123");
        ASSERT_EQ(file.Rewind(), 0);
        EXPECT_EQ(file.ReadChar(), c.expected) << "share " << c.share;
    }
}

TEST_F(StdFileTest, OpenFlagsKeepOrReplaceContents)
{
    struct Case {
        int flags;
        const char* before;
        uint64_t tell;
        const char* after;  // after writing "+"
    };
    // Flags 15 keep an existing file and start at its end, so "old" opens at 3 and becomes "old+";
    // a missing file is created. Flags 6 empty the file first.
    const Case cases[] = {
        {15, "old", 3, "old+"},
        {6, "old", 0, "+"},
        {15, nullptr, 0, "+"},
    };
    for (const Case& c : cases) {
        // Gives "f15e", "f6e" and "f15n", so no case finds a file left by another.
        std::string name = "f" + std::to_string(c.flags) + (c.before ? "e" : "n");
        if (c.before)
            dir.Write(name, c.before);
        StdFile file(dir.File(name).c_str(), c.flags, DenyNone);
        ASSERT_EQ(file.error, 0) << name;
        EXPECT_EQ(file.Tell(), c.tell) << name;
        ASSERT_EQ(file.Write("+", 1), 0);
        ASSERT_EQ(file.Close(), 0);
        EXPECT_EQ(dir.ReadBack(name), c.after) << name;
    }
}

TEST_F(StdFileTest, OpenFailuresAndClosedFile)
{
    StdFile file;
    EXPECT_EQ(file.Open(dir.File("missing").c_str(), 1, DenyWrite), ErrorFileNotFound);
    EXPECT_FALSE(file.IsOpen());
    // The name is kept even when the open fails, so a caller can still report it.
    EXPECT_STREQ(file.name.Text(), dir.File("missing").c_str());
    // A missing parent directory gives a different code from a missing file in an existing one.
    EXPECT_EQ(file.Open(dir.File("nodir/x").c_str(), 6, DenyWrite), ErrorPathNotFound);
    EXPECT_EQ(file.Open(dir.Path().c_str(), 1, DenyWrite), ErrorAccessDenied);
    EXPECT_EQ(file.Open("D:\\elsewhere.txt", 1, DenyWrite), ErrorPathNotFound);

    // On a closed file Flush returns its code but leaves none in error, and Close below counts as
    // success.
    EXPECT_EQ(file.Flush(), ErrorInvalidHandle);
    EXPECT_EQ(file.error, 0);
    char c;
    EXPECT_EQ(file.Read(&c, 1), ErrorInvalidHandle);
    EXPECT_EQ(file.Close(), 0);
}

TEST_F(StdFileTest, OpensDrivePaths)
{
    dir.Write("d.txt", "drive");
    Estring drivePath = PosixToDrivePath(dir.File("d.txt").c_str());
    ASSERT_EQ(drivePath.CharAt(0), 'C');
    StdFile file(drivePath.Text(), 1, DenyWrite);
    ASSERT_EQ(file.error, 0);
    char buffer[5];
    ASSERT_EQ(file.Read(buffer, 5), 0);
    EXPECT_EQ(std::string(buffer, 5), "drive");
}

TEST_F(StdFileTest, SharingModes)
{
    struct Case {
        int firstFlags, firstShare, secondFlags, secondShare, expected;
    };
    // The check runs both ways: the second open must be allowed by what the first denies, and the
    // first one's access by what the second denies. In the case {15, DenyNone, 1, DenyWrite} the
    // first denies nothing, yet the second is refused because the first can write.
    const Case cases[] = {
        // Download target or trace held: a second writer is refused.
        {15, DenyWrite, 15, DenyWrite, ErrorSharingViolation},
        {6, DenyWrite, 6, DenyWrite, ErrorSharingViolation},
        {15, DenyWrite, 15, DenyNone, ErrorSharingViolation},
        // A reader that denies writing keeps writers out, not other readers.
        {1, DenyWrite, 1, DenyWrite, 0},
        {1, DenyWrite, 15, DenyNone, ErrorSharingViolation},
        // Someone writing: a reader who wants nobody writing is refused.
        {15, DenyNone, 1, DenyWrite, ErrorSharingViolation},
        {15, DenyNone, 15, DenyNone, 0},
        {15, DenyNone, 1, DenyNone, 0},
        {1, DenyRead, 1, DenyNone, ErrorSharingViolation},
        {2 | 4, DenyReadWrite, 1, DenyNone, ErrorSharingViolation},
    };
    int n = 0;
    for (const Case& c : cases) {
        std::string path = dir.File("share" + std::to_string(n++));
        // Write takes a name relative to the directory, so the directory's path and the slash
        // after it are cut off.
        dir.Write(path.substr(dir.Path().size() + 1), "keep");
        StdFile first(path.c_str(), c.firstFlags, c.firstShare);
        ASSERT_EQ(first.error, 0);
        // Both handles belong to one process, so the clash must be noticed between handles; POSIX
        // record locks, which belong to the process, would let this pass.
        StdFile second(path.c_str(), c.secondFlags, c.secondShare);
        EXPECT_EQ(second.error, c.expected) << "case " << n;
        EXPECT_EQ(second.IsOpen(), c.expected == 0);
    }
}

TEST_F(StdFileTest, RefusedReplaceLeavesTheFileIntact)
{
    StdFile trace(dir.File("trace").c_str(), 6, DenyWrite);
    ASSERT_EQ(trace.WriteText("first session"), 0);
    ASSERT_EQ(trace.Flush(), 0);
    // Flags 6 empty a file on opening, so the share check has to come before the truncation, or
    // this refused open would already have wiped the first session's text.
    StdFile second(dir.File("trace").c_str(), 6, DenyWrite);
    EXPECT_EQ(second.error, ErrorSharingViolation);
    EXPECT_EQ(dir.ReadBack("trace"), "first session");
    trace.Close();
    StdFile third(dir.File("trace").c_str(), 6, DenyWrite);
    EXPECT_EQ(third.error, 0);
}

TEST_F(StdFileTest, LargeWritesAndByteReadsAcrossBlocks)
{
    // These 12295 bytes run through all 256 byte values, and the length is no multiple of the
    // block size.
    std::string content;
    for (int i = 0; i < 3 * 4096 + 7; ++i)
        content += static_cast<char>(i * 7);
    {
        StdFile out(dir.File("blocks").c_str(), 6, DenyWrite);
        // The first write ends at 5000, inside the second block, so the next one starts in the
        // middle of a block and runs over later boundaries.
        ASSERT_EQ(out.Write(content.data(), 5000), 0);
        ASSERT_EQ(out.Write(content.data() + 5000, static_cast<int32_t>(content.size() - 5000)), 0);
        ASSERT_EQ(out.Close(), 0);
    }
    StdFile in(dir.File("blocks").c_str(), 1, DenyWrite);
    EXPECT_EQ(in.Size(), content.size());
    std::string back;
    // ReadChar must return bytes from 0x80 up as positive numbers; a negative one would end this
    // loop early.
    for (int c; (c = in.ReadChar()) >= 0;)
        back += static_cast<char>(c);
    EXPECT_EQ(back, content);
}

// Reads larger than the buffer go straight to the caller; mixed with small
// reads, seeks and byte reads the bytes and positions stay those of the file.
TEST_F(StdFileTest, LargeReadsMixedWithSmallOnesKeepBytesAndPositions)
{
    std::string content;
    for (int i = 0; i < 5 * 4096 + 123; ++i)
        content += static_cast<char>(i * 13 + i / 4096);
    dir.Write("mixed", content);
    StdFile in(dir.File("mixed").c_str(), 1, DenyWrite);
    ASSERT_EQ(in.error, 0);
    struct Step {
        int64_t seekTo;  // -1: read on from where the last step ended
        int32_t bytes;
    };
    const Step steps[] = {{-1, 10}, {-1, 9000}, {-1, 1}, {-1, 4096}, {100, 8192}, {4096, 4096}, {-1, 3000},
        {20000, 4096}};
    uint64_t at = 0;
    std::string buffer(9000, '\0');
    for (const Step& step : steps) {
        SCOPED_TRACE(std::to_string(step.seekTo) + " " + std::to_string(step.bytes));
        if (step.seekTo >= 0) {
            ASSERT_EQ(in.Seek(static_cast<uint64_t>(step.seekTo)), 0);
            at = static_cast<uint64_t>(step.seekTo);
        }
        int32_t got = 0;
        const int result = in.Read(buffer.data(), step.bytes, &got);
        const size_t expected = std::min<size_t>(static_cast<size_t>(step.bytes), content.size() - at);
        EXPECT_EQ(result, 0);
        ASSERT_EQ(static_cast<size_t>(got), expected);
        EXPECT_EQ(buffer.substr(0, expected), content.substr(at, expected));
        at += expected;
        EXPECT_EQ(in.Tell(), at);
        if (at < content.size()) {
            EXPECT_EQ(in.ReadChar(), static_cast<unsigned char>(content[at]));
            ++at;
        }
    }
    int32_t got = 0;
    EXPECT_EQ(in.Read(buffer.data(), 8192, &got), ErrorEndOfFile);
    EXPECT_EQ(got, 0);
    EXPECT_EQ(in.Tell(), content.size());
}

TEST_F(StdFileTest, PositionsBeyondFourGigabytes)
{
    StdFile file(dir.File("sparse").c_str(), 15, DenyWrite);
    // This is 4294967306; a position cut to 32 bits would come out as 10. The skipped range is
    // never written, so most file systems store it as a hole.
    const uint64_t far = (uint64_t{1} << 32) + 10;
    ASSERT_EQ(file.Seek(far), 0);
    ASSERT_EQ(file.Write("z", 1), 0);
    ASSERT_EQ(file.Flush(), 0);
    EXPECT_EQ(file.Size(), far + 1);
    ASSERT_EQ(file.Seek(far), 0);
    EXPECT_EQ(file.ReadChar(), 'z');
}

}  // namespace

namespace {

// /dev/full refuses every write with "no space": a failed flush must be
// reported by the calls that flush, never turned into success.
TEST(StdFileFullDiskTest, FailedFlushIsReported)
{
    StdFile file("/dev/full", 2, DenyNone);
    ASSERT_EQ(file.error, 0);
    // Three bytes fit in the buffer, so Write succeeds and the full disk shows only at the flush.
    ASSERT_EQ(file.Write("abc", 3), 0);
    EXPECT_EQ(file.Flush(), ErrorDiskFull);
    EXPECT_EQ(file.Seek(0), ErrorDiskFull);
    EXPECT_EQ(file.Close(), ErrorDiskFull);
}

}  // namespace
