// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <cstdint>

#include "foundation/Estring.h"

// What the Configuration page accepts and what it tells the user about the
// values typed: the listen port and the download and share directories.
// Paths are shown as the user writes them (POSIX), whatever form they have.

// A listen port typed by the user: 1 to 65535 in decimal, blanks around it
// allowed. False for anything else (0 is had through "Behind firewall").
bool ReadListenPort(const Estring& text, int32_t& port);

// Why the text is no listen port, saying what is allowed and which port
// stays in use; empty when the text is a port.
Estring ListenPortProblem(const Estring& text, int32_t inUse);

// The path as the user writes it: a C: path in POSIX form, others as typed.
Estring UserPath(const Estring& typed);

// What is wrong with the download directory, or empty: missing (it is made
// for the first download), or a file.
Estring DownloadDirectoryProblem(const Estring& typed);
// Makes the download directory (and its parents) when it is missing.
// False, with the reason in problem, when it is a file or cannot be made;
// made tells whether it was made now.
bool MakeDownloadDirectory(const Estring& typed, Estring& problem, bool* made = nullptr);

// What is wrong with the ";"-separated share directories, one sentence per
// directory that is missing or a file; empty when all can be walked.
Estring ShareDirectoryProblems(const Estring& typed);
