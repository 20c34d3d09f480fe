// System error numbers and their texts.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "foundation/SystemError.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// Turns errno values into OS/2-style numbers, and those numbers into one line of readable text.
// SystemErrorFromErrno searches errnoTable and SystemErrorText searches messageTable; found or
// not, the message then passes through CleanSystemMessage, which drops the number prefix and the
// line breaks and appends the code. The tables are constant and no other state is shared, so the
// calls need no order.
struct ErrnoMapping {
    int err;
    int code;
};

// Several errno values may share one number. 282 is the value of ErrorEasNotSupported in
// library/FileAttributes.h and must stay equal to it. A number given here without a row in
// messageTable would come out as the missing-message text.
constexpr ErrnoMapping errnoTable[] = {
    {ENOENT, ErrorFileNotFound},
    {ENOTDIR, ErrorPathNotFound},
    {EMFILE, ErrorTooManyOpenFiles},
    {ENFILE, ErrorTooManyOpenFiles},
    {EACCES, ErrorAccessDenied},
    {EPERM, ErrorAccessDenied},
    {EISDIR, ErrorAccessDenied},
    {ELOOP, ErrorPathNotFound},
    {EBADF, ErrorInvalidHandle},
    {ENOMEM, ErrorNotEnoughMemory},
    {EROFS, ErrorWriteProtect},
    {EAGAIN, ErrorSharingViolation},
    {EBUSY, ErrorSharingViolation},
    {ETXTBSY, ErrorSharingViolation},
    {EEXIST, ErrorFileExists},
    {EINVAL, ErrorInvalidParameter},
    {ESPIPE, ErrorInvalidParameter},
    {EOVERFLOW, ErrorInvalidParameter},
    {EFBIG, ErrorDiskFull},
    {ENOSPC, ErrorDiskFull},
    {EDQUOT, ErrorDiskFull},
    {ENOTEMPTY, ErrorDirNotEmpty},
    {ENAMETOOLONG, ErrorFilenameExceedRange},
    {ENOTSUP, 282},
};

struct Message {
    int code;
    const char* text;
};

// Our own explanations in the system's message form: "SYSnnnn: text", line
// breaks included, since SystemErrorText cleans them up.
constexpr Message messageTable[] = {
    {0, "SYS0000: The operation completed successfully.\r\n"},
    {1, "SYS0001: The function is not supported.\r\n"},
    {2, "SYS0002: The system cannot find the file specified.\r\n"},
    {3, "SYS0003: The system cannot find the path specified.\r\n"},
    {4, "SYS0004: The system cannot open the file: too many files\r\nare open.\r\n"},
    {5, "SYS0005: Access is denied.\r\n"},
    {6, "SYS0006: The file handle is not valid.\r\n"},
    {8, "SYS0008: There is not enough memory available to process\r\nthis command.\r\n"},
    {15, "SYS0015: The system cannot find the drive specified.\r\n"},
    {17, "SYS0017: The system cannot move the file to a different\r\ndisk drive.\r\n"},
    {18, "SYS0018: There are no more files.\r\n"},
    {19, "SYS0019: The medium is write protected.\r\n"},
    {31, "SYS0031: A device attached to the system is not functioning.\r\n"},
    {32, "SYS0032: The process cannot access the file because it is\r\nbeing used by another process.\r\n"},
    {80, "SYS0080: The file already exists.\r\n"},
    {87, "SYS0087: A parameter is not correct.\r\n"},
    {112, "SYS0112: There is not enough space on the disk.\r\n"},
    {145, "SYS0145: The directory is not empty.\r\n"},
    {206, "SYS0206: The file name or extension is too long.\r\n"},
    {282, "SYS0282: The destination file system does not support\r\nextended attributes.\r\n"},
};

constexpr const char* missingMessage = "SYS0317: The system cannot find message %d in the message\r\nfile.\r\n";

bool IsBlank(char c) { return c == ' '; }

}  // namespace

int SystemErrorFromErrno(int err)
{
    // Zero has no row in the table and would otherwise come out as 31, a failure.
    if (err == 0)
        return 0;
    for (const ErrnoMapping& m : errnoTable)
        if (m.err == err)
            return m.code;
    return ErrorGeneralFailure;
}

Estring CleanSystemMessage(const char* message, int code)
{
    Estring raw(message);
    // The message service's length counts one character more than the text
    // proper (its final line feed).
    Estring text = raw.Left(raw.Length() - 1).Trim();

    // Only the first colon ends the prefix: in SYS0004 the later one, in "cannot open the file:
    // too many files", stays.
    if (text.Length() >= 3 && CompareNoCase(text.Left(3), Estring("SYS")) == 0) {
        int colon = text.Find(':');
        if (colon >= 0)
            text = text.Mid(colon + 1).Trim();
    }

    // Each pass turns one break into a blank, or deletes it beside an existing blank. In
    // "files\r\nare" the \r becomes a blank first; the \n then has a blank before it and is
    // deleted, which gives "files are".
    for (;;) {
        int at = text.Find('\r');
        if (at < 0)
            at = text.Find('\n');
        // Index 0 ends the loop too, as CharAt(at - 1) would read before the text.
        if (at <= 0)
            break;
        bool blankBefore = IsBlank(text.CharAt(at - 1));
        bool blankAfter = at + 1 < text.Length() && IsBlank(text.CharAt(at + 1));
        if (blankBefore || blankAfter)
            text = text.Left(at) + text.Mid(at + 1);
        else
            text.CharAt(at) = ' ';
    }

    return text + " (" + Estring::FromInt(code) + ")";
}

Estring SystemErrorText(int code)
{
    for (const Message& m : messageTable)
        if (m.code == code)
            return CleanSystemMessage(m.text, code);
    // The filled-in message stays under 80 characters even for the longest int.
    char buffer[200];
    std::snprintf(buffer, sizeof buffer, missingMessage, code);
    return CleanSystemMessage(buffer, code);
}
