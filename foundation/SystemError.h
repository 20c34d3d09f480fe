// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "foundation/Estring.h"

// File operations report OS/2-style error numbers so that the program's own
// numbers (-1, 6, 18, 112) keep their meaning next to the system's.
enum SystemErrorNumber {
    ErrorEndOfFile = -1,  // the program's own: nothing at all could be read
    ErrorFileNotFound = 2,
    ErrorPathNotFound = 3,
    ErrorTooManyOpenFiles = 4,
    ErrorAccessDenied = 5,
    ErrorInvalidHandle = 6,
    ErrorNotEnoughMemory = 8,
    ErrorNoMoreFiles = 18,
    ErrorWriteProtect = 19,
    ErrorGeneralFailure = 31,
    ErrorSharingViolation = 32,
    ErrorFileExists = 80,
    ErrorInvalidParameter = 87,
    ErrorDiskFull = 112,
    ErrorDirNotEmpty = 145,
    ErrorFilenameExceedRange = 206,
};

// errno -> OS/2 number; 0 stays 0, an errno without an equivalent gives 31.
int SystemErrorFromErrno(int err);

// "The system cannot find ..." explanation, a blank and "(code)".
Estring SystemErrorText(int code);

// The clean-up of a raw system message as SystemErrorText does it; public so
// that the steps can be checked on messages the table does not hold.
Estring CleanSystemMessage(const char* message, int code);
