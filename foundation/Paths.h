// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "foundation/Estring.h"

// Inside the program and on the wire every path has drive-letter form: the
// whole Linux file system is drive C:, so /home/ann/a.mp3 is C:\home\ann\a.mp3.

// Replaces the path by its canonical full form and returns 0, or returns -1
// and leaves it as given except that every '/' has become a backslash.
int MakeFullPath(Estring& path);

// '?', '*', "[set]" and "{alt,ernatives}"; letters compare without case.
// Both take time in proportion to the name's length times the pattern's.
bool WildcardMatch(const char* pattern, const char* text);
// '?' and '*' alone, letters without case: '[' and '{' match themselves, as
// in file names, where they are common.
bool PlainWildcardMatch(const char* pattern, const char* text);

// The current drive's letter: 'C' unless a test chose another.
char CurrentDrive();

// Letter (as passed), ":\" and that drive's current directory, for example
// "C:\home\ann"; empty for a drive that has none. 0 means the current drive.
Estring CurrentDirectory(char drive = 0);

// Test hooks: pretend the current drive is another letter and that a drive's
// current directory is the given one (below its root, "MUSIC\NEW"; null
// removes the pretence). ResetPathOverrides returns to the real state.
void SetCurrentDriveOverride(char drive);
void SetCurrentDirectoryOverride(char drive, const char* belowRoot);
void ResetPathOverrides();

// "/home/x" -> "C:\home\x"; a relative POSIX path only has its '/' turned
// into backslashes.
Estring PosixToDrivePath(const char* posixPath);

// "C:\home\x" (any case of C) -> "/home/x"; other backslashes become '/'.
// A path on another drive letter maps to the empty text, which no open finds.
Estring DrivePathToPosix(const char* path);
