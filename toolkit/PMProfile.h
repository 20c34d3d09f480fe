// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "toolkit/PMTypes.h"

// The profile API over an INI file. Applications and keys are names; text
// values stay plain text in the file, binary values are kept as bytes. Each
// write reaches the file at once (a write of the value a key holds already
// changes nothing), and the file is replaced as a whole: written beside it,
// synced, then renamed over it, so a kill never leaves half a file. A new
// file is readable by its owner only and never empty. Any thread may call
// these; each call is atomic.

// Opens or creates the file; NULLHANDLE when it can be neither read nor made.
HINI PrfOpenProfile(HAB hab, const char* fileName);
BOOL PrfCloseProfile(HINI hini);

// The writes between the two reach the file together, when the outermost
// PrfEndUpdate runs: one replacement of the file for many keys. Calls nest.
BOOL PrfBeginUpdate(HINI hini);
BOOL PrfEndUpdate(HINI hini);

// What stands in a profile file, looked at before it is opened.
enum PrfFileState : ULONG {
    PRF_FILE_MISSING = 0,     // no file: PrfOpenProfile makes one
    PRF_FILE_GOOD = 1,        // lines of a profile, or none but comments
    PRF_FILE_EMPTY = 2,       // nothing, or nothing but blanks
    PRF_FILE_UNREADABLE = 3,  // there but not readable: systemError says why
    PRF_FILE_DAMAGED = 4,     // lines no profile writer makes; goodLines may be 0
};
struct PRFFILECHECK {
    ULONG state = PRF_FILE_MISSING;
    ULONG goodLines = 0;     // sections and key=value lines
    ULONG badLines = 0;      // lines that are neither, nor blank or comments
    ULONG firstBadLine = 0;  // 1-based
    int systemError = 0;     // errno of the failed open or read
};
// Looks at the file's text (a damaged line is one the reader skips).
BOOL PrfCheckProfileFile(const char* fileName, PRFFILECHECK* check);
// Rewrites the file without its damaged lines (the rest stays byte for
// byte), replacing it whole and owner-only. Keep the old one first.
BOOL PrfDropDamagedLines(const char* fileName);

// Copies the value (or the default) with a NUL into the buffer; returns the
// bytes written, NUL included. With no key: the application's key names, each
// NUL-terminated, ended by an empty name.
ULONG PrfQueryProfileString(HINI hini, const char* app, const char* key, const char* defaultValue, char* buffer,
    ULONG bufferSize);
// The decimal value read as ToInt does (leading digits, or 0); the default
// when the key is missing.
LONG PrfQueryProfileInt(HINI hini, const char* app, const char* key, LONG defaultValue);
// A null value deletes the key; a null key deletes the application.
BOOL PrfWriteProfileString(HINI hini, const char* app, const char* key, const char* value);

// Size in bytes of the value (text values count their NUL, as PM stores them).
BOOL PrfQueryProfileSize(HINI hini, const char* app, const char* key, ULONG* size);
// On entry *size is the buffer's size, on return the bytes copied; FALSE when
// the key is missing or the value did not fit (then nothing is copied). With
// no key: the key names, as for PrfQueryProfileString.
BOOL PrfQueryProfileData(HINI hini, const char* app, const char* key, void* buffer, ULONG* size);
// Null data deletes the key.
BOOL PrfWriteProfileData(HINI hini, const char* app, const char* key, const void* data, ULONG size);
