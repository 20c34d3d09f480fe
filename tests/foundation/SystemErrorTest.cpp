// Tests: system error numbers and texts.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "foundation/SystemError.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace {

// Checks how errno values become system error numbers and how those numbers become readable
// messages. Message texts are cleaned of their "SYS" prefix and line breaks, and the number is
// added in parentheses. The tests use fixed tables and share no state.
TEST(SystemErrorTest, ErrnoMapping)
{
    struct Case {
        int err, code;
    };
    // EAGAIN becomes 32, whose text below says that another process is using the file.
    const Case cases[] = {
        {0, 0},
        {ENOENT, 2},
        {ENOTDIR, 3},
        {EMFILE, 4},
        {EACCES, 5},
        {EBADF, 6},
        {ENOMEM, 8},
        {EROFS, 19},
        {EAGAIN, 32},
        {EEXIST, 80},
        {EINVAL, 87},
        {ENOSPC, 112},
        {ENAMETOOLONG, 206},
        {EIO, 31},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SystemErrorFromErrno(c.err), c.code) << c.err;
}

TEST(SystemErrorTest, CleanUp)
{
    struct Case {
        const char* raw;
        int code;
        const char* expected;
    };
    // The number at the end comes from the code argument, not the prefix, so even an empty message
    // yields " (7)", with its leading blank.
    const Case cases[] = {
        {"SYS0002: The system cannot find the file specified.\r\n", 2,
            "The system cannot find the file specified. (2)"},
        {"sys0005:   Access is denied.  \r\n", 5, "Access is denied. (5)"},
        // A break between words becomes a blank; next to a blank it goes.
        {"SYS0004: too many files\r\nare open.\r\n", 4, "too many files are open. (4)"},
        {"SYS0004: too many \r\nfiles\n", 4, "too many files (4)"},
        {"Plain text without prefix:x\n", 9, "Plain text without prefix:x (9)"},
        {"", 7, " (7)"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(CleanSystemMessage(c.raw, c.code).Text(), c.expected) << c.raw;
}

TEST(SystemErrorTest, TextsOfKnownAndUnknownNumbers)
{
    EXPECT_STREQ(SystemErrorText(32).Text(),
        "The process cannot access the file because it is being used by another process. (32)");
    EXPECT_STREQ(SystemErrorText(112).Text(), "There is not enough space on the disk. (112)");
    // A number without a known text must still give a clean message that names it.
    Estring unknown = SystemErrorText(4711);
    EXPECT_NE(unknown.FindText("4711"), -1);
    EXPECT_EQ(unknown.FindText("SYS"), -1);
    EXPECT_EQ(unknown.Find('\r'), -1);
    EXPECT_STREQ(unknown.Right(7).Text(), " (4711)");
}

}  // namespace
