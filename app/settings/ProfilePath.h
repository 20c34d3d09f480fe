// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "foundation/Estring.h"

inline constexpr const char* ProfileFileName = "Quendrix.ini";

// Paths here are POSIX paths: they are handed to the file system and to the
// profile service, never shown or sent.

// Names the directory of one copy's profile and key file, so that a user
// can run copies with profiles of their own; ignored unless absolute.
inline constexpr const char* ConfigDirectoryVariable = "QUENDRIX_CONFIG_DIR";

// $QUENDRIX_CONFIG_DIR when set; else $XDG_CONFIG_HOME/Quendrix/, or
// ~/.config/Quendrix/ when that variable is unset or not absolute; ends with
// "/"; empty when no home is known.
Estring ConfigDirectory();

// $QUENDRIX_CONFIG_DIR when set; else $XDG_STATE_HOME/Quendrix/, or
// ~/.local/state/Quendrix/ when that variable is unset or not absolute: the
// trace and the upload log. Ends with "/";
// empty when no home is known.
Estring StateDirectory();

// Directory of the running executable, ending with "/"; empty when unknown.
Estring ExecutableDirectory();

// Whether the directory lies in a CMake build tree (it or one of the few
// directories above it holds CMakeCache.txt): a program run from there keeps
// its profile beside itself, as a developer expects.
bool IsBuildDirectory(const char* directory);

// "Quendrix.ini" beside the executable when it runs from a build tree and
// can be written there (the file is writable, or absent in a writable
// directory); otherwise in configDir. Both directories end with "/".
Estring ProfileFilePath(const char* executableDir, const char* configDir);
// With $QUENDRIX_CONFIG_DIR set, the profile is there and nowhere else.
Estring ProfileFilePath();

// An installed program that finds a profile beside itself (kept there by an
// older version) moves it once to configDir, unless one is there already.
// Returns true when it moved one; then movedFrom names the old file.
bool MoveProfileToConfigDirectory(const char* executableDir, const char* configDir, Estring& movedFrom);

// Makes the directory and any missing parents, new ones owner-only (0700).
bool MakeOwnerDirectory(const char* directory);
